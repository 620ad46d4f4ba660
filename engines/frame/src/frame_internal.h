// Frame routines shared between the frame's own sources.
#pragma once
#include <cstddef>

namespace frame {

void InitOptionWord();
// Copies text into out when it fits (size includes the terminator).
bool CopyText(char* out, std::size_t size, const char* text);
// Path split of the standard library: drive "X:", folder up to the last '\', name, extension
// with its dot. Each out holds kPathSize bytes.
void SplitPath(const char* path, char* drive, char* dir, char* name, char* ext);

}  // namespace frame
