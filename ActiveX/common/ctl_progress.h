// The progress arithmetic of an archive or container operation: bytes done against the
// total, the total percent and the remaining-time estimate (time spent in questions does not
// count). Window-free.
#pragma once
#include <cstdint>

#include "ctl_base.h"

class CCtlProgressMath {
 public:
  // Bytes handled before an estimate is made again, and the least time between two.
  static constexpr std::uint64_t kEstimateBytes = 2500000;
  static constexpr DWORD kEstimateMs = 5000;

  void Reset(std::uint64_t total, DWORD now);
  // The engine reports bytes since its last report (a negative count is taken as none); the
  // done count never passes the total. Answers the total percent (100 for a total of 0).
  int Add(int bytes);
  // The remaining seconds to show now, 0 when nothing is to be shown.
  DWORD Estimate(DWORD now);
  // Time spent in a question, left out of the elapsed time.
  void Pause(DWORD ms) { m_paused += ms; }

  std::uint64_t Total() const { return m_total; }
  std::uint64_t Done() const { return m_done; }

 private:
  std::uint64_t m_total = 0;
  std::uint64_t m_done = 0;
  DWORD m_start = 0;
  DWORD m_lastTick = 0;
  DWORD m_paused = 0;
  std::uint64_t m_lastDone = 0;
};

// The remaining-time line: which string (seconds or minutes) with which number.
struct CtlRemainingText {
  UINT stringId;
  DWORD value;
};
constexpr UINT kCtlRemainingSecondsId = 210;  // "Restdauer: %lu Sekunden"
constexpr UINT kCtlRemainingMinutesId = 211;  // "Restdauer: %lu Minuten"
CtlRemainingText CtlRemaining(DWORD seconds);
