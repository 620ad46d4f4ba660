// Binding the class library by ordinal.
#include "kvx_binding.h"

#include <cstdio>

namespace {

template <class F>
bool BindOne(HMODULE module, unsigned ordinal, F& out, CString& missing) {
  FARPROC p = ::GetProcAddress(module, MAKEINTRESOURCEA(ordinal));
  if (!p) {
    char n[16];
    std::snprintf(n, sizeof n, " %u", ordinal);
    missing += n;
    return false;
  }
  out = reinterpret_cast<F>(reinterpret_cast<void*>(p));
  return true;
}

}  // namespace

bool KvxBinding::Load(LPCSTR folder, CString& missing) {
  CString path(folder);
  if (!path.IsEmpty() && path[path.GetLength() - 1] != '\\') path += '\\';
  path += "Kvx30.dll";
  module = ::LoadLibraryA(path);
  if (!module) {
    missing = "Kvx30.dll";
    return false;
  }
  missing.Empty();
  bool ok = true;
  ok &= BindOne(module, 1200, versionInfoConstruct, missing);
  ok &= BindOne(module, 1201, versionInfoDestroy, missing);
  ok &= BindOne(module, 1202, versionInfoLoad, missing);
  ok &= BindOne(module, 1203, versionInfoGetString, missing);
  ok &= BindOne(module, 1204, versionInfoGetLanguage, missing);
  ok &= BindOne(module, 1205, versionInfoGetCodePage, missing);
  ok &= BindOne(module, 706, pathConstruct, missing);
  ok &= BindOne(module, 707, pathDestroy, missing);
  ok &= BindOne(module, 714, pathAppend, missing);
  ok &= BindOne(module, 734, pathLoadModuleFolder, missing);
  ok &= BindOne(module, 216, fileTypeName, missing);
  ok &= BindOne(module, 215, folderTypeName, missing);
  ok &= BindOne(module, 10, sysInfo, missing);
  ok &= BindOne(module, 2250, fileDialogConstruct, missing);
  ok &= BindOne(module, 2251, fileDialogDestroy, missing);
  ok &= BindOne(module, 2450, docManagerConstruct, missing);
  ok &= BindOne(module, 2451, docManagerDestroy, missing);
  ok &= BindOne(module, 2457, docManagerPromptFileName, missing);
  ok &= BindOne(module, 2050, browseEditConstruct, missing);
  ok &= BindOne(module, 2051, browseEditDestroy, missing);
  ok &= BindOne(module, 2067, browseEditSetOpenFileMode, missing);
  ok &= BindOne(module, 2800, historyComboConstruct, missing);
  ok &= BindOne(module, 2801, historyComboDestroy, missing);
  ok &= BindOne(module, 2819, historyComboSetFolderMode, missing);
  ok &= BindOne(module, 2822, historyComboSetHistoryKey, missing);
  ok &= BindOne(module, 2350, editListConstruct, missing);
  ok &= BindOne(module, 2351, editListDestroy, missing);
  ok &= BindOne(module, 2317, editListCreateButtons, missing);
  ok &= BindOne(module, 2359, editListInsertItem, missing);
  ok &= BindOne(module, 1300, printJobConstruct, missing);
  ok &= BindOne(module, 1301, printJobDestroy, missing);
  ok &= BindOne(module, 1303, printJobPrint, missing);
  ok &= BindOne(module, 1304, printJobDoPreparePrinting, missing);
  ok &= BindOne(module, 1861, starFieldCreateObject, missing);
  ok &= BindOne(module, 1860, starFieldAddLine, missing);
  ok &= BindOne(module, 2600, hexEditConstruct, missing);
  ok &= BindOne(module, 2601, hexEditDestroy, missing);
  ok &= BindOne(module, 2620, hexEditValidateBytes, missing);
  ok &= BindOne(module, 2650, binaryEditConstruct, missing);
  ok &= BindOne(module, 2651, binaryEditDestroy, missing);
  ok &= BindOne(module, 2658, binaryEditValidateBytes, missing);
  ok &= BindOne(module, 1500, numEditConstruct, missing);
  ok &= BindOne(module, 1501, numEditDestroy, missing);
  ok &= BindOne(module, 1507, numEditAttachUpDown, missing);
  ok &= BindOne(module, 355, subclassHookWindow, missing);
  ok &= BindOne(module, 2850, trayConstruct, missing);
  ok &= BindOne(module, 2851, trayDestroy, missing);
  ok &= BindOne(module, 2854, trayMinimize, missing);
  ok &= BindOne(module, 2856, trayShowIcon, missing);
  ok &= BindOne(module, 118, showSplash, missing);
  ok &= BindOne(module, 2700, scrollTipConstruct, missing);
  ok &= BindOne(module, 2701, scrollTipDestroy, missing);
  ok &= BindOne(module, 2707, scrollTipCreate, missing);
  ok &= BindOne(module, 2710, scrollTipShowPage, missing);
  ok &= BindOne(module, 2711, scrollTipHide, missing);
  ok &= BindOne(module, 2200, aboutConstruct, missing);
  ok &= BindOne(module, 2201, aboutDestroy, missing);
  ok &= BindOne(module, 2209, aboutAddModule, missing);
  ok &= BindOne(module, 5100, kmp3Construct, missing);
  ok &= BindOne(module, 5101, kmp3Destroy, missing);
  ok &= BindOne(module, 5103, kmp3CreateControl, missing);
  ok &= BindOne(module, 5105, kmp3OpenArchiv, missing);
  ok &= BindOne(module, 5125, kmp3CompressByWizard, missing);
  ok &= BindOne(module, 5128, kmp3CreateSfxByWizard, missing);
  ok &= BindOne(module, 5129, kmp3ShowBackupWizard, missing);
  ok &= BindOne(module, 5130, kmp3RunBackupSet, missing);
  ok &= BindOne(module, 5126, kmp3CompressByDialog, missing);
  ok &= BindOne(module, 5119, kmp3ExtractWithDialog, missing);
  ok &= BindOne(module, 5124, kmp3ExtractArchives, missing);
  ok &= BindOne(module, 5131, kmp3SplitFile, missing);
  ok &= BindOne(module, 4101, vlrConstruct, missing);
  ok &= BindOne(module, 4102, vlrDestroy, missing);
  ok &= BindOne(module, 4104, vlrCreateControl, missing);
  ok &= BindOne(module, 4106, vlrSetArchive, missing);
  ok &= BindOne(module, 4108, vlrEncrypt, missing);
  ok &= BindOne(module, 4109, vlrEncryptWizard, missing);
  ok &= BindOne(module, 4110, vlrEncryptDialog, missing);
  ok &= BindOne(module, 4112, vlrDecryptDialog, missing);
  ok &= BindOne(module, 4050, vlrSettingsDialog, missing);
  ok &= BindOne(module, 6240, ftpSiteConstruct, missing);
  ok &= BindOne(module, 6243, ftpSiteDestroy, missing);
  ok &= BindOne(module, 6050, ftpConnectDialog, missing);
  ok &= BindOne(module, 6051, ftpSettingsDialog, missing);
  ok &= BindOne(module, 6053, ftpPropertiesDialog, missing);
  ok &= BindOne(module, 6100, ptxConstruct, missing);
  ok &= BindOne(module, 6101, ptxDestroy, missing);
  ok &= BindOne(module, 6107, ptxCreateControl, missing);
  ok &= BindOne(module, 6108, ptxClose, missing);
  ok &= BindOne(module, 6109, ptxConnect, missing);
  ok &= BindOne(module, 6112, ptxIsConnected, missing);
  ok &= BindOne(module, 6114, ptxList, missing);
  ok &= BindOne(module, 6122, ptxSetWorkingDirectory, missing);
  ok &= BindOne(module, 6123, ptxGetWorkingDirectory, missing);
  ok &= BindOne(module, 5050, showArchivSettings, missing);
  ok &= BindOne(module, 5053, showArchivProperties, missing);
  ok &= BindOne(module, 3400, fileOperation, missing);
  ok &= BindOne(module, 3405, fileOpCopyMove, missing);
  ok &= BindOne(module, 3406, fileOpDelete, missing);
  ok &= BindOne(module, 3416, fileOpGetChangedFolder, missing);
  ok &= BindOne(module, 121, messageBox, missing);
  ok &= BindOne(module, 122, contextHelp, missing);
  ok &= BindOne(module, 1150, messageDialogConstruct, missing);
  ok &= BindOne(module, 1151, messageDialogDestroy, missing);
  ok &= BindOne(module, 1152, messageDialogDoModal, missing);
  ok &= BindOne(module, 1153, messageDialogAddButton, missing);
  ok &= BindOne(module, 1156, messageDialogSetText, missing);
  ok &= BindOne(module, 1164, messageDialogSetIcon, missing);
  ok &= BindOne(module, 303, coolInstance, missing);
  ok &= BindOne(module, 306, coolInstallHook, missing);
  ok &= BindOne(module, 307, coolRemoveHook, missing);
  ok &= BindOne(module, 313, coolEnable, missing);
  ok &= BindOne(module, 650, menuManagerConstruct, missing);
  ok &= BindOne(module, 651, menuManagerDestroy, missing);
  ok &= BindOne(module, 653, menuManagerSetImageList, missing);
  ok &= BindOne(module, 654, menuManagerSetItem, missing);
  ok &= BindOne(module, 1250, popupConstruct, missing);
  ok &= BindOne(module, 1251, popupDestroy, missing);
  ok &= BindOne(module, 1254, popupLoad, missing);
  ok &= BindOne(module, 1550, statusBarConstruct, missing);
  ok &= BindOne(module, 1551, statusBarDestroy, missing);
  ok &= BindOne(module, 1557, statusBarSetProgress, missing);
  ok &= BindOne(module, 1558, statusBarStartMarquee, missing);
  ok &= BindOne(module, 1559, statusBarStopMarquee, missing);
  ok &= BindOne(module, 1900, historyConstruct, missing);
  ok &= BindOne(module, 1901, historyDestroy, missing);
  ok &= BindOne(module, 1909, historySetFont, missing);
  ok &= BindOne(module, 1910, historySetMaxLines, missing);
  ok &= BindOne(module, 1911, historySetLineTextColor, missing);
  ok &= BindOne(module, 1920, historyAddLine, missing);
  ok &= BindOne(module, 1921, historyAddTimedLine, missing);
  ok &= BindOne(module, 1800, showFileProperties, missing);
  ok &= BindOne(module, 1350, quickViewConstruct, missing);
  ok &= BindOne(module, 1351, quickViewDestroy, missing);
  ok &= BindOne(module, 1353, quickViewCreate, missing);
  ok &= BindOne(module, 1357, quickViewShowPath, missing);
  return ok;
}

void KvxBinding::Unload() {
  if (module) ::FreeLibrary(module);
  module = nullptr;
}

const std::vector<unsigned>& KvxExportedOrdinals() {
  static const std::vector<unsigned> ordinals = [] {
    std::vector<unsigned> v = {10, 11, 13, 121, 122, 123, 124, 125};
    auto add = [&](unsigned first, unsigned last) {
      for (unsigned i = first; i <= last; ++i) v.push_back(i);
    };
    add(100, 103);
    add(105, 118);
    add(201, 206);
    add(210, 220);
    add(300, 314);
    add(350, 355);
    add(401, 418);
    add(650, 659);
    add(700, 735);
    add(1000, 1004);
    add(1050, 1058);
    add(1100, 1104);
    add(1150, 1164);
    add(1200, 1205);
    add(1250, 1254);
    add(1300, 1309);
    add(1350, 1365);
    add(1400, 1418);
    add(1450, 1462);
    add(1500, 1509);
    add(1550, 1559);
    add(1600, 1603);
    add(1650, 1658);
    add(1700, 1703);
    add(1750, 1761);
    v.push_back(1800);
    add(1850, 1864);
    add(1900, 1923);
    add(2050, 2078);
    add(2200, 2209);
    add(2250, 2263);
    add(2300, 2333);
    add(2350, 2374);
    add(2400, 2436);
    add(2450, 2457);
    add(2600, 2609);
    add(2620, 2622);
    add(2650, 2658);
    add(2700, 2711);
    add(2750, 2760);
    add(2800, 2832);
    add(2850, 2856);
    add(3400, 3421);
    add(3450, 3456);
    add(3500, 3511);
    v.push_back(6000);
    add(6050, 6054);
    add(6100, 6103);
    add(6106, 6134);
    add(6200, 6207);
    add(6220, 6227);
    add(6240, 6245);
    return v;
  }();
  return ordinals;
}
