#include "ui.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "platform/win_time.h"
#include "terminal.h"
#include "text.h"

namespace host {

namespace {

std::atomic<bool> g_interrupted{false};

extern "C" void OnInterrupt(int) { g_interrupted = true; }

HostUi* Self(void* user) { return static_cast<HostUi*>(user); }

std::string DescribeFindData(const win::WIN32_FIND_DATAA* fd) {
  if (!fd) return "?";
  unsigned long long size =
      (static_cast<unsigned long long>(fd->nFileSizeHigh) << 32) | fd->nFileSizeLow;
  std::string text = Escaped(FromAnsi(fd->cFileName)) + ", " + std::to_string(size) + " bytes";
  win::FILETIME local{};
  win::SYSTEMTIME st{};
  if (win::FileTimeToLocalFileTime(&fd->ftLastWriteTime, &local) &&
      win::FileTimeToSystemTime(&local, &st)) {
    char buf[40];
    std::snprintf(buf, sizeof buf, ", %04u-%02u-%02u %02u:%02u:%02u", st.wYear, st.wMonth, st.wDay,
                  st.wHour, st.wMinute, st.wSecond);
    text += buf;
  }
  return text;
}

void CopyOut(char* buffer, std::size_t size, const std::string& text) {
  std::size_t n = std::min(text.size(), size - 1);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
}

}  // namespace

HostUi::HostUi(UiSettings settings)
    : s_(std::move(settings)), showBar_(!s_.quiet && IsTerminal(Stream::Err)) {}

HostUi::~HostUi() { EndProgress(); }

// A request to end (Ctrl+C, kill, the terminal gone) stops the run as a cancel does, so that
// the engine removes what it has begun.
void HostUi::InstallInterruptHandler() {
  std::signal(SIGINT, OnInterrupt);
  std::signal(SIGTERM, OnInterrupt);
#ifdef SIGHUP
  std::signal(SIGHUP, OnInterrupt);
#endif
}

bool HostUi::Interrupted() { return g_interrupted; }

void HostUi::Register(const EngineApi& api, unsigned which) {
  if ((which & kFileName) && api.SetSetFileNameProc) api.SetSetFileNameProc(this, OnFileName);
  if ((which & kProgress) && api.SetSetProgressProc) api.SetSetProgressProc(this, OnProgress);
  if ((which & kReplace) && api.SetOkToReplaceProc) api.SetOkToReplaceProc(this, OnReplace);
  if ((which & kPassword) && api.SetSetCryptKeyProc) api.SetSetCryptKeyProc(this, OnCryptKey);
  if ((which & kSkip) && api.SetSkipFileProc) api.SetSkipFileProc(this, OnSkip);
  if ((which & kNextDisk) && api.SetGetNextDiskProc) api.SetGetNextDiskProc(this, OnNextDisk);
}

void HostUi::EndProgress() {
  if (barShown_) {
    std::cerr << "\r\033[K" << std::flush;
    barShown_ = false;
  }
}

void HostUi::Message(const std::string& line) {
  EndProgress();
  std::cerr << line << std::endl;
}

void HostUi::DrawBar(int percent) {
  if (!showBar_) return;
  if (percent < 0) percent = 0;
  if (percent > 100) percent = 100;
  if (barShown_ && percent == barPercent_ && current_ == barName_) return;
  barPercent_ = percent;
  barName_ = current_;
  int columns = TerminalColumns();
  const int width = 20;
  std::string bar = "[" + std::string(static_cast<std::size_t>(percent * width / 100), '#') +
                    std::string(static_cast<std::size_t>(width - percent * width / 100), '.') +
                    "] ";
  char pct[8];
  std::snprintf(pct, sizeof pct, "%3d%% ", percent);
  std::string line = bar + pct + current_;
  if (static_cast<int>(line.size()) > columns - 1)
    line.resize(static_cast<std::size_t>(columns > 1 ? columns - 1 : 0));
  std::cerr << "\r\033[K" << line << std::flush;
  barShown_ = true;
}

void HostUi::OnFileName(void* user, const char* nameInArchive, const char* pathOnDisk) {
  HostUi* ui = Self(user);
  if (!ui) return;
  std::string first = nameInArchive ? nameInArchive : "";
  std::string second = pathOnDisk ? pathOnDisk : "";
  if (!first.empty() && first[0] == '\\') ui->reported_.insert(first.substr(1, 255));
  // Some engines report one file twice in a row; either text repeating means the same file.
  bool same = ui->files_ > 0 && ((!first.empty() && first == ui->lastFirst_) ||
                                 (!second.empty() && second == ui->lastSecond_));
  ui->lastFirst_ = first;
  ui->lastSecond_ = second;
  if (same) return;
  ++ui->files_;
  // Quiet and without a bar, the name is shown nowhere.
  if (ui->s_.quiet && !ui->showBar_) return;
  // The name inside the archive is the one with the leading backslash.
  std::string name = !first.empty() && first[0] == '\\' ? first.substr(1)
                      : !second.empty() && second[0] == '\\' ? second.substr(1)
                                                             : first;
  name = FromAnsi(name.c_str());
  std::replace(name.begin(), name.end(), '\\', '/');
  name = Escaped(name);
  ui->current_ = name;
  if (!ui->s_.quiet) {
    ui->EndProgress();
    std::cout << "  " << ui->s_.verb << " " << name << std::endl;
  }
}

int HostUi::OnProgress(void* user, int percent, int bytes) {
  HostUi* ui = Self(user);
  if (g_interrupted) return 0;
  if (!ui) return 1;
  if (percent >= 0) {
    if (bytes > 0) ui->bytes_ += static_cast<unsigned>(bytes);
    ui->DrawBar(percent);
  }
  return 1;
}

int HostUi::OnSkip(void* user, const char* path) {
  HostUi* ui = Self(user);
  if (!ui) return 1;
  ++ui->skippedSources_;
  ui->Message("zkhost: cannot read '" + Escaped(FromAnsi(path ? path : "")) +
              "'; the file is left out");
  return 1;
}

int HostUi::OnCryptKey(void* user, char* password250, const char* entryName) {
  HostUi* ui = Self(user);
  if (!ui || !password250) return 0;
  std::string name = Escaped(FromAnsi(entryName ? entryName : ""));
  int& asked = ui->passwordAsks_[name];
  if (ui->s_.password) {
    // A given password is offered once per entry; a second request means it is wrong.
    if (asked++ > 0) return 0;
    CopyOut(password250, 250, *ui->s_.password);
    return 1;
  }
  if (!IsTerminal(Stream::In) || asked >= 3) return 0;
  ++asked;
  ui->EndProgress();
  std::string typed;
  if (!ReadSecret("Password for " + name + ": ", typed) || typed.empty()) return 0;
  std::string ansi;
  if (!ToAnsi(typed, ansi)) {
    ui->Message("zkhost: the password holds characters outside the ANSI code page");
    return 0;
  }
  CopyOut(password250, 250, ansi);
  return 1;
}

int HostUi::OnReplace(void* user, win::WIN32_FIND_DATAA* existing,
                      win::WIN32_FIND_DATAA* replacement) {
  HostUi* ui = Self(user);
  if (!ui) return 0;
  switch (ui->s_.replace) {
    case ReplaceMode::All:
      return 0;
    case ReplaceMode::None:
      ++ui->skippedExisting_;
      return 1;
    case ReplaceMode::Ask:
      break;
  }
  if (!IsTerminal(Stream::In)) {
    if (ui->s_.replaceUnattended) return 0;
    ++ui->skippedExisting_;
    ui->Message("zkhost: kept existing " + DescribeFindData(existing) +
                " (use -y to replace)");
    return 1;
  }
  ui->EndProgress();
  std::cerr << "Replace  " << DescribeFindData(existing) << "\n   with  "
            << DescribeFindData(replacement) << "\n";
  for (;;) {
    std::string answer;
    if (!ReadLine("[y]es, [n]o, [a]ll, [c]ancel? ", answer)) return 2;
    char c = answer.empty() ? '\0' : static_cast<char>(answer[0] | 0x20);
    if (c == 'y') return 0;
    if (c == 'n') {
      ++ui->skippedExisting_;
      return 1;
    }
    if (c == 'a') {
      ui->s_.replace = ReplaceMode::All;
      return 0;
    }
    if (c == 'c') return 2;
  }
}

int HostUi::OnNextDisk(void* user, char* path260, win::DWORD bytesNeeded, int volume,
                       int /*volumeAgain*/) {
  HostUi* ui = Self(user);
  if (!ui || !path260) return 1;
  if (bytesNeeded > 0) return 0;  // writing: the next volume goes beside the last one
  int& asked = ui->volumeAsks_[volume];
  std::string where = FromAnsi(path260);
  if (ui->s_.volumeFolder) {
    if (asked++ > 0) {
      ui->Message("zkhost: volume " + std::to_string(volume) + " is not in " +
                  FromAnsi(ui->s_.volumeFolder->c_str()));
      return 1;
    }
    CopyOut(path260, 260, *ui->s_.volumeFolder);
    return 0;
  }
  ui->Message("zkhost: volume " + std::to_string(volume) + " of the archive is missing in " +
              where);
  if (!IsTerminal(Stream::In)) return 1;
  std::string folder;
  if (!ReadLine("Folder holding it (empty to cancel): ", folder) || folder.empty()) return 1;
  std::string ansi;
  if (!ToAnsi(folder, ansi) || ansi.size() >= 260) return 1;
  ++asked;
  CopyOut(path260, 260, ansi);
  return 0;
}

}  // namespace host
