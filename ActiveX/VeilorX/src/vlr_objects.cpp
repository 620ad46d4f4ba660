#include "vlr_objects.h"

#include <cstring>

#include "VeilorXResources.h"
#include "ctl_format.h"

const CtlDialogIds kVlrDialogIds = {
    CTL_IDD_DELETE_FILE,    CTL_IDD_DELETE_FOLDER, CTL_IDD_DELETE_SEVERAL,  CTL_IDD_NEXTDISK,
    CTL_IDD_PROGRESS2,      CTL_IDD_PROGRESS1,     CTL_IDD_REPLACE,         CTL_IDD_PASSWORD,
    CTL_IDC_PROGRESS_EXTRA, CTL_IDC_REPLACE_ALL,   CTL_IDC_REPLACE_NEWICON, CTL_IDC_REPLACE_NEWDATA,
    CTL_IDC_REPLACE_BYTES,  CTL_IDC_REPLACE_KB,    100};

namespace {

// Strings of the two password questions.
constexpr UINT kStrHeadPassword = 216;
constexpr UINT kStrFilePassword = 217;

}  // namespace

// File-name collection.

// Find data.

CVeilorFindData::CVeilorFindData(CFwComModule& module, const CtlListEntry& entry, bool fullPath)
    : CCtlFindData(module, CCtlListing::NameOf(entry, fullPath), entry.size), m_isDirectory(entry.kind == kCtlFile ? 0 : 1), m_packedSize(entry.packedSize),
      m_ratio(static_cast<SHORT>(entry.ratio)), m_attributes(static_cast<SHORT>(entry.attributes & 0xFFFF)) {
  m_date = CtlVariantDate(entry.time);
}

// Hiding.

CVeilorStegano::CVeilorStegano(CFwComModule& module) : CFwComObjectRoot(module), CFwDispatchImpl(module.GetInstance()) {}

void* CVeilorStegano::GetInterface(REFIID iid) {
  if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IVeilorStegano) return static_cast<IVeilorStegano*>(this);
  if (iid == IID_ISupportErrorInfo) return static_cast<ISupportErrorInfo*>(this);
  return nullptr;
}

HRESULT CVeilorStegano::Report(UINT code, const std::string& carrier, const std::string& other) const {
  if (code == 0) return S_OK;
  const UINT id = vlr::StringOf(code);
  const std::string format = VlrModule().String(id);
  switch (code) {
    case vlr::kCodeCarrierTooSmall:
      return VlrModule().Fail(id, CtlFormatPrintf(format, {other, carrier, other}));
    case vlr::kCodeNoCarrier:
    case vlr::kCodeCompressedBmp:
    case vlr::kCodeFewColours:
    case vlr::kCodeNoContainer:
      return VlrModule().Fail(id, CtlFormatPrintf(format, {carrier}));
    case vlr::kCodeNothingToHide:
      return VlrModule().Fail(id, CtlFormatPrintf(format, {other}));
    default:
      return VlrModule().Fail(id);
  }
}

STDMETHODIMP CVeilorStegano::HideFile(BSTR carrier, BSTR fileToHide, BSTR password) {
  const std::string c = CtlAnsi(carrier), f = CtlAnsi(fileToHide);
  std::string p = CtlAnsi(password);
  CVlrSteganoLoader loader(VlrModule().Folder());
  UINT code = loader.LoadEngine(c.c_str());
  if (code == 0) code = loader.Hide(c.c_str(), f.c_str(), p.c_str());
  ::SecureZeroMemory(p.data(), p.size());
  return Report(code, c, f);
}

STDMETHODIMP CVeilorStegano::UnhideFile(BSTR carrier, BSTR outFile, BSTR password) {
  const std::string c = CtlAnsi(carrier), o = CtlAnsi(outFile);
  std::string p = CtlAnsi(password);
  CVlrSteganoLoader loader(VlrModule().Folder());
  UINT code = loader.LoadEngine(c.c_str());
  if (code == 0) code = loader.Unhide(c.c_str(), o.c_str(), p.c_str());
  ::SecureZeroMemory(p.data(), p.size());
  return Report(code, c, o);
}

// UI host.

CVeilorArchivUI::CVeilorArchivUI() : CCtlArchiveUI(VlrModule(), kVlrDialogIds) { m_skipCountsAsPause = false; }

CVeilorArchivUI::~CVeilorArchivUI() { ForgetPasswords(); }

void CVeilorArchivUI::ForgetPasswords() {
  ::SecureZeroMemory(m_filePassword, sizeof m_filePassword);
  ::SecureZeroMemory(m_headPassword, sizeof m_headPassword);
}

int CVeilorArchivUI::OnPassword(char* buffer, const char* entry) {
  CKmpPasswordDlg dialog(Resources(), m_ids, kStrFilePassword);
  lstrcpynA(dialog.m_name, NamePart(entry).c_str(), sizeof dialog.m_name);
  const int answer = Ask([&] { return dialog.AskPassword(QuestionOwner()); });
  if (answer != 1) return 0;
  lstrcpynA(buffer, dialog.m_password, 250);
  lstrcpynA(m_filePassword, dialog.m_password, 250);
  ::SecureZeroMemory(dialog.m_password, sizeof dialog.m_password);
  return 1;
}

int CVeilorArchivUI::OnHeadPassword(char* buffer, const char* name) {
  CKmpPasswordDlg dialog(Resources(), m_ids, kStrHeadPassword);
  lstrcpynA(dialog.m_name, NamePart(name).c_str(), sizeof dialog.m_name);
  const int answer = Ask([&] { return dialog.AskPassword(QuestionOwner()); });
  if (answer != 1) return 0;
  lstrcpynA(buffer, dialog.m_password, 250);
  lstrcpynA(m_headPassword, dialog.m_password, 250);
  ::SecureZeroMemory(dialog.m_password, sizeof dialog.m_password);
  return 1;
}
