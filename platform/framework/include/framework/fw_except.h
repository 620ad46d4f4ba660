// Exceptions: thrown as pointers to heap objects and deleted by the catcher (Delete()).
#pragma once
#include "framework/fw_object.h"
#include "framework/fw_string.h"

class FW_API CException : public CObject {
  DECLARE_DYNAMIC(CException)
 public:
  explicit CException(BOOL autoDelete = TRUE) : m_bAutoDelete(autoDelete) {}
  // Frees the object when it was made to be thrown.
  void Delete();
  // The error text (cut to maxLength - 1 characters); FALSE when there is none.
  virtual BOOL GetErrorMessage(LPSTR text, UINT maxLength, UINT* helpContext = nullptr);
#if defined(_WIN32)
  // Shows the error text in a message box.
  virtual int ReportError(UINT type = MB_OK, UINT messageId = 0);
#endif

 protected:
  BOOL m_bAutoDelete;
};

class FW_API CMemoryException : public CException {
  DECLARE_DYNAMIC(CMemoryException)
 public:
  BOOL GetErrorMessage(LPSTR text, UINT maxLength, UINT* helpContext = nullptr) override;
};

class FW_API CNotSupportedException : public CException {
  DECLARE_DYNAMIC(CNotSupportedException)
 public:
  BOOL GetErrorMessage(LPSTR text, UINT maxLength, UINT* helpContext = nullptr) override;
};

class FW_API CResourceException : public CException {
  DECLARE_DYNAMIC(CResourceException)
 public:
  BOOL GetErrorMessage(LPSTR text, UINT maxLength, UINT* helpContext = nullptr) override;
};

// Thrown after the user was told already: callers end quietly.
class FW_API CUserException : public CException {
  DECLARE_DYNAMIC(CUserException)
};

class FW_API CFileException : public CException {
  DECLARE_DYNAMIC(CFileException)
 public:
  enum {
    none,
    generic,
    fileNotFound,
    badPath,
    tooManyOpenFiles,
    accessDenied,
    invalidFile,
    removeCurrentDir,
    directoryFull,
    badSeek,
    hardIO,
    sharingViolation,
    lockViolation,
    diskFull,
    endOfFile
  };
  explicit CFileException(int cause = none, LONG osError = -1, LPCSTR fileName = nullptr)
      : m_cause(cause), m_lOsError(osError), m_strFileName(fileName) {}
  BOOL GetErrorMessage(LPSTR text, UINT maxLength, UINT* helpContext = nullptr) override;
  static int OsErrorToException(LONG osError);

  int m_cause;
  LONG m_lOsError;
  CString m_strFileName;
};

class FW_API CArchiveException : public CException {
  DECLARE_DYNAMIC(CArchiveException)
 public:
  enum {
    none,
    generic,
    readOnly,
    endOfFile,
    writeOnly,
    badIndex,
    badClass,
    badSchema
  };
  explicit CArchiveException(int cause = none, LPCSTR fileName = nullptr)
      : m_cause(cause), m_strFileName(fileName) {}
  BOOL GetErrorMessage(LPSTR text, UINT maxLength, UINT* helpContext = nullptr) override;

  int m_cause;
  CString m_strFileName;
};

// A failed OLE call: the status it returned.
class FW_API COleException : public CException {
  DECLARE_DYNAMIC(COleException)
 public:
  explicit COleException(LONG status = 0) : m_sc(status) {}
  LONG m_sc;
};

[[noreturn]] FW_API void AfxThrowMemoryException();
[[noreturn]] FW_API void AfxThrowOleException(LONG status);
[[noreturn]] FW_API void AfxThrowNotSupportedException();
[[noreturn]] FW_API void AfxThrowResourceException();
[[noreturn]] FW_API void AfxThrowUserException();
[[noreturn]] FW_API void AfxThrowFileException(int cause, LONG osError = -1,
                                               LPCSTR fileName = nullptr);
[[noreturn]] FW_API void AfxThrowArchiveException(int cause, LPCSTR fileName = nullptr);
