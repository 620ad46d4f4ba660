// settings-converter: carries the file manager's settings from the previous major version's
// profile over to this version's, after asking once. No window of its own, no arguments.
#include <windows.h>

#include "converter_ids.h"
#include "converter_settings.h"
#include "framework/framework.h"
#include "smartset.h"

namespace {

class CConverterApp : public CWinApp {
 public:
  BOOL InitInstance() override {
    if (AfxMessageBox(IDS_CONVERT_QUESTION, MB_OKCANCEL | MB_ICONINFORMATION) != IDOK) return FALSE;
    SetRegistryKey("Tarvoni");
    m_pszProfileName = "Duvanta\\7.0";
    ConverterSettings& s = g_converterSettings;
    s.LoadCommon();
    s.LoadView();
    s.LoadPrograms();
    s.LoadNCMode();
    s.LoadFolderMenu();
    g_smartSetSettings.Load();

    m_pszProfileName = "Duvanta\\8.0";
    s.SaveCommon();
    s.SaveView();
    s.SavePrograms();
    s.SaveNCMode();
    s.SaveFolderMenu();
    g_smartSetSettings.Save();
    AfxMessageBox(IDS_CONVERT_DONE, MB_ICONINFORMATION);
    return FALSE;
  }
};

CConverterApp theApp;

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show) {
  return AfxWinMain(instance, previous, commandLine, show);
}
