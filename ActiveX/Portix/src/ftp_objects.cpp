#include "ftp_objects.h"

// Site information.

CFtpSiteInfo::CFtpSiteInfo(CFwComModule& module) : CFwComObjectRoot(module), CFwDispatchImpl(module.GetInstance()) {}

CFtpSiteInfo::~CFtpSiteInfo() {
  for (BSTR* field : {&m_host, &m_user, &m_password, &m_account, &m_initString, &m_firewallHost, &m_firewallUser,
                      &m_firewallPassword}) {
    if (*field) ::SecureZeroMemory(*field, ::SysStringByteLen(*field));
    ::SysFreeString(*field);
  }
}

void* CFtpSiteInfo::GetInterface(REFIID iid) {
  if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IFtpSiteInfo2) return static_cast<IFtpSiteInfo2*>(this);
  return nullptr;
}

HRESULT CFtpSiteInfo::Text(BSTR* out, BSTR value) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!value) return S_OK;
  *out = ::SysAllocStringLen(value, ::SysStringLen(value));
  return *out ? S_OK : E_OUTOFMEMORY;
}

HRESULT CFtpSiteInfo::Store(BSTR& field, BSTR value) {
  BSTR copy = nullptr;
  if (value) {
    copy = ::SysAllocStringLen(value, ::SysStringLen(value));
    if (!copy) return E_OUTOFMEMORY;
  }
  if (field) ::SecureZeroMemory(field, ::SysStringByteLen(field));
  ::SysFreeString(field);
  field = copy;
  return S_OK;
}

FtpSite CFtpSiteInfo::Site() const {
  FtpSite site;
  site.host = CtlAnsi(m_host);
  site.user = CtlAnsi(m_user);
  site.password = CtlAnsi(m_password);
  site.account = CtlAnsi(m_account);
  site.port = static_cast<unsigned short>(m_port);
  site.passive = m_passive != 0;
  site.firewall = static_cast<int>(m_firewall);
  site.firewallHost = CtlAnsi(m_firewallHost);
  site.firewallUser = CtlAnsi(m_firewallUser);
  site.firewallPassword = CtlAnsi(m_firewallPassword);
  site.firewallPort = static_cast<unsigned short>(m_firewallPort);
  return site;
}

// File names.

// Find data.

CFtpFindData::CFtpFindData(CFwComModule& module, const FtpListEntry& entry)
    : CCtlFindData(module, entry.data.cFileName, static_cast<LONG>(entry.data.nFileSizeLow)),
      m_link(entry.link),
      m_attributes(entry.data.dwFileAttributes) {
  // Through a DOS date and time, as the listing's times are shown everywhere else.
  WORD dosDate = 0, dosTime = 0;
  if (::FileTimeToDosDateTime(&entry.data.ftLastWriteTime, &dosDate, &dosTime))
    ::DosDateTimeToVariantTime(dosDate, dosTime, &m_date);
}

CFtpFindDataCollection* FillFindDataCollection(CFwComModule& module, const CFtpProtocol& protocol) {
  auto* collection = CtlNew<CFtpFindDataCollection>(module);
  if (!collection) return nullptr;
  const int count = protocol.GetListingCount();
  for (int k = 0; k < count; ++k) {
    FtpListEntry entry;
    if (protocol.GetListingEntry(k, entry) != 0) continue;
    auto* data = CtlNew<CFtpFindData>(module, entry);
    if (data) collection->Append(static_cast<IFtpFindData2*>(data));
  }
  return collection;
}
