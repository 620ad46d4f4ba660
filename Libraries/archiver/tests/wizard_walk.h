// Walking a wizard sheet as a person would: the buttons pressed once they are enabled, the pages
// shown on the way recorded by their template ids.
#pragma once
#include <windows.h>

#include <memory>
#include <vector>

#include "CCWizard.h"
#include "ui_harness.h"

namespace wizwalk {

inline int ActiveTemplate(CPropertySheet& sheet) {
  CPropertyPage* page = sheet.GetActivePage();
  if (!page) return 0;
  return static_cast<int>(reinterpret_cast<UINT_PTR>(page->m_psp.pszTemplate));
}

struct ButtonState {
  bool back, next, finish;
};

// What the sheet offers: a button counts when it is visible and enabled.
inline ButtonState Offered(HWND sheet) {
  auto on = [&](int id) {
    HWND b = ::GetDlgItem(sheet, id);
    return b && ::IsWindowVisible(b) && ::IsWindowEnabled(b);
  };
  return {on(ID_WIZBACK), on(ID_WIZNEXT), on(ID_WIZFINISH)};
}

// Presses Back, Next or Finish once it is offered; for Back and Next then waits for the next page
// and records it.
inline void Press(zkui::Robot& r, CPropertySheet& sheet, int button, std::vector<int>* seen = nullptr) {
  auto before = std::make_shared<int>(0);
  r.Then([&sheet, before, button](HWND w) {
    HWND b = ::GetDlgItem(w, button);
    if (!b || !::IsWindowVisible(b) || !::IsWindowEnabled(b)) return false;
    *before = ActiveTemplate(sheet);
    ::PostMessageA(b, BM_CLICK, 0, 0);
    return true;
  });
  if (button == ID_WIZFINISH || !seen) return;
  r.Then([&sheet, before, seen](HWND) {
    const int now = ActiveTemplate(sheet);
    if (now == *before) return false;
    seen->push_back(now);
    return true;
  });
}

// Waits until the page is shown.
inline void WaitPage(zkui::Robot& r, CPropertySheet& sheet, int templateId) {
  r.Then([&sheet, templateId](HWND) { return ActiveTemplate(sheet) == templateId; });
}

}  // namespace wizwalk
