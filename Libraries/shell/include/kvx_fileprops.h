// KvxShowFileProperties: a read-only "Allgemein" properties sheet for one file or folder that
// the host describes (an entry of an archive or of a server folder, which has no shell object of
// its own): name, type, location, size, modification time and attributes.
#pragma once
#include "framework/framework.h"

struct FilePropertiesInfo {
  CString name;        // caption and name field
  CString path;        // its extension selects the type name and icon
  CString location;    // location field
  DWORD folder;        // non-zero: shown as a folder
  FILETIME lastWrite;  // UTC
  ULONGLONG size;
  DWORD attributes;  // FILE_ATTRIBUTE_*
};

// TRUE when the sheet was closed with OK.
BOOL KvxShowFileProperties(FilePropertiesInfo* info);

// The texts the page shows for the record: type, size and time.
struct KvxFilePropertiesTexts {
  CString type;
  CString size;
  CString modified;
};
KvxFilePropertiesTexts KvxFormatFileProperties(const FilePropertiesInfo& info, HICON* icon);
