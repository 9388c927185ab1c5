#pragma once
// A test program's exit status: gtest's, except that a run in which nothing
// failed but a case skipped ends with the status PW_SKIPPED_EXIT names.
// ctest sets it and reads that status as "skipped" (SKIP_RETURN_CODE), so a
// program with a skipped case is not counted as passed; run by hand, the
// status is gtest's own.

#include <gtest/gtest.h>

#include <cstdlib>

namespace testsupport {

inline int runAllTests()
{
    const int status = RUN_ALL_TESTS();
    const char* skippedExit = std::getenv("PW_SKIPPED_EXIT");
    if (status == 0 && skippedExit && testing::UnitTest::GetInstance()->skipped_test_count() > 0)
        return std::atoi(skippedExit);
    return status;
}

}  // namespace testsupport
