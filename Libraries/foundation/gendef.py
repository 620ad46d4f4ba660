#!/usr/bin/env python3
# Writes Kvx30.def: the class library's exports by ordinal. The table below names each
# ordinal's member; the symbols come from the built foundation library (64-bit build; the
# names are the same in both builds). Run after adding members:
#   python3 Libraries/foundation/gendef.py build-win64/Libraries/foundation/libkvx_foundation.a \
#       Libraries/foundation/Kvx30.def
import subprocess, sys
table = [
 (215, "CKvxSysInfo::GetFolderTypeName()"),
 (216, "CKvxSysInfo::GetFileTypeName()"),
 (401, "CKvxDate::CKvxDate()"),
 (402, "CKvxDate::CKvxDate(int, int, int)"),
 (403, "CKvxDate::CKvxDate(int, int, int, int, int)"),
 (404, "CKvxDate::SetNow(int)"),
 (405, "CKvxDate::AddMinutes(int)"),
 (406, "CKvxDate::AddHours(int)"),
 (407, "CKvxDate::AddDays(int)"),
 (408, "CKvxDate::AddWeeks(int)"),
 (409, "CKvxDate::AddMonths(int)"),
 (410, "CKvxDate::AddYears(int)"),
 (411, "CKvxDate::SubtractMinutes(int)"),
 (412, "CKvxDate::SubtractHours(int)"),
 (413, "CKvxDate::SubtractDays(int)"),
 (414, "CKvxDate::SubtractWeeks(int)"),
 (415, "CKvxDate::SubtractMonths(int)"),
 (416, "CKvxDate::SubtractYears(int)"),
 (417, "CKvxDate::ToSystemTime(_SYSTEMTIME&) const"),
 (418, "CKvxDate::ToFileTime(_FILETIME&) const"),
 (700, "CKvxPath::CKvxPath()"),
 (701, "CKvxPath::CKvxPath(CString const&)"),
 (702, "CKvxPath::CKvxPath(char, int)"),
 (703, "CKvxPath::CKvxPath(char const*, int)"),
 (704, "CKvxPath::CKvxPath(unsigned char const*)"),
 (705, "CKvxPath::CKvxPath(wchar_t const*)"),
 (706, "CKvxPath::CKvxPath(char const*)"),
 (707, "CKvxPath::~CKvxPath()"),
 (708, "CKvxPath::SlashesToBackslashes()"),
 (709, "CKvxPath::BackslashesToSlashes()"),
 (710, "CKvxPath::QuoteSpaces()"),
 (711, "CKvxPath::UnquoteSpaces()"),
 (712, "CKvxPath::AddBackslash()"),
 (713, "CKvxPath::AddExtension(char const*)"),
 (714, "CKvxPath::Append(char const*)"),
 (715, "CKvxPath::FindFileName() const"),
 (716, "CKvxPath::FindExtension() const"),
 (717, "CKvxPath::RemoveBackslash()"),
 (718, "CKvxPath::RemoveFileSpec()"),
 (719, "CKvxPath::BuildRoot(int)"),
 (720, "CKvxPath::StripToRoot()"),
 (721, "CKvxPath::FileExists() const"),
 (722, "CKvxPath::DirectoryExists() const"),
 (723, "CKvxPath::IsFileSpec() const"),
 (724, "CKvxPath::StubQuery(unsigned long) const"),
 (725, "CKvxPath::IsRelative() const"),
 (726, "CKvxPath::IsRoot() const"),
 (727, "CKvxPath::IsSameRoot(char const*) const"),
 (728, "CKvxPath::IsUNC() const"),
 (729, "CKvxPath::IsUNCServer() const"),
 (730, "CKvxPath::IsUNCServerShare() const"),
 (731, "CKvxPath::IsURL() const"),
 (732, "CKvxPath::LoadCurrentDirectory()"),
 (733, "CKvxPath::LoadModuleFileName()"),
 (734, "CKvxPath::LoadModuleFolder()"),
 (735, "CKvxPath::RemoveExtension()"),
 (1200, "CKvxVersionInfo::CKvxVersionInfo()"),
 (1201, "CKvxVersionInfo::~CKvxVersionInfo()"),
 (1202, "CKvxVersionInfo::Load(char const*)"),
 (1203, "CKvxVersionInfo::GetString(char const*) const"),
 (1204, "CKvxVersionInfo::GetLanguage() const"),
 (1205, "CKvxVersionInfo::GetCodePage() const"),
 (1600, "CKvxTokenizer::CKvxTokenizer(char const*, char const*)"),
 (1601, "CKvxTokenizer::~CKvxTokenizer()"),
 (1602, "CKvxTokenizer::HasMoreTokens()"),
 (1603, "CKvxTokenizer::NextToken()"),
 (1700, "CKvxTempFileList::CKvxTempFileList()"),
 (1701, "CKvxTempFileList::~CKvxTempFileList()"),
 (1702, "CKvxTempFileList::Add(char const*, int)"),
 (1703, "CKvxTempFileList::DeleteAll()"),
 (2400, "CKvxRegKey::CKvxRegKey(HKEY__*, int)"),
 (2401, "CKvxRegKey::~CKvxRegKey()"),
 (2402, "CKvxRegKey::Open(char const*)"),
 (2403, "CKvxRegKey::Create(char const*)"),
 (2404, "CKvxRegKey::Close()"),
 (2405, "CKvxRegKey::KeyExists(char const*)"),
 (2406, "CKvxRegKey::ValueExists(char const*)"),
 (2407, "CKvxRegKey::EnumKeys(CStringArray&)"),
 (2408, "CKvxRegKey::EnumValues(CStringArray&)"),
 (2409, "CKvxRegKey::DeleteValue(char const*)"),
 (2410, "CKvxRegKey::DeleteKey(HKEY__*, char const*)"),
 (2411, "CKvxRegKey::ReadDword(char const*, unsigned long&)"),
 (2412, "CKvxRegKey::ReadInt(char const*, int&)"),
 (2413, "CKvxRegKey::ReadString(char const*, CString&)"),
 (2414, "CKvxRegKey::ReadStringList(char const*, CStringList&)"),
 (2415, "CKvxRegKey::ReadByteArray(char const*, CByteArray&)"),
 (2416, "CKvxRegKey::ReadDWordArray(char const*, CDWordArray&)"),
 (2417, "CKvxRegKey::ReadWordArray(char const*, CWordArray&)"),
 (2418, "CKvxRegKey::ReadStringArray(char const*, CStringArray&)"),
 (2419, "CKvxRegKey::ReadRect(char const*, tagRECT&)"),
 (2420, "CKvxRegKey::ReadObList(char const*, CObList&)"),
 (2421, "CKvxRegKey::ReadObjectData(char const*, CObject&)"),
 (2422, "CKvxRegKey::ReadObject(char const*, CObject*&)"),
 (2423, "CKvxRegKey::ReadBinary(char const*, unsigned char*&, unsigned long&)"),
 (2424, "CKvxRegKey::WriteDword(char const*, unsigned long)"),
 (2425, "CKvxRegKey::WriteInt(char const*, int)"),
 (2426, "CKvxRegKey::WriteString(char const*, char const*)"),
 (2427, "CKvxRegKey::WriteSerialized(char const*, CStringList&)"),
 (2428, "CKvxRegKey::WriteSerialized(char const*, CByteArray&)"),
 (2429, "CKvxRegKey::WriteSerialized(char const*, CDWordArray&)"),
 (2430, "CKvxRegKey::WriteObject(char const*, CObject const*)"),
 (2431, "CKvxRegKey::WriteSerialized(char const*, CWordArray&)"),
 (2432, "CKvxRegKey::WriteSerialized(char const*, CStringArray&)"),
 (2433, "CKvxRegKey::WriteSerialized(char const*, CObList&)"),
 (2434, "CKvxRegKey::WriteSerialized(char const*, CObject&)"),
 (2435, "CKvxRegKey::WriteRect(char const*, tagRECT const&)"),
 (2436, "CKvxRegKey::WriteBinary(char const*, void const*, unsigned long)"),
]
lib = sys.argv[1]
out = subprocess.run(["x86_64-w64-mingw32-nm", "-g", "--defined-only", lib], capture_output=True, text=True).stdout
syms = sorted({l.split()[2] for l in out.splitlines() if len(l.split()) == 3 and l.split()[1] in "TD"})
dem = subprocess.run(["x86_64-w64-mingw32-c++filt"], input="\n".join(syms), capture_output=True, text=True).stdout.splitlines()
by = {}
for m, d in zip(syms, dem):
    # the complete-object constructor and destructor (C1, D1)
    if ("C2E" in m or "D2E" in m or "D0E" in m): continue
    by.setdefault(d, m)
lines = ["; Kvx30.dll: the class library's exports, by ordinal only (the host binds these numbers).",
         "; Each class has its block of 50; block 200 holds the system information object.",
         "LIBRARY Kvx30.dll", "EXPORTS"]
missing = []
for o, sig in table:
    if sig not in by:
        missing.append(sig); continue
    lines.append("  %s @%d NONAME" % (by[sig], o))
if missing:
    print("missing:", missing); sys.exit(1)
open(sys.argv[2], "w").write("\n".join(lines) + "\n")
print("ok", len(table))
