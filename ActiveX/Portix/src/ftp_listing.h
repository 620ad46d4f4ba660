// The lines of an FTP listing (the data of LIST): the server's style guessed from the path of
// PWD, and the readers of the MS-DOS/Windows (with the OS/2 form), Unix and VMS styles into
// one record per line. Window-free; every read is bounded by the line's length.
//
// VMS lines: NAME.TYPE;VERSION, the size in blocks of 512 bytes (used[/allocated]), the date
// DD-MMM-YYYY, the time HH:MM[:SS[.CC]], an optional [owner] and (system,owner,group,world)
// protection. A name too long for its column stands alone and its details follow on the next
// line, which begins with blanks. Folders (type DIR) come back by their name alone, files as
// NAME.TYPE without the version: the newest version, which the server lists first, stands
// for the file and the older ones that follow it are dropped.
#pragma once
#include <cstddef>
#include <cstdint>

#include "ctl_base.h"

enum FtpServerTypeCode {
  FTP_SERVER_UNDETECTED = -1,
  FTP_SERVER_UNKNOWN = 0,
  FTP_SERVER_DOS = 1,
  FTP_SERVER_UNIX = 2,
  FTP_SERVER_VMS = 3,
};

// Attribute bits of a listing entry beside the Windows ones (the type library declares the
// same names globally; code that sees both names them with the namespace).
namespace ftpattr {
enum : std::uint32_t {
  FILE_ATTRIBUTE_FTP_OWNER_READ = 0x40000000,
  FILE_ATTRIBUTE_FTP_OWNER_WRITE = 0x20000000,
  FILE_ATTRIBUTE_FTP_OWNER_EXECUTE = 0x10000000,
  FILE_ATTRIBUTE_FTP_GROUP_READ = 0x8000000,
  FILE_ATTRIBUTE_FTP_GROUP_WRITE = 0x4000000,
  FILE_ATTRIBUTE_FTP_GROUP_EXECUTE = 0x2000000,
  FILE_ATTRIBUTE_FTP_OTHER_READ = 0x1000000,
  FILE_ATTRIBUTE_FTP_OTHER_WRITE = 0x800000,
  FILE_ATTRIBUTE_FTP_OTHER_EXECUTE = 0x400000,
  FILE_ATTRIBUTE_FTP_LINK = 0x200000,
  FILE_ATTRIBUTE_FTP = 0x100000,
  kFtpAttributeDirectory = 0x10,
};
}  // namespace ftpattr
using namespace ftpattr;

struct FtpParsedLine {
  char name[262];
  SYSTEMTIME time;  // seconds and milliseconds 0
  std::uint32_t attributes;
  std::uint32_t size;
};

// The server's style and "now" (year and month in UTC) for the listing's dates.
class CFtpServerType {
 public:
  CFtpServerType();  // now from the system clock
  CFtpServerType(int currentYear, int currentMonth) : m_year(currentYear), m_month(currentMonth) {}

  // Once, from the path of the first successful PWD; an empty text changes nothing.
  void DetectServerType(const char* path);
  int Type() const { return m_type; }
  void SetType(int type) { m_type = type; }
  int CurrentYear() const { return m_year; }
  int CurrentMonth() const { return m_month; }
  // A year below 100 widened to four digits around the current year.
  int NormalizeYear(int year) const;

  // A new listing begins: what the VMS reader remembers between lines is forgotten.
  void BeginListing() { m_vms = VmsMemory(); }
  // Between the lines of one VMS listing: a name whose details follow on the next line, and
  // the name last taken (older versions of the same file follow it).
  struct VmsMemory {
    char pending[96] = {};
    char last[96] = {};
  };
  VmsMemory& Vms() { return m_vms; }

 private:
  int m_type = FTP_SERVER_UNDETECTED;
  int m_year;
  int m_month;
  VmsMemory m_vms;
};

// One line (length bytes, no line end) into the record by the server's style; false when the
// line is dropped from the listing. The lines of one listing go to one server object in turn.
bool ParseListLine(CFtpServerType& server, FtpParsedLine& record, const char* line, std::size_t length);
bool ParseWholeLine(FtpParsedLine& record, const char* line, std::size_t length);
bool ParseDosListLine(const CFtpServerType& server, FtpParsedLine& record, const char* line, std::size_t length);
bool ParseUnixListLine(const CFtpServerType& server, FtpParsedLine& record, const char* line, std::size_t length);
bool ParseVmsListLine(CFtpServerType& server, FtpParsedLine& record, const char* line, std::size_t length);

// The words of the Unix reader.
bool ParseSizeToken(const char* word, std::size_t length, std::uint32_t& size);
int ParseMonthName(const char* word, std::size_t length);  // 1-12, 0 when it is none
int ParseDayNumber(const char* word, std::size_t length);  // 1-31, 0 when it is none
bool ParseUnixTimeOrYear(const CFtpServerType& server, const char* word, std::size_t length, FtpParsedLine& record);
