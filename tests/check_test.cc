// orvantis --check in-process: the reasons and warnings on standard error,
// which the whole-program accounts of tests/golden-check do not hold.
#include "check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "boardfiles.h"
#include "orvantis.h"
#include "platform.h"
#include "testutil.h"

namespace orv {
namespace {

using test::putfile;

// A Saturday in a leap year. The week checked runs back six days over 29 February to 25-2-2024,
// the date the warning text in WarnsOnBothOutputs spells out, so changing this day means changing
// that text and the log headers of putordinary.
constexpr date today{2, 3, 2024};

// What one check leaves behind. The status starts at -1, which no test expects, so a value never
// set cannot pass for a result.
struct checked {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs the check on the current directory, so a test must have its scopeddir and board files in
// place first. Standard output passes through a doswriter and has CR LF line ends; the error text
// is a plain string with bare line feeds.
checked check(const std::string& logname) {
  checked c;
  doswriter out(&c.out);
  c.status = checkboard({logname, today, nullptr, nullptr, &out, &c.err});
  return c;
}

// A board of two networks whose every tag of the week has an area.
void putordinary() {
  // The header of 20 February lies before the week and that of 26 February inside it. Groups F and
  // W both need an area here, or the check would warn of a report that lists nothing.
  test::putboard({.log = "---------- 20 Feb 2024\n---------- 26 Feb 2024\n"
                         "Tossed 3 messages to FIDO.SYSOP\nScanned 2 messages from NET.CHAT\n",
                  .areas = {{"FIDO.SYSOP", 'F'}, {"NET.CHAT", 'W'}}});
}

// Counts overlapping matches too, since each search resumes one byte after the last hit: "aa" is
// found twice in "aaa".
size_t count(const std::string& s, const std::string& what) {
  size_t n = 0;
  for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
  return n;
}

TEST(Check, AnOrdinaryBoardGivesNoWarning) {
  test::scopeddir dir;
  putordinary();
  // Taken after the board is set up, so that only what the check itself does can show as a change.
  const test::boardsnapshot before = test::snapshot();
  const checked c = check("EZYMAIL.LOG");
  EXPECT_EQ(0, c.status);
  EXPECT_EQ("", c.err);
  EXPECT_EQ(0u, count(c.out, "warning")) << c.out;
  EXPECT_NE(std::string::npos, c.out.find("nothing looks wrong.\r\n")) << c.out;
  EXPECT_TRUE(test::changessince(before).none());
}

// Each failure: the run's own text on standard output, one line of the
// file, the system's words and, for a file of the current directory, that
// directory on standard error.
TEST(Check, SaysWhyTheRunWouldFail) {
  test::scopeddir dir;
  // Must follow the scopeddir, because currentdir() has to name the test's own directory.
  const std::string in = " (in " + currentdir() + ")\n";
  putordinary();
  std::filesystem::create_directory("LOGDIR");
  struct {
    const char* what;
    std::string logname;
    std::string out;  // the end of standard output
    std::string err;
  } cases[] = {
      {"a missing log", "NOLOG.LOG", "Error opening NOLOG.LOG ! Orvantis Aborted!\r\n\r\n",
       "orvantis: NOLOG.LOG: no such file" + in},
      {"a directory", "LOGDIR", "Error opening LOGDIR ! Orvantis Aborted!\r\n\r\n",
       "orvantis: LOGDIR: is a directory" + in},
      {"a path", joinpath("LOGDIR", "NOLOG.LOG"), " ! Orvantis Aborted!\r\n\r\n",
       "orvantis: " + joinpath("LOGDIR", "NOLOG.LOG") + ": no such file\n"},
  };
  for (const auto& c : cases) {
    const checked r = check(c.logname);
    EXPECT_EQ(2, r.status) << c.what;
    EXPECT_TRUE(r.out.ends_with(c.out)) << c.what << ":\n" << r.out;
    EXPECT_EQ(c.err, r.err) << c.what;
  }
}

TEST(Check, CutsAMegabyteName) {
  test::scopeddir dir;
  const std::string name(1000000, 'x');
  const checked r = check(name);
  EXPECT_EQ(2, r.status);
  // The prefix is 10 + 100 + 23 = 133 bytes. The system's reason behind it is left uncompared.
  EXPECT_EQ("orvantis: " + std::string(100, 'x') + " (cut, 1000000 bytes): ", r.err.substr(0, 133));
  // Beyond the 133 bytes, this leaves fewer than 67 for the reason, plus the directory's name.
  EXPECT_LT(r.err.size(), 200u + currentdir().size());
}

TEST(Check, SaysWhyTheBoardsFilesFail) {
  const auto reason = [](const std::string& what) {
    const checked r = check("EZYMAIL.LOG");
    EXPECT_EQ(2, r.status) << what;
    return r.err;
  };
  {
    test::scopeddir dir;
    putordinary();
    std::filesystem::remove("ORVANTIS.CFG");
    EXPECT_EQ("orvantis: ORVANTIS.CFG: no such file (in " + currentdir() + ")\n",
              reason("no ORVANTIS.CFG"));
    // The leading blank leaves the first column without a group letter. The file now opens, so the
    // message gives no directory.
    putfile("ORVANTIS.CFG", " W Worldnet\n");
    EXPECT_EQ("orvantis: ORVANTIS.CFG: the line named has no group letter in its first column\n",
              reason("a bad ORVANTIS.CFG"));
  }
  {
    test::scopeddir dir;
    putordinary();
    std::filesystem::remove("MESSAGES.EZY");
    // The file had to be removed first to free its name for a directory.
    std::filesystem::create_directory("MESSAGES.EZY");
    EXPECT_EQ("orvantis: MESSAGES.EZY: is a directory (in " + currentdir() + ")\n",
              reason("a directory MESSAGES.EZY"));
  }
  {
    test::scopeddir dir;
    putordinary();
    std::filesystem::create_directory("FECHO.TXT");
    const test::boardsnapshot before = test::snapshot();
    // Called directly instead of through reason(), as standard output is examined too. The same
    // obstacle appears twice on standard error, first as a warning and then as the failure.
    const checked r = check("EZYMAIL.LOG");
    EXPECT_EQ(2, r.status);
    EXPECT_EQ(
        "orvantis: warning: FECHO.TXT cannot be written: is a directory\n"
        "orvantis: FECHO.TXT: is a directory (in " +
            currentdir() + ")\n",
        r.err);
    EXPECT_TRUE(r.out.ends_with("Can't open FECHO.TXT!\r\n")) << r.out;
    EXPECT_TRUE(test::changessince(before).none());
  }
}

// Every warning goes to standard output and to standard error alike.
TEST(Check, WarnsOnBothOutputs) {
  test::scopeddir dir;
  // Lacks both a dated header and an area of group W, one cause for each warning; the status still
  // stays 0.
  test::putboard({.log = "Tossed 3 messages to FIDO.SYSOP\n", .areas = {{"FIDO.SYSOP", 'F'}}});
  const checked r = check("EZYMAIL.LOG");
  EXPECT_EQ(0, r.status);
  EXPECT_EQ(
      "orvantis: warning: the log has no dated header on or after 25-2-2024, the week's first "
      "day: the reports will count nothing (it has no dated header at all)\n"
      "orvantis: warning: no area of MESSAGES.EZY has the group W of Worldnet (ORVANTIS.CFG line "
      "1): its report lists nothing\n",
      r.err);
  // The line end before the word keeps the closing "with 2 warnings." out of the count.
  EXPECT_EQ(2u, count(r.out, "\r\nwarning: "));
  EXPECT_NE(std::string::npos, r.out.find("with 2 warnings.\r\n"));
}

// --check takes exactly one log name; a log named --check is a run's when
// it is given with its directory.
TEST(Check, CommandLine) {
  test::scopeddir dir;
  putordinary();
  EXPECT_EQ(1, test::runinprocess({"--check"}, today).status);
  EXPECT_EQ("Usage: ORVANTIS --check logfile\r\n", test::runinprocess({"--check"}, today).out);
  EXPECT_EQ(1, test::runinprocess({"--check", "A", "B"}, today).status);
  EXPECT_EQ(0, test::runinprocess({"--check", "EZYMAIL.LOG"}, today).status);
  // No such file exists, so the error about opening it proves that the argument was taken as a log
  // name and not as the option.
  const test::runresult r = test::runinprocess({joinpath(".", "--check")}, today);
  EXPECT_NE(std::string::npos, r.out.find("Error opening ." + std::string(1, pathsep) +
                                          "--check ! Orvantis Aborted!"));
}

}  // namespace
}  // namespace orv
