// The test helpers' own rules.
#include "testutil.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>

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

// The target of a run is one the tests know by name, or this build's own:
// a target its script names but the tests do not know (a half-added one)
// fails the cases instead of passing for native or Windows.
TEST(TargetNames, OnlyKnownOnesAreTaken) {
  const auto saved = [](const char* name) -> std::optional<std::string> {
    const char* v = std::getenv(name);
    return v != nullptr ? std::optional<std::string>(v) : std::nullopt;
  };
  const auto put = [](const char* name, const std::optional<std::string>& v) {
    if (v) {
      ::setenv(name, v->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  };
  const auto target = saved("ORVANTIS_TEST_TARGET");
  const auto launcher = saved("ORVANTIS_TEST_LAUNCHER");
  struct row {
    std::optional<std::string> target, launcher;
    std::optional<test::target> want;  // nothing: refused
  };
  const row rows[] = {
      {std::nullopt, std::nullopt, test::target::native},
      {"", std::nullopt, test::target::native},
      {"windows", "/usr/bin/wine", test::target::windows},
      {"dos", "tools/dosbox-run.sh", test::target::dos},
      {"arm64", "tools/qemu-run.sh", test::target::native},
      {"win32", "/usr/bin/wine", std::nullopt},
      {"linux", std::nullopt, std::nullopt},
      {"DOS", "tools/dosbox-run.sh", std::nullopt},
      {std::nullopt, "tools/dosbox-run.sh", std::nullopt},
      {"", "/usr/bin/wine", std::nullopt},
  };
  for (const row& r : rows) {
    put("ORVANTIS_TEST_TARGET", r.target);
    put("ORVANTIS_TEST_LAUNCHER", r.launcher);
    SCOPED_TRACE(r.target.value_or("(unset)") + " " + r.launcher.value_or("(unset)"));
    if (r.want) {
      EXPECT_EQ(*r.want, test::runtarget());
    } else {
      EXPECT_THROW(test::runtarget(), std::invalid_argument);
    }
  }
  put("ORVANTIS_TEST_TARGET", target);
  put("ORVANTIS_TEST_LAUNCHER", launcher);
}

}  // namespace
}  // namespace orv
