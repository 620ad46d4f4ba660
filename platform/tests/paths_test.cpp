#include <gtest/gtest.h>

#include "platform/control.h"
#include "platform/win.h"

TEST(Paths, Smoke) {
  std::string host;
  ASSERT_TRUE(platform::ToHostPath("\\tmp\\x", host));
  EXPECT_EQ(host, "/tmp/x");
}
