// Named streams and security descriptors.
#include "kvx_streams.h"

#include <cstring>
#include <vector>

#include "KvxPath.h"
#include "TvoUtil.h"
#include "kvx_fileop_ids.h"
#include "kvx_fileopdlg.h"

namespace {

struct PropertySet {
  GUID id;
  UINT text;
};

const PropertySet kSets[] = {
    {{0xF29F85E0, 0x4FF9, 0x1068, {0xAB, 0x91, 0x08, 0x00, 0x2B, 0x27, 0xB3, 0xD9}}, IDS_KVX_FOP_PROP_SUMMARY},
    {{0xD5CDD502, 0x2E9C, 0x101B, {0x93, 0x97, 0x08, 0x00, 0x2B, 0x2C, 0xF9, 0xAE}}, IDS_KVX_FOP_PROP_DOCSUMMARY},
    {{0xD5CDD505, 0x2E9C, 0x101B, {0x93, 0x97, 0x08, 0x00, 0x2B, 0x2C, 0xF9, 0xAE}}, IDS_KVX_FOP_PROP_USERDEFINED},
    {{0xD725EBB0, 0xC9B8, 0x11D1, {0x89, 0xBC, 0x00, 0x00, 0xF8, 0x04, 0xB0, 0x57}}, IDS_KVX_FOP_PROP_GLOBAL},
    {{0x6444048F, 0x4C8B, 0x11D1, {0x8B, 0x70, 0x08, 0x00, 0x36, 0xB1, 0x1A, 0x03}}, IDS_KVX_FOP_PROP_IMAGE},
    {{0x64440490, 0x4C8B, 0x11D1, {0x8B, 0x70, 0x08, 0x00, 0x36, 0xB1, 0x1A, 0x03}}, IDS_KVX_FOP_PROP_AUDIO},
    {{0x64440491, 0x4C8B, 0x11D1, {0x8B, 0x70, 0x08, 0x00, 0x36, 0xB1, 0x1A, 0x03}}, IDS_KVX_FOP_PROP_VIDEO},
    {{0x64440492, 0x4C8B, 0x11D1, {0x8B, 0x70, 0x08, 0x00, 0x36, 0xB1, 0x1A, 0x03}}, IDS_KVX_FOP_PROP_MEDIA},
};

}  // namespace

KvxStreamCalls g_kvxStreamCalls = {::GetVolumeInformationA, ::CreateFileA, ::BackupRead, ::BackupSeek,
                                   ::CloseHandle, ::GetFileSecurityA, ::SetFileSecurityA};

DWORD KvxGetVolumeFlags(LPCSTR path) {
  CKvxPath root(path ? path : "");
  root.StripToRoot();
  if (root.IsUNC()) root.AddBackslash();
  DWORD flags = 0;
  if (!g_kvxStreamCalls.getVolumeInformation(root, nullptr, 0, nullptr, nullptr, &flags, nullptr, 0)) return 0;
  return flags;
}

CString KvxPropertySetName(LPCWSTR name, int length) {
  if (length < 2 || name[0] != 5) return CString();
  FMTID id;
  if (FAILED(TvoPropStgNameToFmtId(name, length, &id))) return CString();
  for (const PropertySet& set : kSets)
    if (::IsEqualGUID(set.id, id)) return KvxFopText(set.text);
  return KvxFopText(IDS_KVX_FOP_PROP_UNKNOWN);
}

BOOL KvxListStreams(LPCSTR path, CStringArray& names) {
  const INT_PTR before = names.GetSize();
  HANDLE file = g_kvxStreamCalls.createFile(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                            FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return FALSE;
  LPVOID context = nullptr;
  for (;;) {
    BYTE header[20];
    DWORD got = 0;
    if (!g_kvxStreamCalls.backupRead(file, header, sizeof header, &got, FALSE, FALSE, &context) ||
        got < sizeof header)
      break;
    WIN32_STREAM_ID id;
    std::memcpy(&id, header, sizeof header);
    if (id.dwStreamNameSize > 0) {
      WCHAR name[261] = {};
      if (id.dwStreamNameSize > 260 * sizeof(WCHAR)) break;
      if (!g_kvxStreamCalls.backupRead(file, reinterpret_cast<BYTE*>(name), id.dwStreamNameSize, &got, FALSE, FALSE,
                                       &context) ||
          got < id.dwStreamNameSize)
        break;
      const int length = static_cast<int>(id.dwStreamNameSize / sizeof(WCHAR));
      // ":name:$DATA": the text between the first and the second colon.
      int start = name[0] == L':' ? 1 : 0;
      int end = start;
      while (end < length && name[end] && name[end] != L':') ++end;
      if (end > start) {
        CString shown = KvxPropertySetName(name + start, end - start);
        if (shown.IsEmpty()) {
          char ansi[521] = {};
          ::WideCharToMultiByte(CP_ACP, 0, name + start, end - start, ansi, sizeof ansi - 1, nullptr, nullptr);
          shown = ansi;
        }
        names.Add(shown);
      }
    }
    if (id.Size.QuadPart) {
      DWORD low = 0, high = 0;
      if (!g_kvxStreamCalls.backupSeek(file, id.Size.LowPart, static_cast<DWORD>(id.Size.HighPart), &low, &high,
                                       &context))
        break;
    }
  }
  DWORD ignored = 0;
  g_kvxStreamCalls.backupRead(file, nullptr, 0, &ignored, TRUE, FALSE, &context);
  g_kvxStreamCalls.closeHandle(file);
  return names.GetSize() > before;
}

DWORD KvxCheckStreams(FileOpRun* run, LPCSTR path, CWnd* owner) {
  run->sourceVolumeFlags = KvxGetVolumeFlags(path);
  if (!(run->sourceVolumeFlags & FILE_NAMED_STREAMS) || (run->targetVolumeFlags & FILE_NAMED_STREAMS)) return 0;
  if (run->answers & KVX_ANSWER_STREAMSALL) return 0;
  // A file with nothing to lose is copied, also after "skip every file that would lose streams".
  CStringArray names;
  if (!KvxListStreams(path, names)) return 0;
  if (run->answers & KVX_ANSWER_NOSTREAMSALL) return 2;
  CString text;
  for (INT_PTR i = 0; i < names.GetSize(); ++i) text += names[i] + "\r\n";
  const DWORD start = ::GetTickCount();
  CKvxFileOpStreamsDlg question(run, path, text, owner);
  const INT_PTR answer = question.DoModal();
  run->pausedMs += ::GetTickCount() - start;
  switch (answer) {
    case IDCANCEL:
      return 1;
    case IDC_KVX_FOP_NOALL:
      run->answers |= KVX_ANSWER_NOSTREAMSALL;
      return 2;
    case IDNO:
      return 2;
    case IDC_KVX_FOP_YESALL:
      run->answers |= KVX_ANSWER_STREAMSALL;
      return 0;
    default:
      return 0;
  }
}

void KvxCopySecurity(LPCSTR source, LPCSTR target) {
  const SECURITY_INFORMATION parts = OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
  std::vector<BYTE> buffer(255);
  DWORD needed = 0;
  if (!g_kvxStreamCalls.getFileSecurity(source, parts, buffer.data(), static_cast<DWORD>(buffer.size()), &needed)) {
    if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed == 0) return;
    buffer.resize(needed);
    if (!g_kvxStreamCalls.getFileSecurity(source, parts, buffer.data(), needed, &needed)) return;
  }
  g_kvxStreamCalls.setFileSecurity(target, parts, buffer.data());
}
