// The receivers of the FTP control's events: a dispatch-only sink whose handlers do nothing,
// and the client's sink that forwards them to its CPortixClient.
#pragma once
#include "PortixClient.h"

class CPortixEventSink : public IDispatch {
 public:
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;
  STDMETHODIMP GetTypeInfoCount(UINT* count) override;
  STDMETHODIMP GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override;
  STDMETHODIMP GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale, DISPID* ids) override;
  STDMETHODIMP Invoke(DISPID id, REFIID iid, LCID locale, WORD flags, DISPPARAMS* params, VARIANT* result,
                      EXCEPINFO* exception, UINT* badArgument) override;
  virtual ~CPortixEventSink() = default;

  virtual HRESULT LogEvent(const char* text);
  virtual HRESULT LogEventPasv(const char* text);
  virtual HRESULT ReplyEvent(FTP_COMMAND command, long code, const char* text);
  virtual HRESULT ReplyEventPasv(FTP_COMMAND command, long code, const char* text);
  virtual HRESULT ConnectionRejected(long attempt, long* retry);
  virtual HRESULT WorkingDirChanged();

 private:
  LONG m_refs = 0;
};

class CPortixClientSink : public CPortixEventSink {
 public:
  explicit CPortixClientSink(CPortixClient* client) : m_client(client) {}
  HRESULT LogEvent(const char* text) override;
  HRESULT LogEventPasv(const char* text) override;
  HRESULT ReplyEvent(FTP_COMMAND command, long code, const char* text) override;
  HRESULT ReplyEventPasv(FTP_COMMAND command, long code, const char* text) override;
  HRESULT ConnectionRejected(long attempt, long* retry) override;
  HRESULT WorkingDirChanged() override;

 private:
  CPortixClient* m_client;  // not owned
};
