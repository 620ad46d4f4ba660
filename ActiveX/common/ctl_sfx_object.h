// The self-extractor settings object of a control: the COM identity of its interface and the
// get/put pairs both controls' interfaces have, over one CtlSfxSettings. Enums names the
// interface's enumeration types (Type, System, Language, HintBtn); each control adds its
// volume-size properties.
#pragma once
#include "ctl_module.h"
#include "ctl_sfx.h"

template <class Interface, const IID* piid, class Enums>
class CCtlArchivSfx : public CFwComObjectRoot, public CFwDispatchImpl<Interface, piid> {
 public:
  explicit CCtlArchivSfx(CFwComModule& module)
      : CFwComObjectRoot(module), CFwDispatchImpl<Interface, piid>(module.GetInstance()) {}
  void* GetInterface(REFIID iid) override {
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == *piid) return static_cast<Interface*>(this);
    return nullptr;
  }
  FW_COM_UNKNOWN()
  void Reset() { settings = CtlSfxSettings(); }

  STDMETHODIMP get_Type(typename Enums::Type* v) override { return CtlGet(v, settings.type); }
  STDMETHODIMP put_Type(typename Enums::Type v) override { return CtlSet(settings.type, v); }
  STDMETHODIMP get_System(typename Enums::System* v) override { return CtlGet(v, settings.system); }
  STDMETHODIMP put_System(typename Enums::System v) override { return CtlSet(settings.system, v); }
  STDMETHODIMP get_Language(typename Enums::Language* v) override { return CtlGet(v, settings.language); }
  STDMETHODIMP put_Language(typename Enums::Language v) override { return CtlSet(settings.language, v); }
  STDMETHODIMP get_HintTitle(BSTR* v) override { return CtlPutBstr(v, settings.hintTitle); }
  STDMETHODIMP put_HintTitle(BSTR v) override { return CtlSetText(settings.hintTitle, v); }
  STDMETHODIMP get_HintMsg(BSTR* v) override { return CtlPutBstr(v, settings.hintMsg); }
  STDMETHODIMP put_HintMsg(BSTR v) override { return CtlSetText(settings.hintMsg, v); }
  STDMETHODIMP get_HintBtn(typename Enums::HintBtn* v) override { return CtlGet(v, settings.hintBtn); }
  STDMETHODIMP put_HintBtn(typename Enums::HintBtn v) override { return CtlSet(settings.hintBtn, v); }
  STDMETHODIMP get_InfoAboutMsg(BSTR* v) override { return CtlPutBstr(v, settings.infoAboutMsg); }
  STDMETHODIMP put_InfoAboutMsg(BSTR v) override { return CtlSetText(settings.infoAboutMsg, v); }
  STDMETHODIMP get_OverwriteWithoutPrompt(LONG* v) override { return CtlGet(v, settings.overwriteWithoutPrompt); }
  STDMETHODIMP put_OverwriteWithoutPrompt(LONG v) override { return CtlSet(settings.overwriteWithoutPrompt, v); }
  STDMETHODIMP get_AutoExtract(LONG* v) override { return CtlGet(v, settings.autoExtract); }
  STDMETHODIMP put_AutoExtract(LONG v) override { return CtlSet(settings.autoExtract, v); }
  STDMETHODIMP get_Folder(BSTR* v) override { return CtlPutBstr(v, settings.folder); }
  STDMETHODIMP put_Folder(BSTR v) override { return CtlSetText(settings.folder, v); }
  STDMETHODIMP get_Command(BSTR* v) override { return CtlPutBstr(v, settings.command); }
  STDMETHODIMP put_Command(BSTR v) override { return CtlSetText(settings.command, v); }
  STDMETHODIMP get_InstallMsg(BSTR* v) override { return CtlPutBstr(v, settings.installMsg); }
  STDMETHODIMP put_InstallMsg(BSTR v) override { return CtlSetText(settings.installMsg, v); }
  STDMETHODIMP get_InstallCmd(BSTR* v) override { return CtlPutBstr(v, settings.installCmd); }
  STDMETHODIMP put_InstallCmd(BSTR v) override { return CtlSetText(settings.installCmd, v); }
  STDMETHODIMP get_InstallWaitFor(BSTR* v) override { return CtlPutBstr(v, settings.installWaitFor); }
  STDMETHODIMP put_InstallWaitFor(BSTR v) override { return CtlSetText(settings.installWaitFor, v); }

  CtlSfxSettings settings;
};
