// A test program for the skip summary's own test (skip-summary-test.sh):
// one case skips as a case needing a sound device does on a machine
// without one, one passes, and one fails when PW_PROBE_FAIL is set.

#include <gtest/gtest.h>

#include <cstdlib>

TEST(SkipProbe, NeedsASoundDevice) { GTEST_SKIP() << "no sound device"; }

TEST(SkipProbe, Passes) { SUCCEED(); }

TEST(SkipProbe, FailsWhenAsked) { EXPECT_EQ(std::getenv("PW_PROBE_FAIL"), nullptr); }
