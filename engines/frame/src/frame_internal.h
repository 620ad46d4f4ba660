// Frame routines shared between the frame's own sources.
#pragma once
#include <cstddef>

// An engine's own version of an export, when its definition names one.
#define ZK_OVERRIDE(name, ...) \
  if (Def().overrides.name) return Def().overrides.name(__VA_ARGS__)

namespace frame {

void InitOptionWord();
// Copies text into out when it fits (size includes the terminator).
bool CopyText(char* out, std::size_t size, const char* text);
// Path split of the standard library: drive "X:", folder up to the last '\', name, extension
// with its dot. Each out holds kPathSize bytes.
void SplitPath(const char* path, char* drive, char* dir, char* name, char* ext);

}  // namespace frame
