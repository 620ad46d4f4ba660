// The Program Manager client against a stand-in DDE server of the test's own, on a thread of
// its own: the commands it receives, the lists it answers, and the errors without it.
#include <gtest/gtest.h>

#include <dde.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "KvxProgman.h"

namespace {

// The stand-in server, speaking the DDE messages itself from a window on a thread of its own:
// records every command, answers "Groups" and the groups it knows.
class ProgmanServer {
 public:
  ProgmanServer() {
    std::atomic<bool> up{false};
    thread_ = std::thread([this, &up] {
      WNDCLASSA cls = {};
      cls.lpfnWndProc = &WindowProc;
      cls.hInstance = ::GetModuleHandleA(nullptr);
      cls.lpszClassName = "KvxTestProgman";
      ::RegisterClassA(&cls);
      self_ = this;
      window_ = ::CreateWindowA("KvxTestProgman", "", 0, 0, 0, 0, 0, nullptr, nullptr, cls.hInstance, nullptr);
      threadId_ = ::GetCurrentThreadId();
      up = true;
      MSG msg;
      while (::GetMessageA(&msg, nullptr, 0, 0) > 0) ::DispatchMessageA(&msg);
      ::DestroyWindow(window_);
    });
    while (!up) ::Sleep(5);
  }
  ~ProgmanServer() {
    ::PostThreadMessageA(threadId_, WM_QUIT, 0, 0);
    thread_.join();
    self_ = nullptr;
  }
  std::vector<std::string> Commands() {
    std::lock_guard<std::mutex> lock(mutex_);
    return commands_;
  }

 private:
  static std::string AtomText(ATOM atom) {
    char text[256] = {};
    ::GlobalGetAtomNameA(atom, text, sizeof text);
    return text;
  }
  static std::string Answer(const std::string& item) {
    if (item == "Groups") return "Zubeh\xf6r\r\nSpiele\r\nMeine Spiele\r\n";
    if (item == "Spiele")
      return "\"Spiele\",C:\\WINDOWS\\SPIELE.GRP,3,0\r\n"
             "\"Solit\xe4r\",\"sol.exe\",,C:\\WINDOWS\\sol.exe,16,16,0,0,0\r\n"
             "\"Minesweeper\",\"winmine.exe\",,C:\\WINDOWS\\winmine.exe,80,16,0,0,0\r\n"
             "ohne Namen\r\n"
             "\"Herzen\",\"mshearts.exe\"";  // the last line without its end
    return "";
  }
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    const HWND client = reinterpret_cast<HWND>(wParam);
    switch (message) {
      case WM_DDE_INITIATE: {
        const ATOM app = LOWORD(lParam), topic = HIWORD(lParam);
        if (_stricmp(AtomText(app).c_str(), "PROGMAN") == 0 && _stricmp(AtomText(topic).c_str(), "PROGMAN") == 0) {
          const ATOM a = ::GlobalAddAtomA("PROGMAN"), t = ::GlobalAddAtomA("PROGMAN");
          ::SendMessageA(client, WM_DDE_ACK, reinterpret_cast<WPARAM>(window), MAKELPARAM(a, t));
        }
        return 0;
      }
      case WM_DDE_EXECUTE: {
        UINT_PTR unused = 0, handle = 0;
        ::UnpackDDElParam(WM_DDE_EXECUTE, lParam, &unused, &handle);
        const auto global = reinterpret_cast<HGLOBAL>(handle);
        const char* text = static_cast<const char*>(::GlobalLock(global));
        {
          std::lock_guard<std::mutex> lock(self_->mutex_);
          // The text with its terminator when the block holds one.
          const size_t size = ::GlobalSize(global), length = strnlen(text, size);
          self_->commands_.push_back(std::string(text, length < size ? length + 1 : length));
        }
        ::GlobalUnlock(global);
        ::PostMessageA(client, WM_DDE_ACK, reinterpret_cast<WPARAM>(window),
                       ::ReuseDDElParam(lParam, WM_DDE_EXECUTE, WM_DDE_ACK, 0x8000, handle));
        return 0;
      }
      case WM_DDE_REQUEST: {
        const ATOM item = HIWORD(lParam);
        const std::string answer = Answer(AtomText(item));
        if (answer.empty()) {
          ::PostMessageA(client, WM_DDE_ACK, reinterpret_cast<WPARAM>(window),
                         ::PackDDElParam(WM_DDE_ACK, 0, item));
          return 0;
        }
        HGLOBAL global = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, sizeof(DDEDATA) + answer.size() + 1);
        auto* data = static_cast<DDEDATA*>(::GlobalLock(global));
        data->fResponse = 1;
        data->fRelease = 1;
        data->fAckReq = 0;
        data->cfFormat = CF_TEXT;
        std::memcpy(data->Value, answer.c_str(), answer.size() + 1);
        ::GlobalUnlock(global);
        ::PostMessageA(client, WM_DDE_DATA, reinterpret_cast<WPARAM>(window),
                       ::PackDDElParam(WM_DDE_DATA, reinterpret_cast<UINT_PTR>(global), item));
        return 0;
      }
      case WM_DDE_TERMINATE:
        ::PostMessageA(client, WM_DDE_TERMINATE, reinterpret_cast<WPARAM>(window), 0);
        return 0;
      default:
        return ::DefWindowProcA(window, message, wParam, lParam);
    }
  }

  std::thread thread_;
  DWORD threadId_ = 0;
  HWND window_ = nullptr;
  std::mutex mutex_;
  std::vector<std::string> commands_;
  static ProgmanServer* self_;
};
ProgmanServer* ProgmanServer::self_ = nullptr;

// A client that records what it reports.
class Client : public CKvxProgman {
 public:
  void OnError(int code) override { errors.push_back(code); }
  void OnDdeError(UINT code) override { ddeErrors.push_back(code); }
  std::vector<int> errors;
  std::vector<UINT> ddeErrors;
};

TEST(Progman, CommandsAsTheServerReceivesThem) {
  ProgmanServer server;
  Client client;
  struct Case {
    std::function<BOOL()> call;
    const char* command;
  } cases[] = {
      {[&] { return client.CreateGroup("Werkzeuge", FALSE); }, "[CreateGroup(\"Werkzeuge\",0)]"},
      {[&] { return client.CreateGroup("Werkzeuge", 7); }, "[CreateGroup(\"Werkzeuge\",1)]"},
      {[&] { return client.CreateGroupFile("Werkzeuge", "w.grp"); }, "[CreateGroup(\"Werkzeuge\",w.grp)]"},
      {[&] { return client.ShowGroup("Werkzeuge", 8); }, "[ShowGroup(\"Werkzeuge\", 8)]"},
      {[&] { return client.DeleteGroup("Werkzeuge", TRUE); }, "[DeleteGroup(\"Werkzeuge\",1)]"},
      {[&] { return client.ReloadGroup("Werkzeuge"); }, "[ReloadGroup(\"Werkzeuge\")]"},
      {[&] { return client.AddItem("a.exe"); }, "[AddItem(a.exe)]"},
      {[&] { return client.AddItem("a.exe", "A"); }, "[AddItem(a.exe,\"A\")]"},
      {[&] { return client.AddItem("a.exe", "A", "i.ico"); }, "[AddItem(a.exe,\"A\",i.ico)]"},
      {[&] { return client.AddItem("a.exe", "A", "i.ico", 2); }, "[AddItem(a.exe,\"A\",i.ico,2)]"},
      {[&] { return client.AddItem("a.exe", "A", "i.ico", 2, 10, 20); }, "[AddItem(a.exe,\"A\",i.ico,2,10,20)]"},
      {[&] { return client.AddItem("a.exe", "A", "i.ico", 2, 10, 20, "C:\\w"); },
       "[AddItem(a.exe,\"A\",i.ico,2,10,20,C:\\w)]"},
      {[&] { return client.AddItem("a.exe", "A", "i.ico", 2, 10, 20, "C:\\w", "Strg+A"); },
       "[AddItem(a.exe,\"A\",i.ico,2,10,20,C:\\w,\"Strg+A\")]"},
      {[&] { return client.AddItem("a.exe", "A", "i.ico", 2, 10, 20, "C:\\w", "Strg+A", 1); },
       "[AddItem(a.exe,\"A\",i.ico,2,10,20,C:\\w,\"Strg+A\",1)]"},
      {[&] { return client.ReplaceItem("A"); }, "[ReplaceItem(\"A\")]"},
      {[&] { return client.DeleteItem("A"); }, "[DeleteItem(\"A\")]"},
      {[&] { return client.Execute("[Frei(1)][Text]"); }, "[Frei(1)][Text]"},
      {[&] { return client.ExitProgman(TRUE); }, "[ExitProgman(1)]"},
  };
  std::vector<std::string> expected;
  for (const auto& c : cases) {
    EXPECT_TRUE(c.call()) << c.command;
    expected.push_back(std::string(c.command) + '\0');  // sent with its terminator
  }
  EXPECT_EQ(server.Commands(), expected);
  EXPECT_TRUE(client.errors.empty());
  EXPECT_TRUE(client.ddeErrors.empty());
}

TEST(Progman, CommandsRefusedWithoutATransaction) {
  ProgmanServer server;
  Client client;
  const std::string longName(1100, 'x');
  EXPECT_FALSE(client.ShowGroup("Werkzeuge", 0));
  EXPECT_FALSE(client.ShowGroup("Werkzeuge", 9));
  EXPECT_FALSE(client.CreateGroup(longName.c_str(), FALSE));  // would be cut
  EXPECT_FALSE(client.Execute(longName.c_str()));
  // A text that would end the command and start another.
  EXPECT_FALSE(client.DeleteItem("A\")][DeleteGroup(\"Spiele\",0)"));
  EXPECT_FALSE(client.AddItem("a.exe)][ExitProgman(0)"));
  EXPECT_TRUE(server.Commands().empty());
}

TEST(Progman, GroupsAndTheirItems) {
  ProgmanServer server;
  Client client;
  ASSERT_TRUE(client.RequestGroups());
  EXPECT_STREQ(client.GetData(), "Zubeh\xf6r\r\nSpiele\r\nMeine Spiele\r\n");
  ASSERT_TRUE(client.GetGroupItems("Spiele")) << testing::PrintToString(client.ddeErrors);
  EXPECT_STREQ(client.GetData(), "Solit\xe4r\r\nMinesweeper\r\nHerzen\r\n");
  // Only whole names of the list are asked for.
  for (const char* name : {"Spie", "Zubeh", "Meine", "piele", "Fehlt", ""}) {
    EXPECT_FALSE(client.RequestGroup(name)) << name;
  }
  ASSERT_TRUE(client.RequestGroup("Meine Spiele") == FALSE);  // listed, but the server has no such group
  EXPECT_FALSE(client.ddeErrors.empty());
  client.FreeData();
  EXPECT_EQ(client.GetData(), nullptr);
  EXPECT_TRUE(client.errors.empty());
}

TEST(Progman, NoServer) {
  Client client;
  EXPECT_FALSE(client.CreateGroup("Werkzeuge", FALSE));
  EXPECT_FALSE(client.RequestGroups());
  EXPECT_FALSE(client.GetGroupItems("Spiele"));
  EXPECT_EQ(client.ddeErrors, (std::vector<UINT>(3, DMLERR_NO_CONV_ESTABLISHED)));
  EXPECT_TRUE(client.errors.empty());
  EXPECT_EQ(client.GetData(), nullptr);
}

}  // namespace
