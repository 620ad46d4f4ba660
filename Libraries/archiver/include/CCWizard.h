// Bases of the library's wizards: a wizard sheet that controls its Back, Next and Finish buttons
// (optionally with all three visible), and a wizard page with a picture pane at its top left.
#pragma once
#include "framework/framework.h"

class CCWizardSheet : public CPropertySheet {
  DECLARE_DYNAMIC(CCWizardSheet)
 public:
  CCWizardSheet(UINT captionId, CWnd* parent, UINT firstPage);
  CCWizardSheet(LPCSTR caption, CWnd* parent, UINT firstPage);
  CCWizardSheet();
  ~CCWizardSheet() override;

  BOOL OnInitDialog() override;
  // Switches the layout with Back, Next and Finish all visible on or off; FALSE when it already
  // was as asked.
  virtual BOOL ShowFinishButton(BOOL on);
  virtual BOOL IsButtonEnabled(UINT id);
  virtual void EnableButton(UINT id, BOOL enable);
  // 0 Back, 1 Next, 2 Finish, ...
  virtual void PressButton(int index);
  virtual void InitWizard();

  // Flags: 1 Back, 2 Next, 4 Finish, 8 Finish disabled.
  void SetWizardButtons(DWORD flags);
  BOOL IsFinishButtonShown() const { return m_bFinishShown; }

  int m_bFinishShown;

 protected:
  int OnCreate(LPCREATESTRUCTA create);
  DECLARE_MESSAGE_MAP()
};

// The picture pane of a page, in dialog units.
constexpr RECT kCCWizardPicturePane = {0, 0, 80, 140};

class CCWizardPage : public CPropertyPage {
  DECLARE_DYNAMIC(CCWizardPage)
 public:
  CCWizardPage(UINT templateId, UINT captionId, UINT pictureId);
  CCWizardPage(LPCSTR templateName, UINT captionId, UINT pictureId);
  CCWizardPage();
  ~CCWizardPage() override;

  virtual CWnd* GetParentSheet();
  virtual void SetBitmap(UINT id);
  virtual void DrawBitmap(CDC* dest, CDC* memory, UINT id, int left, int top, int right, int bottom);
  virtual void InitBitmap();

  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  LRESULT OnWizardBack() override;
  LRESULT OnWizardNext() override;
  BOOL OnWizardFinish() override;

  HBITMAP GetPicture() const { return m_hPicture; }
  HPALETTE GetPalette() const { return m_hPalette; }

  UINT m_nPictureId;
  HBITMAP m_hPicture;
  HPALETTE m_hPalette;

 protected:
  // The steps of SetBitmap; the picture from a compressed resource ("RT_COMPFILE") of the
  // library's resource module, or from a plain bitmap resource.
  void ReplaceBitmap(UINT id, BOOL compressed);
  // The pane rectangle in pixels of the page.
  CRect PaneRect() const;
  void RedrawPane();
  // Context help of a page group: F1 on a control, right-click with the one-item menu.
  BOOL ShowHelpFor(HELPINFO* info);
  void ShowHelpMenuFor(CWnd* window);

  void DrawPane(CDC* dc);
  void OnPaint();
  LRESULT OnPrintClient(WPARAM wParam, LPARAM);
  LRESULT OnQueryNewPalette(WPARAM, LPARAM);
  LRESULT OnPaletteChanged(WPARAM changedBy, LPARAM);
  DECLARE_MESSAGE_MAP()
};

// A plain bitmap resource of the framework's current module as a screen bitmap, with the palette
// made for it; null when there is no such resource.
HBITMAP WizLoadBitmapAndPalette(UINT id, HPALETTE* palette);
