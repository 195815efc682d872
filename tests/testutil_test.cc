// The test helpers' own rules.
#include "testutil.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdint>

#include "boardfiles.h"

namespace orv {
namespace {

// A case that runs the program outside the whole-program suites fails, for
// the other systems' runs (`ctest -L program`) would not take it.
TEST(WholeProgramSuites, RunOutsideThemFails) {
  test::scopeddir dir;
  EXPECT_NONFATAL_FAILURE(test::runbinary({"--version"}),
                          "runs the program, but its suite is none of the whole-program suites");
  // No limit at all: the sanitizers' shadow memory needs far more.
  EXPECT_NONFATAL_FAILURE(test::runlimited({"--version"}, SIZE_MAX),
                          "runs the program, but its suite is none of the whole-program suites");
  EXPECT_NONFATAL_FAILURE(test::runmeasured({"--version"}),
                          "runs the program, but its suite is none of the whole-program suites");
}

}  // namespace
}  // namespace orv
