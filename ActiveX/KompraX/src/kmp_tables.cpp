#include "kmp_tables.h"

namespace kmp {

namespace {

const char* const kEngineFiles[kFormatCount] = {
    "ZKZkx32.dll", "ZKZip32.dll", "ZKArj32.dll",  "ZKLha32.dll", "ZKRar32.dll", "ZKRar32.dll",
    "ZKCab32.dll", "ZKCab32.dll", "ZKGZip32.dll", "ZKTar32.dll", "ZKUUX32.dll", "ZKAce32.dll",
    "ZKArc32.dll", "ZKPak32.dll", "ZKZoo32.dll",  "ZKZip32.dll", "ZKZkx32.dll"};

struct StatusRow {
  ArchiveStatus status;
  UINT code;
};

const StatusRow kStatusTable[] = {
    {0, 0},         {1, 1030},      {2, 1004},      {3, 1031},      {4, 1032},      {5, 1005},
    {6, 1033},      {8, 1002},      {101, 1007},    {2926, 1009},   {8902, 1010},   {8903, 1011},
    {8904, 1034},   {8905, 1035},   {8906, 1036},   {8907, 1037},   {9896, 1038},   {9897, 1039},
    {9898, 1040},   {9899, 1041},   {9900, 1042},   {9901, 1014},   {9902, 1015},   {9903, 1016},
    {9904, 1017},   {9994, 1012},   {9995, 1013},   {9906, 1018},   {9954, 1043},   {9955, 1044},
    {9956, 1045},   {9957, 1046},   {9958, 1047},   {9959, 1019},   {9960, 1020},   {9961, 1021},
    {9962, 1022},   {9963, 1023},   {9964, 1024},   {9965, 1107},   {9966, 1108},   {9967, 1106},
    {9968, 1109},   {9969, 1110},   {9970, 1111},   {9971, 1112},   {9972, 1113},   {9973, 1114},
    {9974, 1115},   {9975, 1116},   {9976, 1117},   {32769, 1026},  {32770, 1027},  {32771, 1052},
    {9949, 1048},   {9950, 1049},   {9951, 1050},   {9952, 1051},   {40960, 1053},  {40961, 1054},
    {40962, 1055},  {40963, 1056},  {40964, 1057},  {40965, 1058},  {40966, 1059},  {40967, 1060},
    {40968, 1061}};

const int kMemBlockKb[] = {0, 8, 16, 32, 64, 128, 256, 512, 1024};

}  // namespace

const ExtensionRow kExtensionTable[13] = {
    {".zkx", "ZKZkx32.dll", 0},   {".arj", "ZKArj32.dll", 2},   {".lzh", "ZKLha32.dll", 3},
    {".lha", "ZKLha32.dll", 3},   {".ace", "ZKAce32.dll", 11},  {".rar", "ZKRAR32.dll", 4},
    {".cab", "ZKCab32.dll", 6},   {".uue", "ZKUUX32.dll", 10},  {".gz", "ZKGZip32.dll", 8},
    {".gzip", "ZKGZip32.dll", 8}, {".tar", "ZKTar32.dll", 9},   {".zip", "ZKZip32.dll", 1},
    {".jar", "ZKZip32.dll", 15}};

const ProbeRow kProbeTable[11] = {
    {"ZKZkx32.dll", 0}, {"ZKArj32.dll", 2},  {"ZKLha32.dll", 3},  {"ZKRAR32.dll", 4},
    {"ZKAce32.dll", 11}, {"ZKZip32.dll", 1}, {"ZKZip32.dll", 15}, {"ZKCab32.dll", 6},
    {"ZKGZip32.dll", 8}, {"ZKTar32.dll", 9}, {"ZKUUX32.dll", 10}};

const char* EngineFileOf(int format) {
  return format >= 0 && format < kFormatCount ? kEngineFiles[format] : nullptr;
}

int WriteVersionOf(int format) {
  switch (format) {
    case 5: return 15;  // RAR 1.5 beside RAR 2.0
    case 6: return 10;  // CAB MSZIP beside CAB LZX
    default: return 0;
  }
}

UINT MapStatus(ArchiveStatus status) {
  for (const StatusRow& row : kStatusTable)
    if (row.status == status) return row.code;
  return kCodeUnknown;
}

int MemBlockFromKb(int kb) {
  for (int code = 0; code < 9; ++code)
    if (kMemBlockKb[code] == kb) return code;
  return -1;
}

int KbFromMemBlock(int code) { return code >= 0 && code < 9 ? kMemBlockKb[code] : -1; }

CompressionSettings SettingsFromDesc(const ArcerDesc& desc) {
  CompressionSettings s;
  s.rate = desc.word[9] - 1;
  s.memBlock = MemBlockFromKb(desc.word[7]);
  s.multimedia = (desc.word[8] & 2) ? 1 : 0;
  s.solid = (desc.word[8] & 4) ? 1 : 0;
  return s;
}

void SettingsIntoDesc(const CompressionSettings& s, ArcerDesc& desc) {
  desc.word[9] = s.rate + 1;
  desc.word[7] = KbFromMemBlock(s.memBlock);
  if (s.multimedia) desc.word[8] |= 2;
  if (s.solid) desc.word[8] |= 4;
}

}  // namespace kmp
