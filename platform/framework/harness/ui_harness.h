// The window test harness: drives modal dialogs, property sheets and message boxes from a
// timer as a person would, records the message boxes it meets, and renders windows into
// memory bitmaps whose pixels a test can probe.
#pragma once
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace zkui {

// A message box seen by the robot: its title, text and the ids of its buttons.
struct MessageBoxSeen {
  std::string caption;
  std::string text;
  std::vector<int> buttons;
};

// The window a step acts on: the thread's active modal window (dialog or sheet).
using Step = std::function<bool(HWND window)>;

// Runs steps on the thread's modal windows from a timer. Message boxes are answered with the
// button given by AnswerBoxes (IDOK by default) and recorded. A step answers false to be
// tried again at the next tick (a window not there yet); after the time limit the robot
// closes whatever is open and records the failure, so that a test never hangs.
class Robot {
 public:
  explicit Robot(DWORD timeLimitMs = 10000);
  ~Robot();
  Robot(const Robot&) = delete;
  Robot& operator=(const Robot&) = delete;

  Robot& Then(Step step);
  // The same step expressed as actions on the active window.
  Robot& Type(int id, const std::string& text);  // focus, select all, WM_CHAR per character
  Robot& Click(int id);                          // BM_CLICK on a button
  Robot& Check(int id, bool checked);            // a check box or radio button clicked until so
  Robot& Pick(int id, int index);                // a list or combo box item, with its notification
  Robot& Key(UINT virtualKey);                   // a key pressed on the focused control
  Robot& Wait(DWORD ms);
  // Waits until the active window's title is the text (a page or a sheet that changed).
  Robot& WaitTitle(const std::string& title);
  // Waits until the active window is a dialog holding a control with this id.
  Robot& WaitFor(int id);
  Robot& AnswerBoxes(int button);
  // Message boxes are recorded but left to the steps (to press keys in them).
  Robot& StepsOnBoxes();

  // Starts the timer; the steps run once a modal loop dispatches it.
  void Start();
  bool Done() const { return next_ >= steps_.size(); }
  bool TimedOut() const { return timedOut_; }
  const std::vector<MessageBoxSeen>& Boxes() const { return boxes_; }
  // The text of the step that failed or timed out, for the test's message.
  std::string Report() const;

  // The thread's active modal window; when the thread has none enabled (its modal window
  // waits for a worker's question), the topmost enabled one of another thread of the process.
  static HWND ActiveWindow();
  // The system's message box, or one of the class library's (its text in a control of id
  // 101, its icon in one of id 0xFFFF): a dialog with nothing to type or pick in.
  static bool IsMessageBox(HWND window);
  static std::string Text(HWND window);
  static std::string ItemText(HWND dialog, int id);
  // The visible control with the id anywhere below the window.
  static HWND Find(HWND window, int id);
  // The icons shown by the icon statics anywhere below the window, in the controls' order (a
  // static whose icon did not load gives nullptr).
  static std::vector<HICON> Icons(HWND window);

 private:
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD);
  void OnTick();
  void Abort();

  std::vector<std::pair<std::string, Step>> steps_;
  std::size_t next_ = 0;
  std::vector<MessageBoxSeen> boxes_;
  std::vector<HWND> seenBoxes_;
  int answer_ = IDOK;
  bool boxSteps_ = false;
  DWORD limit_;
  DWORD start_ = 0;
  DWORD waitUntil_ = 0;
  UINT_PTR timer_ = 0;
  bool timedOut_ = false;
  bool busy_ = false;
};

// A window's picture in a 32-bit top-down memory bitmap (WM_PRINT / PrintWindow).
class Picture {
 public:
  // The client area with the children drawn in (WM_PRINT to each), or the whole window
  // through PrintWindow.
  static Picture OfClient(HWND window);
  static Picture OfWindow(HWND window);
  // A picture drawn by a function into a memory DC of the size.
  static Picture Draw(int width, int height, const std::function<void(HDC)>& paint);

  int Width() const { return width_; }
  int Height() const { return height_; }
  // The colour at a point as a COLORREF (0x00BBGGRR); 0xFFFFFFFF outside.
  COLORREF Pixel(int x, int y) const;
  // Number of pixels of a colour in a rectangle.
  int Count(COLORREF color, RECT area) const;
  // Writes a 24-bit BMP file (for a person to look at).
  bool SaveBmp(const std::string& path) const;

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<DWORD> pixels_;  // 0x00RRGGBB, top row first
};

// Runs messages for the time (a window's own timers and posted work).
void PumpFor(DWORD ms);
// Runs messages until the robot is through (or 30 s are over), then the extra time longer for
// anything that should not come; without a robot for the extra time only.
void PumpUntilDone(const Robot* robot, DWORD extraMs = 300);

// Whether the control with the id below the window is enabled; whether its button is checked.
bool Enabled(HWND window, int id);
bool Checked(HWND window, int id);

// The visible popup menu that this thread tracks (null when none): another program's menu on the
// same desktop is never taken for it.
HWND OwnPopupMenu();

// The texts of a combo box's entries, in order (none for no window).
std::vector<std::string> ComboItems(HWND combo);

// The name field of the system's file dialog below the window: the edit inside the file name
// box (id 1148) or the plain edit (1152); null when there is none.
HWND FileNameField(HWND window);
// A step for the system's file dialog: its name field gets the text (tried again until the
// dialog is there).
Step TypeFileName(const std::string& name);

}  // namespace zkui
