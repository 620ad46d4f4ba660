#include <gtest/gtest.h>
#include "arj_core.h"
TEST(ArjCore, Crc) { EXPECT_EQ(arj::Crc32("123456789", 9), 0xCBF43926u); }
