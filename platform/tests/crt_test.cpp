#include <thread>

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
  win::srand(12345);
  unsigned seed = 12345;
  for (int i = 0; i < 1000; ++i) {
    seed = seed * 214013u + 2531011u;
    int v = win::rand();
    ASSERT_EQ(v, static_cast<int>((seed >> 16) & 0x7FFF));
    ASSERT_LE(v, 0x7FFF);
  }
}

}  // namespace
