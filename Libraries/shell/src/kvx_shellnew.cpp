// CKvxShellNew.
#include "KvxShellNew.h"

#include <shellapi.h>
#include <shlobj.h>

#include <memory>
#include <vector>

#include "KvxFunctions.h"
#include "KvxMessageBox.h"
#include "KvxPath.h"
#include "TvoUtil.h"

CKvxShellNew g_kvxShellNew;

namespace {

// The two places of a type's ShellNew values: "<ext>\ShellNew", else "<ext>\<class>\ShellNew".
class ShellNewKeys {
 public:
  ShellNewKeys(const CString& extension, const CString& className) {
    if (::RegOpenKeyExA(HKEY_CLASSES_ROOT, extension + "\\ShellNew", 0, KEY_READ, &m_keys[0]) != ERROR_SUCCESS)
      m_keys[0] = nullptr;
    if (className.IsEmpty() ||
        ::RegOpenKeyExA(HKEY_CLASSES_ROOT, extension + "\\" + className + "\\ShellNew", 0, KEY_READ, &m_keys[1]) !=
            ERROR_SUCCESS)
      m_keys[1] = nullptr;
  }
  ~ShellNewKeys() {
    for (HKEY key : m_keys)
      if (key) ::RegCloseKey(key);
  }
  ShellNewKeys(const ShellNewKeys&) = delete;
  ShellNewKeys& operator=(const ShellNewKeys&) = delete;

  bool Any() const { return m_keys[0] || m_keys[1]; }
  bool Has(LPCSTR value) const {
    for (HKEY key : m_keys)
      if (key && ::RegQueryValueExA(key, value, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS) return true;
    return false;
  }
  // The value's bytes, from the first key that has it.
  bool Read(LPCSTR value, std::vector<BYTE>& bytes) const {
    for (HKEY key : m_keys) {
      DWORD size = 0, type = 0;
      if (!key || ::RegQueryValueExA(key, value, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) continue;
      bytes.assign(size, 0);
      if (size && ::RegQueryValueExA(key, value, nullptr, &type, bytes.data(), &size) != ERROR_SUCCESS) continue;
      bytes.resize(size);
      return true;
    }
    return false;
  }
  bool ReadString(LPCSTR value, CString& text) const {
    std::vector<BYTE> bytes;
    if (!Read(value, bytes)) return false;
    bytes.push_back(0);
    text = reinterpret_cast<LPCSTR>(bytes.data());
    return true;
  }

 private:
  HKEY m_keys[2] = {nullptr, nullptr};
};

CString DefaultValue(LPCSTR key, bool* found = nullptr) {
  char text[MAX_PATH] = {};
  LONG size = sizeof text;
  const bool ok = ::RegQueryValueA(HKEY_CLASSES_ROOT, key, text, &size) == ERROR_SUCCESS;
  if (found) *found = ok;
  text[MAX_PATH - 1] = '\0';
  return ok ? CString(text) : CString();
}

bool Exists(const CString& path) {
  WIN32_FIND_DATAA data;
  HANDLE find = ::FindFirstFileA(path, &data);
  if (find == INVALID_HANDLE_VALUE) return false;
  ::FindClose(find);
  return true;
}

CString InFolder(LPCSTR folder, const CString& name) {
  CString path(folder);
  if (!path.IsEmpty() && path[path.GetLength() - 1] != '\\') path += '\\';
  return path + name;
}

void Warn(LPCSTR format, const CString& path) {
  CString text(format);
  text.Replace("%1", path);  // the path as it is: no inserts read from it
  KvxMessageBox(text, nullptr, MB_OK | MB_ICONWARNING, nullptr);
}

constexpr char kCannotCreate[] = "Die Datei '%1' konnte nicht erstellt werden.";
constexpr char kNoTemplate[] =
    "Die Datei '%1' konnte nicht erstellt werden.\n\nDie Formatvorlagendatei ist nicht auffindbar.";

// The wait cursor while the registry is read, the previous one afterwards.
class WaitCursor {
 public:
  WaitCursor() : m_previous(::SetCursor(::LoadCursorA(nullptr, IDC_WAIT))) {}
  ~WaitCursor() { ::SetCursor(m_previous); }

 private:
  HCURSOR m_previous;
};

}  // namespace

CKvxShellNew::CKvxShellNew() = default;

CKvxShellNew::~CKvxShellNew() = default;

void CKvxShellNew::Refresh() {
  WaitCursor wait;
  m_descriptions.RemoveAll();
  m_classNames.RemoveAll();
  m_extensions.RemoveAll();
  char name[MAX_PATH + 1];
  for (DWORD index = 0; ::RegEnumKeyA(HKEY_CLASSES_ROOT, index, name, sizeof name) == ERROR_SUCCESS; ++index) {
    if (name[0] != '.') continue;
    const CString extension(name);
    const CString className = DefaultValue(name);
    if (className.CompareNoCase("lnkfile") == 0) continue;
    ShellNewKeys keys(extension, className);
    if (!keys.Any()) continue;
    bool described = false;
    const CString description = className.IsEmpty() ? CString() : DefaultValue(className, &described);
    if (!described) continue;
    if (!keys.Has("NullFile") && !keys.Has("FileName") && !keys.Has("Command")) continue;
    m_descriptions.Add(description);
    m_classNames.Add(className);
    m_extensions.Add(extension);
  }
}

void CKvxShellNew::Fill() {
  if (m_descriptions.GetSize() == 0) Refresh();
}

int CKvxShellNew::GetCount() {
  Fill();
  return static_cast<int>(m_descriptions.GetSize());
}

CString CKvxShellNew::GetDescription(int index) {
  if (m_descriptions.GetSize() == 0) Refresh();
  return index >= 0 && index < m_descriptions.GetSize() ? m_descriptions[index] : CString();
}

CString CKvxShellNew::GetClassName(int index) {
  if (m_classNames.GetSize() == 0) Refresh();
  return index >= 0 && index < m_classNames.GetSize() ? m_classNames[index] : CString();
}

CString CKvxShellNew::GetExtension(int index) {
  if (m_extensions.GetSize() == 0) Refresh();
  return index >= 0 && index < m_extensions.GetSize() ? m_extensions[index] : CString();
}

CString CKvxShellNew::MakeUniqueName(LPCSTR folder, LPCSTR description, LPCSTR extension) {
  CString name;
  name.FormatMessage("Neufassung von %1%2", description, extension);
  CString path = InFolder(folder, name);
  for (int counter = 1; Exists(path); ++counter) {
    name.FormatMessage("Neufassung von %1 (%2!d!)%3", description, counter, extension);
    path = InFolder(folder, name);
  }
  return path;
}

CString CKvxShellNew::MakeUniqueFolderName(LPCSTR folder, UINT stringId) {
  CString base;
  if (stringId == 0 || !base.LoadString(stringId)) base = "Neuer Ordner";
  CString path = InFolder(folder, base);
  for (int counter = 1; Exists(path); ++counter) {
    CString name;
    name.Format("%s (%d)", static_cast<LPCSTR>(base), counter);
    path = InFolder(folder, name);
  }
  return path;
}

CString CKvxShellNew::CreateNewFile(int index, LPCSTR folder) {
  if (index < 0 || index >= GetCount()) return CString();
  const CString className = m_classNames[index];
  const CString path = MakeUniqueName(folder, m_descriptions[index], m_extensions[index]);
  ShellNewKeys keys(m_extensions[index], className);

  if (keys.Has("NullFile")) {
    HANDLE file = ::CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      ::CloseHandle(file);
      return path;
    }
    Warn(kCannotCreate, path);
  }

  CString templateName;
  if (keys.ReadString("FileName", templateName)) {
    char templates[MAX_PATH] = {};
    CWnd* main = AfxGetMainWnd();
    if (TvoGetSpecialFolderPath(main ? main->m_hWnd : nullptr, CSIDL_TEMPLATES, templates, MAX_PATH) &&
        templates[0]) {
      const CString source = TvoPathIsRelative(templateName) ? InFolder(templates, templateName) : templateName;
      if (::CopyFileA(source, path, FALSE)) return path;
      Warn(kNoTemplate, path);
    }
  }

  CString command;
  if (keys.ReadString("Command", command)) {
    char expanded[MAX_PATH] = {};
    if (::ExpandEnvironmentStringsA(command, expanded, MAX_PATH) == 0 || expanded[MAX_PATH - 1]) expanded[0] = '\0';
    command = expanded;
    if (className.CompareNoCase("Briefcase") == 0) {
      // The command is a format of two inserts: one more would read what was never passed.
      for (char n = '3'; n <= '9'; ++n)
        if (command.Find(CString("%") + n) >= 0) command.Empty();
      CString line;
      if (command.IsEmpty()) {
      } else if (command.GetLength() > 1 && command.Mid(1).Find("%2!d!") >= 0) {
        line.FormatMessage(command, static_cast<LPCSTR>(path), 1);
      } else {
        line.FormatMessage(command, 1, static_cast<LPCSTR>(path));
      }
      if (!line.IsEmpty() && ::WinExec(line, SW_SHOWNORMAL) >= 32) return path;
    } else if (!command.IsEmpty()) {
      const int slash = command.Find('/');
      CKvxPath program(slash > 0 ? command.Left(slash - 1) : command);
      const CString parameters = slash >= 0 ? command.Mid(slash) : CString();
      program.QuoteSpaces();
      SHELLEXECUTEINFOA info = {};
      info.cbSize = sizeof info;
      info.lpFile = program;
      info.lpParameters = parameters.IsEmpty() ? nullptr : static_cast<LPCSTR>(parameters);
      info.nShow = SW_SHOWNORMAL;
      ::ShellExecuteExA(&info);
    }
  }

  std::vector<BYTE> data;
  if (keys.Read("Data", data)) {
    HANDLE file = ::CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      Warn(kCannotCreate, path);
      return CString();
    }
    DWORD written = 0;
    const BOOL ok = data.empty() ||
                    (::WriteFile(file, data.data(), static_cast<DWORD>(data.size()), &written, nullptr) &&
                     written == data.size());
    ::CloseHandle(file);
    if (ok) return path;
    ::DeleteFileA(path);  // no partial document under the new name
    return CString();
  }
  return CString();
}

CString CKvxShellNew::CreateNewFolder(LPCSTR folder, UINT stringId) {
  const CString path = MakeUniqueFolderName(folder, stringId);
  if (::CreateDirectoryA(path, nullptr)) return path;
  KvxShowLastError();
  return CString();
}

BOOL CKvxShellNew::RunNewShortcutWizard(LPCSTR folder) { return TvoRunNewShortcutWizard(folder); }
