// The main of the test programs: gtest's, with the skipped status of
// SkipStatus.h.

#include "SkipStatus.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    return testsupport::runAllTests();
}
