// The FTP control's automation objects besides the control: the two site objects, the
// file-name collection of the transfers, and the find data of a listing with its collection.
#pragma once
#include <string>

#include "ctl_collections.h"
#include "ftp_protocol.h"

#include "Portix20.h"

// The module of the control.
CCtlModule& PtxModule();

class CFtpSiteInfo : public CFwComObjectRoot, public CFwDispatchImpl<IFtpSiteInfo2, &IID_IFtpSiteInfo2> {
 public:
  explicit CFtpSiteInfo(CFwComModule& module);
  ~CFtpSiteInfo() override;
  void* GetInterface(REFIID iid) override;
  FW_COM_UNKNOWN()

#define PTX_TEXT_PROPERTY(name, field)                                       \
  STDMETHODIMP get_##name(BSTR* v) override { return Text(v, field); }     \
  STDMETHODIMP put_##name(BSTR v) override { return Store(field, v); }
#define PTX_NUMBER_PROPERTY(name, type, field) \
  STDMETHODIMP get_##name(type* v) override {  \
    if (!v) return E_POINTER;                  \
    *v = static_cast<type>(field);             \
    return S_OK;                               \
  }                                            \
  STDMETHODIMP put_##name(type v) override {   \
    field = v;                                 \
    return S_OK;                               \
  }
  PTX_TEXT_PROPERTY(Host, m_host)
  PTX_TEXT_PROPERTY(UserID, m_user)
  PTX_TEXT_PROPERTY(Password, m_password)
  PTX_TEXT_PROPERTY(Account, m_account)
  PTX_NUMBER_PROPERTY(Port, SHORT, m_port)
  PTX_NUMBER_PROPERTY(PassiveMode, LONG, m_passive)
  PTX_TEXT_PROPERTY(InitString, m_initString)
  PTX_NUMBER_PROPERTY(Firewall, FTP_FIREWALL, m_firewall)
  PTX_TEXT_PROPERTY(FirewallHost, m_firewallHost)
  PTX_TEXT_PROPERTY(FirewallUserID, m_firewallUser)
  PTX_TEXT_PROPERTY(FirewallPassword, m_firewallPassword)
  PTX_NUMBER_PROPERTY(FirewallPort, SHORT, m_firewallPort)
  PTX_NUMBER_PROPERTY(Retries, SHORT, m_retries)
  PTX_NUMBER_PROPERTY(Pause, SHORT, m_pause)
#undef PTX_TEXT_PROPERTY
#undef PTX_NUMBER_PROPERTY

  // The connection data for a login (ANSI in the system code page).
  FtpSite Site() const;
  short Retries() const { return m_retries; }
  short Pause() const { return m_pause; }

 private:
  static HRESULT Text(BSTR* out, BSTR value);
  static HRESULT Store(BSTR& field, BSTR value);
  BSTR m_host = nullptr, m_user = nullptr, m_password = nullptr, m_account = nullptr, m_initString = nullptr;
  BSTR m_firewallHost = nullptr, m_firewallUser = nullptr, m_firewallPassword = nullptr;
  SHORT m_port = 21, m_firewallPort = 0, m_retries = 1, m_pause = 0;
  LONG m_passive = 0;
  FTP_FIREWALL m_firewall = ftpFirewall_None;
};

using CFtpFileNameCollection = CCtlFileNameCollection<IFtpFileNameCollection2, &IID_IFtpFileNameCollection2>;

class CFtpFindData : public CCtlFindData<IFtpFindData2, &IID_IFtpFindData2> {
 public:
  CFtpFindData(CFwComModule& module, const FtpListEntry& entry);

  STDMETHODIMP get_LinkName(BSTR* v) override { return CtlPutBstr(v, m_link); }
  STDMETHODIMP put_LinkName(BSTR v) override {
    m_link = CtlAnsi(v);
    return S_OK;
  }
  STDMETHODIMP get_IsDirectory(LONG* v) override { return CtlGet(v, m_attributes & 0x10); }
  STDMETHODIMP put_IsDirectory(LONG v) override {
    m_attributes = v ? (m_attributes | 0x10) : (m_attributes & ~0x10);
    return S_OK;
  }
  STDMETHODIMP get_IsLink(LONG* v) override { return CtlGet(v, m_attributes & ftpattr::FILE_ATTRIBUTE_FTP_LINK); }
  STDMETHODIMP put_IsLink(LONG v) override {
    m_attributes = v ? (m_attributes | ftpattr::FILE_ATTRIBUTE_FTP_LINK) : (m_attributes & ~ftpattr::FILE_ATTRIBUTE_FTP_LINK);
    return S_OK;
  }
  STDMETHODIMP get_Attributes(LONG* v) override { return CtlGet(v, m_attributes); }
  STDMETHODIMP put_Attributes(LONG v) override { return CtlSet(m_attributes, v); }

 private:
  std::string m_link;
  DWORD m_attributes = 0;
};

using CFtpFindDataCollection = CCtlFindDataCollection<IFtpFindDataCollection2, &IID_IFtpFindDataCollection2>;

// A collection of the protocol's listing, one find-data object per entry; null when out of
// memory.
CFtpFindDataCollection* FillFindDataCollection(CFwComModule& module, const CFtpProtocol& protocol);
