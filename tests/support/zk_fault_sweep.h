// Fault sweeps: an operation is run with the k-th call of one kind failing (open, read, write,
// short write, rename, delete), for every k it reaches.
#pragma once
#include <gtest/gtest.h>

#include "platform/control.h"

namespace zktest {

struct FaultKind {
  platform::Fault fault;
  const char* name;
};

inline constexpr FaultKind kFaultKinds[] = {
    {platform::Fault::Open, "open"},     {platform::Fault::Read, "read"},
    {platform::Fault::Write, "write"},   {platform::Fault::ShortWrite, "short write"},
    {platform::Fault::Rename, "rename"}, {platform::Fault::Delete, "delete"}};

// No operation of the tests' small archives reaches this many calls of one kind.
inline constexpr int kMaxFaultCalls = 400;

// For each fault kind and k = 1, 2, ...: prepare(), then run() with the k-th call of that kind
// failing, then check(fault, result of run, whether the failing call was reached). A kind ends
// with the first k its run no longer reaches; still reaching at kMaxFaultCalls is a failure.
template <class Prepare, class Run, class Check>
void SweepFaults(Prepare prepare, Run run, Check check) {
  for (const FaultKind& kind : kFaultKinds) {
    bool ended = false;
    for (int k = 1; k <= kMaxFaultCalls && !ended; ++k) {
      SCOPED_TRACE(testing::Message() << kind.name << " " << k);
      prepare();
      platform::ArmFault(kind.fault, k);
      auto result = run();
      ended = platform::FaultArmed(kind.fault);
      platform::ClearFaults();
      check(kind.fault, result, !ended);
    }
    EXPECT_TRUE(ended) << kind.name << " still reached at call " << kMaxFaultCalls;
  }
}

}  // namespace zktest
