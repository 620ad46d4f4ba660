// Asking the host's prompt handler, for both sides of the layer: a refused question leaves
// nothing of a half-typed answer behind.
#pragma once
#include <cstring>

#include "platform/control.h"

namespace platform::detail {

inline bool AskHandler(PromptHandler handler, void* user, const char* caption, const char* text,
                       bool secret, char* answer, std::size_t size) {
  if (handler == nullptr || answer == nullptr || size == 0) return false;
  answer[0] = '\0';
  if (!handler(user, caption ? caption : "", text ? text : "", secret, answer, size)) {
    std::memset(answer, 0, size);
    return false;
  }
  answer[size - 1] = '\0';
  return true;
}

}  // namespace platform::detail
