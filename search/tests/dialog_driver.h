// Windows build: answers the modal dialogs that the thread shows, as a person would, and
// notes what they showed. Only one driver at a time.
#pragma once
#include <string>
#include <vector>

namespace searchtest {

class DialogDriver {
 public:
  enum class Action { Ok, Cancel, Escape, CloseBox };
  struct Seen {
    std::string caption, first, second, label, ok, cancel;
    int left = 0, top = 0, right = 0, bottom = 0;  // the dialog's window rectangle
    int result = 0;                                 // what the driver did: 1 OK, 2 the others
  };

  // Types the text into control 1000 (when OK is the action) and acts.
  explicit DialogDriver(Action action, std::string typed = {});
  ~DialogDriver();
  DialogDriver(const DialogDriver&) = delete;
  DialogDriver& operator=(const DialogDriver&) = delete;

  const std::vector<Seen>& seen() const { return seen_; }
  void set(Action action, std::string typed) {
    action_ = action;
    typed_ = std::move(typed);
  }

  // For the driver's window procedures.
  void Act(void* dialog);
  void* hook_ = nullptr;

 private:
  Action action_;
  std::string typed_;
  std::vector<Seen> seen_;
};

// Screen size, and a plain top-level window at a rectangle (destroyed with DestroyTestWindow).
void ScreenSize(int& width, int& height);
void* MakeTestWindow(int left, int top, int width, int height);
void DestroyTestWindow(void* window);
// Sets the language in which the thread's resources are looked up (e.g. 0x0407).
bool SetResourceLanguage(unsigned short language);

}  // namespace searchtest
