// The global engine state and its resets.
#include <cstdlib>
#include <cstring>

#include "frame/frame.h"
#include "frame_internal.h"
#include "platform/win_files.h"
#include "platform/win_module.h"

namespace frame {

namespace {

EngineState g_state;
const EngineDef* g_def = nullptr;

void CloseIfOpen(win::HANDLE h) {
  if (IsOpenHandle(h)) win::CloseHandle(h);
}

void ClearArcGroup() {
  ArcState& a = g_state.arc;
  // What the group still holds is released, so that no reset leaks or locks a file.
  std::free(a.window);
  std::free(a.mainComment);
  CloseIfOpen(a.archiveHandle);
  CloseIfOpen(a.sourceHandle);
  CloseIfOpen(a.outputHandle);
  std::memset(&a, 0, sizeof a);
  a.archiveHandle = win::INVALID_HANDLE_VALUE;
  a.sourceHandle = win::INVALID_HANDLE_VALUE;
  a.outputHandle = win::INVALID_HANDLE_VALUE;
  a.mainHeaderOffset = -1;
  ForgetNamesNotHeld();
  ForgetOutputPaths();
}

void ClearSettingsGroup() {
  EngineSettings& s = g_state.settings;
  std::uint16_t options = s.options;
  std::uint16_t locked = s.lockedOptions;
  std::memset(&s, 0, sizeof s);
  if (Def().family != Family::A) {
    // Family B/C keep the option word for the whole load.
    s.options = options;
    s.lockedOptions = locked;
  }
}

// Runs at load, before any export can be called.
struct LoadInit {
  LoadInit() {
    g_state.arc.archiveHandle = g_state.arc.sourceHandle = g_state.arc.outputHandle = nullptr;
    ClearArcGroup();
    win::HMODULE self = nullptr;
    if (win::GetModuleHandleExA(win::GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                    win::GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                reinterpret_cast<const char*>(&g_state), &self))
      g_state.module = self;
    InitOptionWord();
  }
} g_loadInit;

}  // namespace

void InitOptionWord() {
  if (Def().family == Family::A) {
    g_state.settings.options = 0;
    g_state.settings.lockedOptions = 0;
  } else {
    g_state.settings.options = Def().initialOptions ? Def().initialOptions : 0x0800;
    g_state.settings.lockedOptions = 0x8000;
  }
}

EngineState& State() { return g_state; }

const EngineDef& Def() { return g_def ? *g_def : kEngine; }

void UseEngineDef(const EngineDef* def) {
  g_def = def;
  InitOptionWord();
}

ArchiveStatus Status() { return g_state.arc.status; }
void SetStatus(ArchiveStatus status) { g_state.arc.status = status; }

bool StoreArchivePath(const char* path) {
  if (CopyText(g_state.arc.archivePath, kPathSize, path ? path : "")) return true;
  g_state.arc.archivePath[0] = '\0';
  SetStatus(kStatusCannotCreate);
  return false;
}

bool OptionOn(std::uint16_t bits) { return (g_state.settings.options & bits) == bits; }

void ResetCallbacks() { std::memset(&g_state.callbacks, 0, sizeof g_state.callbacks); }

void ResetArcState() {
  ResetCallbacks();
  ClearArcGroup();
  if (Def().resetArcState) Def().resetArcState();
}

void ResetEngineState() {
  ResetCallbacks();
  ClearSettingsGroup();
  ClearArcGroup();
  if (Def().resetArcState) Def().resetArcState();
  if (Def().resetEngineState) Def().resetEngineState();
}

void ResetArcerSettings() {
  const EngineDef& d = Def();
  for (int i = 0; i < 2; ++i) g_state.arcerSettings[i] = d.defaults[i];
}

void ZeroArcerSettings() { std::memset(g_state.arcerSettings, 0, sizeof g_state.arcerSettings); }

void ResetExtraInfo() {
  std::int32_t v = Def().family == Family::A ? -1 : 0;
  for (auto& w : g_state.arc.summary.word) w = v;
}

bool CopyText(char* out, std::size_t size, const char* text) {
  std::size_t n = std::strlen(text);
  if (n >= size) return false;
  std::memcpy(out, text, n + 1);
  return true;
}

}  // namespace frame
