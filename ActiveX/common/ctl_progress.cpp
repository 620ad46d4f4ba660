#include "ctl_progress.h"

void CCtlProgressMath::Reset(std::uint64_t total, DWORD now) {
  m_total = total;
  m_done = 0;
  m_start = m_lastTick = now;
  m_paused = 0;
  m_lastDone = 0;
}

int CCtlProgressMath::Add(int bytes) {
  if (bytes > 0) m_done += static_cast<std::uint64_t>(bytes);
  if (m_done > m_total) m_done = m_total;
  if (m_total == 0) return 100;
  return static_cast<int>(static_cast<double>(m_done) * 100.0 / static_cast<double>(m_total));
}

DWORD CCtlProgressMath::Estimate(DWORD now) {
  if (m_done <= m_lastDone + kEstimateBytes) return 0;
  DWORD shown = 0;
  if (now - m_lastTick > kEstimateMs) {
    const DWORD span = now - m_start;
    const DWORD elapsed = span > m_paused ? span - m_paused : 0;
    if (elapsed > kEstimateMs && m_done > 0) {
      // In floating point: elapsed milliseconds times a total of many gigabytes passes 64 bits.
      const double estimate = static_cast<double>(elapsed) * static_cast<double>(m_total) /
                              static_cast<double>(m_done);
      shown = static_cast<DWORD>((estimate - elapsed) / 1000.0);
    }
    m_lastTick = now;
  }
  m_lastDone = m_done;
  return shown;
}

CtlRemainingText CtlRemaining(DWORD seconds) {
  if (seconds > 59) return {kCtlRemainingMinutesId, seconds / 60 + (seconds % 30 != 0 ? 1u : 0u)};
  DWORD rounded = (seconds + 4) / 5 * 5;
  if (rounded < 5) rounded = 5;
  return {kCtlRemainingSecondsId, rounded};
}
