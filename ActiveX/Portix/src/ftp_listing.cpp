#include "ftp_listing.h"

#include <cstring>

#if !defined(_WIN32)
#include "platform/win_time.h"
using win::GetSystemTime;
#endif

namespace {

// A cursor over one line; every read stays inside it.
struct Cursor {
  const char* p;
  std::size_t n;
  std::size_t i = 0;
  bool End() const { return i >= n; }
  char Peek(std::size_t ahead = 0) const { return i + ahead < n ? p[i + ahead] : '\0'; }
  // Blanks (the space character only); answers how many.
  std::size_t Blanks() {
    const std::size_t start = i;
    while (i < n && p[i] == ' ') ++i;
    return i - start;
  }
  // A run of at most `most` digits; false when there is none or it is longer.
  bool Number(std::size_t most, int& value, std::size_t* digits = nullptr) {
    const std::size_t start = i;
    long v = 0;
    while (i < n && p[i] >= '0' && p[i] <= '9') {
      v = v * 10 + (p[i] - '0');
      ++i;
      if (i - start > most) return false;
    }
    if (digits) *digits = i - start;
    value = static_cast<int>(v);
    return i > start;
  }
  // Digits of any length as a size (sizes past 32 bits are held at the largest).
  bool Size(std::uint32_t& size) {
    const std::size_t start = i;
    std::uint64_t v = 0;
    while (i < n && p[i] >= '0' && p[i] <= '9') {
      if (v < 0x100000000ull) v = v * 10 + static_cast<unsigned>(p[i] - '0');
      ++i;
    }
    size = v > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<std::uint32_t>(v);
    return i > start;
  }
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameLetters(const char* a, std::size_t n, const char* b) {
  if (std::strlen(b) != n) return false;
  for (std::size_t k = 0; k < n; ++k)
    if (Lower(a[k]) != Lower(b[k])) return false;
  return true;
}

// The rest of the line as the name; false when nothing is left.
bool TakeName(FtpParsedLine& record, Cursor& c) {
  if (c.End()) return false;
  std::size_t length = c.n - c.i;
  if (length > sizeof record.name - 1) length = sizeof record.name - 1;
  std::memcpy(record.name, c.p + c.i, length);
  record.name[length] = '\0';
  return true;
}

void SetDate(FtpParsedLine& record, int year, int month, int day) {
  record.time.wYear = static_cast<WORD>(year);
  record.time.wMonth = static_cast<WORD>(month);
  record.time.wDay = static_cast<WORD>(day);
}

// month sep day sep year, the separators '-' (and '.' where allowed).
bool DosDate(const CFtpServerType& server, Cursor& c, bool dotsToo, FtpParsedLine& record) {
  int month = 0, day = 0, year = 0;
  auto separator = [&] {
    const char s = c.Peek();
    if (s == '-' || (dotsToo && s == '.')) {
      ++c.i;
      return true;
    }
    return false;
  };
  if (!c.Number(2, month) || month < 1 || month > 12 || !separator()) return false;
  if (!c.Number(2, day) || day < 1 || day > 31 || !separator()) return false;
  if (!c.Number(4, year)) return false;
  if (year < 100) year = server.NormalizeYear(year);
  SetDate(record, year, month, day);
  return true;
}

bool DosTime(Cursor& c, FtpParsedLine& record, int& hour) {
  int minute = 0;
  if (!c.Number(2, hour) || hour >= 24 || c.Peek() != ':') return false;
  ++c.i;
  if (!c.Number(2, minute) || minute >= 60) return false;
  record.time.wHour = static_cast<WORD>(hour);
  record.time.wMinute = static_cast<WORD>(minute);
  return true;
}

// MS-DOS/Windows: date, time with an optional AM/PM, <DIR> or a size, the name.
bool DosForm(const CFtpServerType& server, FtpParsedLine& record, Cursor& c) {
  if (!DosDate(server, c, true, record) || c.Blanks() == 0) return false;
  int hour = 0;
  if (!DosTime(c, record, hour)) return false;
  std::size_t gap = c.Blanks();
  const char a = Lower(c.Peek()), m = Lower(c.Peek(1));
  if ((a == 'a' || a == 'p') && m == 'm') {
    c.i += 2;
    if (hour < 1 || hour > 12) return false;
    if (a == 'a' && hour == 12) hour = 0;
    if (a == 'p' && hour != 12) hour += 12;
    record.time.wHour = static_cast<WORD>(hour);
    gap = c.Blanks();
  }
  if (gap == 0) return false;
  if (c.Peek() == '<') {
    if (c.n - c.i < 5 || !SameLetters(c.p + c.i, 5, "<dir>")) return false;
    c.i += 5;
    record.attributes |= kFtpAttributeDirectory;
  } else if (!c.Size(record.size)) {
    return false;
  }
  if (c.Blanks() == 0) return false;
  return TakeName(record, c);
}

// OS/2: the size, words of letters (DIR marks a folder), date, time, the name.
bool Os2Form(const CFtpServerType& server, FtpParsedLine& record, Cursor& c) {
  if (!c.Size(record.size)) return false;
  for (;;) {
    if (c.Blanks() == 0) return false;
    if (!IsLetter(c.Peek())) break;
    const std::size_t start = c.i;
    while (IsLetter(c.Peek())) ++c.i;
    if (SameLetters(c.p + start, c.i - start, "dir")) record.attributes |= kFtpAttributeDirectory;
    if (c.Peek() != ' ') return false;  // a word ends at a blank
  }
  if (!DosDate(server, c, false, record) || c.Blanks() == 0) return false;
  int hour = 0;
  if (!DosTime(c, record, hour) || c.Blanks() == 0) return false;
  return TakeName(record, c);
}

}  // namespace

CFtpServerType::CFtpServerType() {
  SYSTEMTIME now = {};
  GetSystemTime(&now);
  m_year = now.wYear;
  m_month = now.wMonth;
}

void CFtpServerType::DetectServerType(const char* path) {
  if (!path || !*path) return;
  const std::size_t n = std::strlen(path);
  if (std::strchr(path, '\\')) m_type = FTP_SERVER_DOS;
  else if (IsLetter(path[0]) && path[1] == ':' && (path[2] == '\0' || path[2] == '/')) m_type = FTP_SERVER_DOS;
  else if (std::strchr(path, '/')) m_type = FTP_SERVER_UNIX;
  else if (path[n - 1] == ']') m_type = FTP_SERVER_VMS;
  else m_type = FTP_SERVER_UNKNOWN;
}

int CFtpServerType::NormalizeYear(int year) const {
  if (year >= 100 || year < 0) return year;
  const int century = m_year / 100, y = m_year % 100;
  int c = century;
  if (y > 49 && year < y - 50) c = century + 1;
  else if (y <= 49 && year >= y + 50) c = century - 1;
  return c * 100 + year;
}

bool ParseListLine(CFtpServerType& server, FtpParsedLine& record, const char* line, std::size_t length) {
  if (!line) return false;
  switch (server.Type()) {
    case FTP_SERVER_DOS:
      return ParseDosListLine(server, record, line, length) || ParseUnixListLine(server, record, line, length);
    case FTP_SERVER_UNIX:
      return ParseUnixListLine(server, record, line, length) || ParseDosListLine(server, record, line, length);
    case FTP_SERVER_VMS:
      return ParseVmsListLine(server, record, line, length);
    default:
      return ParseWholeLine(record, line, length);
  }
}

bool ParseWholeLine(FtpParsedLine& record, const char* line, std::size_t length) {
  std::memset(&record, 0, sizeof record);
  Cursor c{line, line ? length : 0};
  TakeName(record, c);
  return true;
}

bool ParseDosListLine(const CFtpServerType& server, FtpParsedLine& record, const char* line, std::size_t length) {
  std::memset(&record, 0, sizeof record);
  if (!line) return false;
  Cursor c{line, length};
  c.Blanks();
  // The OS/2 form begins with a size: three digits or more, or fewer and a blank.
  std::size_t digits = 0;
  while (IsDigit(c.Peek(digits))) ++digits;
  if (digits == 0) return false;
  const bool os2 = digits >= 3 || c.Peek(digits) == ' ';
  const bool ok = os2 ? Os2Form(server, record, c) : DosForm(server, record, c);
  if (!ok) std::memset(&record, 0, sizeof record);
  return ok;
}

bool ParseSizeToken(const char* word, std::size_t length, std::uint32_t& size) {
  if (!word || length == 0) return false;
  for (std::size_t k = 0; k < length; ++k)
    if (static_cast<unsigned char>(word[k]) < '!') return false;
  if (IsDigit(word[0])) {
    for (std::size_t k = 0; k < length; ++k)
      if (!IsDigit(word[k])) return false;
    Cursor c{word, length};
    return c.Size(size);
  }
  // An owner or group name run together with a large size.
  std::size_t run = 0;
  while (run < length && IsDigit(word[length - 1 - run])) ++run;
  if (run < 7 || length - run < 9 || word[length - run] == '0') return false;
  Cursor c{word + (length - run), run};
  return c.Size(size);
}

int ParseMonthName(const char* word, std::size_t length) {
  static const char* const kMonths[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                        "jul", "aug", "sep", "oct", "nov", "dec"};
  if (!word || length != 3) return 0;
  for (int m = 0; m < 12; ++m)
    if (SameLetters(word, 3, kMonths[m])) return m + 1;
  return 0;
}

int ParseDayNumber(const char* word, std::size_t length) {
  if (!word || length == 0 || length > 2) return 0;
  int day = 0;
  for (std::size_t k = 0; k < length; ++k) {
    if (!IsDigit(word[k])) return 0;
    day = day * 10 + (word[k] - '0');
  }
  return day >= 1 && day <= 31 ? day : 0;
}

bool ParseUnixTimeOrYear(const CFtpServerType& server, const char* word, std::size_t length, FtpParsedLine& record) {
  if (!word) return false;
  const char* colon = static_cast<const char*>(std::memchr(word, ':', length));
  if (colon) {
    const std::size_t h = static_cast<std::size_t>(colon - word);
    if (h < 1 || h > 2 || length != h + 3) return false;
    int hour = 0;
    for (std::size_t k = 0; k < h; ++k) {
      if (!IsDigit(word[k])) return false;
      hour = hour * 10 + (word[k] - '0');
    }
    const char m1 = word[h + 1], m2 = word[h + 2];
    if (!IsDigit(m1) || !IsDigit(m2) || m1 > '5' || hour >= 24) return false;
    record.time.wHour = static_cast<WORD>(hour);
    record.time.wMinute = static_cast<WORD>((m1 - '0') * 10 + (m2 - '0'));
    int year = server.CurrentYear();
    if (record.time.wMonth > server.CurrentMonth()) --year;
    record.time.wYear = static_cast<WORD>(year);
    return true;
  }
  if (length != 4) return false;
  int year = 0;
  for (std::size_t k = 0; k < 4; ++k) {
    if (!IsDigit(word[k])) return false;
    year = year * 10 + (word[k] - '0');
  }
  if (year < 1970) return false;
  record.time.wYear = static_cast<WORD>(year);
  record.time.wHour = record.time.wMinute = 0;
  return true;
}

bool ParseUnixListLine(const CFtpServerType& server, FtpParsedLine& record, const char* line, std::size_t length) {
  std::memset(&record, 0, sizeof record);
  if (!line || length == 0) return false;
  const char kind = line[0];
  if (kind != '-' && kind != 'd' && kind != 'l') return false;
  if (kind == 'd') record.attributes |= kFtpAttributeDirectory;
  if (kind == 'l') record.attributes |= FILE_ATTRIBUTE_FTP_LINK;
  Cursor c{line, length};
  while (!c.End() && c.Peek() != ' ') ++c.i;
  if (c.i == 10) {
    static const char kLetters[] = "rwxrwxrwx";
    std::uint32_t bit = FILE_ATTRIBUTE_FTP_OWNER_READ;
    for (int k = 0; k < 9; ++k, bit >>= 1)
      if (line[1 + k] == kLetters[k]) record.attributes |= bit;
    record.attributes |= FILE_ATTRIBUTE_FTP;
  }
  int state = 0;
  const char* dayWord = nullptr;
  std::size_t dayLength = 0;
  while (state != 4) {
    c.Blanks();
    if (c.End()) {
      std::memset(&record, 0, sizeof record);
      return false;
    }
    const char* word = c.p + c.i;
    std::size_t n = 0;
    while (!c.End() && c.Peek() != ' ') ++c.i, ++n;
    std::uint32_t size = 0;
    auto asSizeOrNothing = [&] {
      if (ParseSizeToken(word, n, size)) {
        record.size = size;
        state = 1;
      } else {
        state = 0;
      }
    };
    switch (state) {
      case 0:
        if (ParseSizeToken(word, n, size)) record.size = size, state = 1;
        break;
      case 1:
        if (const int month = ParseMonthName(word, n)) record.time.wMonth = static_cast<WORD>(month), state = 2;
        else asSizeOrNothing();
        break;
      case 2:
        if (const int day = ParseDayNumber(word, n)) {
          record.time.wDay = static_cast<WORD>(day);
          dayWord = word, dayLength = n;
          state = 3;
        } else {
          asSizeOrNothing();
        }
        break;
      case 3:
        if (ParseUnixTimeOrYear(server, word, n, record)) {
          state = 4;
          break;
        }
        // The day was a size after all.
        if (ParseSizeToken(dayWord, dayLength, size)) record.size = size;
        if (const int month = ParseMonthName(word, n)) record.time.wMonth = static_cast<WORD>(month), state = 2;
        else asSizeOrNothing();
        break;
    }
  }
  c.Blanks();
  if (!TakeName(record, c)) {
    std::memset(&record, 0, sizeof record);
    return false;
  }
  return true;
}

namespace {

constexpr std::size_t kVmsPartMost = 39;

bool IsVmsNameCharacter(char c) { return IsLetter(c) || IsDigit(c) || c == '-' || c == '_' || c == '$'; }

// NAME.TYPE;VERSION at the cursor, ending at a blank or the end of the line.
struct VmsName {
  const char* text = nullptr;  // NAME
  std::size_t nameLength = 0;
  const char* type = nullptr;  // TYPE
  std::size_t typeLength = 0;
  std::size_t length = 0;  // the whole name with its version
};

bool VmsPart(Cursor& c, std::size_t& length) {
  const std::size_t start = c.i;
  while (IsVmsNameCharacter(c.Peek())) {
    ++c.i;
    if (c.i - start > kVmsPartMost) return false;
  }
  length = c.i - start;
  return true;
}

bool VmsFileName(Cursor& c, VmsName& name) {
  const std::size_t start = c.i;
  name.text = c.p + c.i;
  if (!VmsPart(c, name.nameLength) || c.Peek() != '.') return false;
  ++c.i;
  name.type = c.p + c.i;
  if (!VmsPart(c, name.typeLength) || name.nameLength + name.typeLength == 0 || c.Peek() != ';') return false;
  ++c.i;
  int version = 0;
  if (!c.Number(5, version) || version < 1 || version > 32767) return false;
  if (!c.End() && c.Peek() != ' ') return false;
  name.length = c.i - start;
  return true;
}

// A word ends at a blank or at the end of the line.
bool WordEnds(const Cursor& c) { return c.End() || c.Peek() == ' '; }

// HH:MM[:SS[.CC]]; the seconds are read but not kept.
bool VmsTime(Cursor& c, FtpParsedLine& record) {
  int hour = 0, minute = 0, second = 0, hundredths = 0;
  if (!c.Number(2, hour) || hour >= 24 || c.Peek() != ':') return false;
  ++c.i;
  if (!c.Number(2, minute) || minute >= 60) return false;
  if (c.Peek() == ':') {
    ++c.i;
    if (!c.Number(2, second) || second >= 60) return false;
    if (c.Peek() == '.') {
      ++c.i;
      if (!c.Number(2, hundredths)) return false;
    }
  }
  if (!WordEnds(c)) return false;
  record.time.wHour = static_cast<WORD>(hour);
  record.time.wMinute = static_cast<WORD>(minute);
  return true;
}

// (system,owner,group,world), each of the letters R W E D: the owner's, group's and world's
// read, write and execute bits.
bool VmsProtection(Cursor& c, std::uint32_t& bits) {
  if (c.Peek() != '(') return false;
  ++c.i;
  bits = 0;
  for (int group = 0; group < 4; ++group) {
    std::uint32_t read = 0, write = 0, execute = 0;
    if (group > 0) {
      const int shift = 3 * (group - 1);
      read = FILE_ATTRIBUTE_FTP_OWNER_READ >> shift;
      write = FILE_ATTRIBUTE_FTP_OWNER_WRITE >> shift;
      execute = FILE_ATTRIBUTE_FTP_OWNER_EXECUTE >> shift;
    }
    for (char k = Lower(c.Peek()); k == 'r' || k == 'w' || k == 'e' || k == 'd'; k = Lower(c.Peek())) {
      bits |= k == 'r' ? read : k == 'w' ? write : k == 'e' ? execute : 0;
      ++c.i;
    }
    if (c.Peek() != (group < 3 ? ',' : ')')) return false;
    ++c.i;
  }
  return true;
}

// The details after the name: size, date, time, owner and protection.
bool VmsDetails(const CFtpServerType& server, Cursor& c, FtpParsedLine& record) {
  if (c.Blanks() == 0) return false;
  std::uint32_t blocks = 0, allocated = 0;
  if (!c.Size(blocks)) return false;
  if (c.Peek() == '/') {
    ++c.i;
    if (!c.Size(allocated)) return false;
  }
  if (c.Blanks() == 0) return false;
  int day = 0, year = 0;
  std::size_t digits = 0;
  if (!c.Number(2, day) || day < 1 || day > 31 || c.Peek() != '-') return false;
  ++c.i;
  const int month = c.n - c.i >= 3 ? ParseMonthName(c.p + c.i, 3) : 0;
  if (month == 0) return false;
  c.i += 3;
  if (c.Peek() != '-') return false;
  ++c.i;
  if (!c.Number(4, year, &digits) || (digits != 2 && digits != 4) || !WordEnds(c)) return false;
  if (digits == 2) year = server.NormalizeYear(year);
  SetDate(record, year, month, day);
  record.size = blocks > 0xFFFFFFFFu / 512 ? 0xFFFFFFFFu : blocks * 512;
  c.Blanks();
  if (IsDigit(c.Peek()) && !VmsTime(c, record)) return false;
  // Owner and protection are optional; other columns are passed over.
  c.Blanks();
  if (c.Peek() == '[') {
    while (!c.End() && c.Peek() != ']') ++c.i;
    if (c.End()) return true;
    ++c.i;
    c.Blanks();
  }
  std::uint32_t bits = 0;
  if (VmsProtection(c, bits)) record.attributes |= bits | FILE_ATTRIBUTE_FTP;
  return true;
}

void CopyText(char* to, std::size_t room, const char* from, std::size_t length) {
  if (length > room - 1) length = room - 1;
  std::memcpy(to, from, length);
  to[length] = '\0';
}

}  // namespace

bool ParseVmsListLine(CFtpServerType& server, FtpParsedLine& record, const char* line, std::size_t length) {
  std::memset(&record, 0, sizeof record);
  CFtpServerType::VmsMemory& memory = server.Vms();
  char pending[sizeof memory.pending];
  std::memcpy(pending, memory.pending, sizeof pending);
  memory.pending[0] = '\0';
  auto refuse = [&] {
    std::memset(&record, 0, sizeof record);
    memory.last[0] = '\0';
    return false;
  };
  if (!line || length == 0) return refuse();
  VmsName name;
  Cursor c{line, length};
  if (line[0] == ' ') {
    // The details of the name of the line before.
    Cursor held{pending, std::strlen(pending)};
    if (!*pending || !VmsFileName(held, name) || !VmsDetails(server, c, record)) return refuse();
  } else {
    if (!VmsFileName(c, name)) return refuse();
    const std::size_t afterName = c.i;
    c.Blanks();
    if (c.End()) {
      CopyText(memory.pending, sizeof memory.pending, name.text, name.length);
      return false;
    }
    // A file whose details the server may not show stays in the listing without them.
    const bool unreadable = c.Peek() == '%';
    c.i = afterName;
    if (!unreadable && !VmsDetails(server, c, record)) return refuse();
  }
  if (name.typeLength == 3 && SameLetters(name.type, 3, "dir")) {
    record.attributes |= kFtpAttributeDirectory;
    CopyText(record.name, sizeof record.name, name.text, name.nameLength);
  } else {
    CopyText(record.name, sizeof record.name, name.text, name.nameLength + 1 + name.typeLength);
  }
  // An older version of the name taken last.
  if (std::strcmp(record.name, memory.last) == 0) {
    std::memset(&record, 0, sizeof record);
    return false;
  }
  CopyText(memory.last, sizeof memory.last, record.name, std::strlen(record.name));
  return true;
}
