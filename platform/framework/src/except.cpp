// Exceptions and their texts.
#include "framework/fw_except.h"

#include <cstring>

IMPLEMENT_DYNAMIC(CException, CObject)
IMPLEMENT_DYNAMIC(CMemoryException, CException)
IMPLEMENT_DYNAMIC(COleException, CException)
IMPLEMENT_DYNAMIC(CNotSupportedException, CException)
IMPLEMENT_DYNAMIC(CResourceException, CException)
IMPLEMENT_DYNAMIC(CUserException, CException)
IMPLEMENT_DYNAMIC(CFileException, CException)
IMPLEMENT_DYNAMIC(CArchiveException, CException)

namespace {

BOOL CopyText(LPCSTR from, LPSTR text, UINT maxLength) {
  if (!text || maxLength == 0) return FALSE;
  lstrcpynA(text, from, static_cast<int>(maxLength));
  return TRUE;
}

}  // namespace

void CException::Delete() {
  if (m_bAutoDelete) delete this;
}

BOOL CException::GetErrorMessage(LPSTR text, UINT maxLength, UINT* helpContext) {
  if (helpContext) *helpContext = 0;
  if (text && maxLength) *text = '\0';
  return FALSE;
}

BOOL CMemoryException::GetErrorMessage(LPSTR text, UINT maxLength, UINT* helpContext) {
  if (helpContext) *helpContext = 0;
  return CopyText("Nicht gen\xfcgend Arbeitsspeicher.", text, maxLength);
}

BOOL CNotSupportedException::GetErrorMessage(LPSTR text, UINT maxLength, UINT* helpContext) {
  if (helpContext) *helpContext = 0;
  return CopyText("Nicht unterst\xfctzter Vorgang.", text, maxLength);
}

BOOL CResourceException::GetErrorMessage(LPSTR text, UINT maxLength, UINT* helpContext) {
  if (helpContext) *helpContext = 0;
  return CopyText("Eine Ressource konnte nicht geladen werden.", text, maxLength);
}

int CFileException::OsErrorToException(LONG osError) {
  switch (osError) {
    case 0: return none;
    case 2: return fileNotFound;           // ERROR_FILE_NOT_FOUND
    case 3: case 15: case 123: case 161: case 206: return badPath;
    case 4: return tooManyOpenFiles;
    case 5: case 19: return accessDenied;  // also write protection
    case 6: return invalidFile;
    case 16: return removeCurrentDir;
    case 18: return directoryFull;
    case 25: case 131: return badSeek;
    case 32: return sharingViolation;
    case 33: return lockViolation;
    case 38: return endOfFile;
    case 39: case 112: return diskFull;
    case 29: case 30: case 31: return hardIO;
    default: return generic;
  }
}

BOOL CFileException::GetErrorMessage(LPSTR text, UINT maxLength, UINT* helpContext) {
  static const char* const kTexts[] = {
      "Kein Fehler.",
      "Unbekannter Fehler beim Zugriff auf %s.",
      "%s wurde nicht gefunden.",
      "%s enth\xe4lt einen ung\xfc""ltigen Pfad.",
      "%s konnte nicht ge\xf6""ffnet werden: zu viele ge\xf6""ffnete Dateien.",
      "Zugriff auf %s verweigert.",
      "Ung\xfcltiges Dateihandle f\xfc""r %s.",
      "Das aktuelle Verzeichnis kann nicht entfernt werden.",
      "Das Verzeichnis ist voll: %s konnte nicht angelegt werden.",
      "Suchvorgang in %s fehlgeschlagen.",
      "E/A-Fehler beim Zugriff auf %s.",
      "Freigabeverletzung beim Zugriff auf %s.",
      "Sperrverletzung beim Zugriff auf %s.",
      "Datentr\xe4ger voll beim Zugriff auf %s.",
      "Versuch, hinter das Ende von %s zu gelangen.",
  };
  if (helpContext) *helpContext = 0;
  const int cause = m_cause >= 0 && m_cause <= endOfFile ? m_cause : generic;
  CString message;
  message.Format(kTexts[cause], m_strFileName.IsEmpty() ? "einer unbenannten Datei"
                                                          : static_cast<LPCSTR>(m_strFileName));
  return CopyText(message, text, maxLength);
}

BOOL CArchiveException::GetErrorMessage(LPSTR text, UINT maxLength, UINT* helpContext) {
  static const char* const kTexts[] = {
      "Kein Fehler.",
      "Unbekannter Fehler im Archiv.",
      "Versuch, in ein zum Lesen ge\xf6""ffnetes Archiv zu schreiben.",
      "Unerwartetes Ende des Archivs.",
      "Versuch, aus einem zum Schreiben ge\xf6""ffneten Archiv zu lesen.",
      "Das Archiv hat ein ung\xfcltiges Format.",
      "Das Archiv enth\xe4lt eine unbekannte Klasse.",
      "Das Archiv enth\xe4lt eine Klasse in einer anderen Version.",
  };
  if (helpContext) *helpContext = 0;
  const int cause = m_cause >= 0 && m_cause <= badSchema ? m_cause : generic;
  return CopyText(kTexts[cause], text, maxLength);
}

void AfxThrowMemoryException() { throw new CMemoryException; }
void AfxThrowOleException(LONG status) { throw new COleException(status); }
void AfxThrowNotSupportedException() { throw new CNotSupportedException; }
void AfxThrowResourceException() { throw new CResourceException; }
void AfxThrowUserException() { throw new CUserException; }
void AfxThrowFileException(int cause, LONG osError, LPCSTR fileName) {
  throw new CFileException(cause, osError, fileName);
}
void AfxThrowArchiveException(int cause, LPCSTR fileName) {
  throw new CArchiveException(cause, fileName);
}
