// The archive formats of the archiver front end's format lists: what each one offers, and the
// mapping between a position in a list and a format when the client hides some formats.
#pragma once
#include "framework/framework_core.h"

// A client's disabled-formats mask: bits 0-15 hide formats, the higher ones steer the wizard.
constexpr DWORD kKmp3HideSfxDos = 0x100000;
constexpr DWORD kKmp3HideSfxWin31 = 0x200000;
constexpr DWORD kKmp3HideSfxWin32 = 0x400000;
constexpr DWORD kKmp3NoWizardFilePage = 0x1000000;
constexpr DWORD kKmp3NoWizardSfxTypePage = 0x2000000;

// One format. A field of 0 disables the matching control of a dialog; the fixed values are then
// shown in the disabled lists.
struct Kmp3FormatInfo {
  char szExtension[12];  // lower case, without the dot
  int bRateSelectable;
  int nFixedRate;
  int bMemBlockSelectable;
  int nFixedMemBlock;
  int bPassword;
  int bMultimedia;
  int bSolid;
  int bSfx;
  int bRecoverySelectable;
  int nFixedRecovery;
};
static_assert(sizeof(Kmp3FormatInfo) == 52);

// Indexed by KMP3_FILEFORMAT2.
extern const Kmp3FormatInfo Kmp3FormatTable[16];

// The format at a position of a list that leaves out the formats of the mask; 16 past the end.
int FormatFromPosition(DWORD mask, int position);
// The position of a (visible) format in such a list.
int PositionFromFormat(DWORD mask, int format);
BOOL IsMaskBitSet(DWORD mask, DWORD bit);
// 1 when the format is 0..15 and the mask does not hide it.
BOOL IsFormatEnabled(int format, DWORD mask);
// GZIP and UUE take one file only.
BOOL Kmp3IsSingleFileFormat(int format);
