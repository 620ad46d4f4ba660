// Edit controls that restrict what the user types: bits (CKvxBinaryEdit), hexadecimal digits
// shown in upper case (CKvxHexEdit), and a decimal number within a range written through a
// format (CKvxNumEdit), optionally paired with an up-down control. The validation functions
// insist on whole bytes, words or double words.
#pragma once
#include "framework/framework.h"

class CKvxBinaryEdit : public CEdit {
  DECLARE_MESSAGE_MAP_DATA(CKvxBinaryEdit)
 public:
  CKvxBinaryEdit();
  ~CKvxBinaryEdit() override;
  // Backspace, "0" and "1" reach the edit; every other character is dropped.
  void OnChar(UINT ch, UINT repeat, UINT flags);
  // While saving: a text whose length is no multiple of 8 fails with a warning.
  static void DDV_BinaryBytes(CDataExchange* dx, CString text);
};

class CKvxHexEdit : public CEdit {
  DECLARE_MESSAGE_MAP_DATA(CKvxHexEdit)
 public:
  CKvxHexEdit();
  ~CKvxHexEdit() override;
  void PreSubclassWindow() override;
  BOOL PreCreateWindow(CREATESTRUCTA& cs) override;
  // Upper-cased; "0" to "9", "A" to "F" and backspace reach the edit.
  void OnChar(UINT ch, UINT repeat, UINT flags);
  // While saving: whole bytes (2 characters), words (4) or double words (8).
  static void DDV_HexBytes(CDataExchange* dx, CString text);
  static void DDV_HexWords(CDataExchange* dx, CString text);
  static void DDV_HexDWords(CDataExchange* dx, CString text);
};

class CKvxNumEdit : public CEdit {
  DECLARE_MESSAGE_MAP_DATA(CKvxNumEdit)
 public:
  // format: a printf format of one integer ("%d", "%03d").
  CKvxNumEdit(int minimum, int maximum, LPCSTR format, int lengthBound);
  ~CKvxNumEdit() override;
  // The dialog's control of the id becomes the up-down control with this edit as its buddy
  // and the range of this edit.
  void AttachUpDown(HWND dialog, int id);
  void SetUpDownPos(int position);
  LRESULT GetUpDownPos();

  // Every text set is the format applied to its decimal value.
  LRESULT OnSetText(WPARAM wParam, LPARAM lParam);
  // Losing the focus brings the value into the range.
  void OnKillFocus(CWnd* newFocus);

  HWND m_hUpDown;
  int m_nMin;
  int m_nMax;
  int m_nLengthBound;
  CString m_strFormat;
  CString m_strLast;  // the last formatted text
};
