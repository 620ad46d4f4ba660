#include <algorithm>
#include <thread>
#include <vector>

#include "test_util.h"

namespace {

TEST(Crt, RandFollowsTheWindowsRuntimeSequence) {
  std::vector<int> first;
  std::thread([&] {  // a fresh thread starts from seed 1
    for (int i = 0; i < 5; ++i) first.push_back(win::rand());
  }).join();
  EXPECT_EQ(first, (std::vector<int>{41, 18467, 6334, 26500, 19169}));
  win::srand(1);
  EXPECT_EQ(win::rand(), 41);
  win::srand(0);
  EXPECT_EQ(win::rand(), 38);
  EXPECT_EQ(win::rand(), 7719);
  int top = 0;
  for (int i = 0; i < 100000; ++i) top = std::max(top, win::rand());
  EXPECT_EQ(top, 0x7FFF);  // 15-bit values, all of the range reached
}

}  // namespace
