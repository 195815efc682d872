// The platform layer: fixed names found whatever their case, and a terminal
// that is never created.
#include "platform.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "orvantis.h"
#include "testutil.h"

namespace orv {
namespace {

namespace fs = std::filesystem;
using test::putfile;

TEST(FixedName, ExactFirstThenAnyCase) {
  struct {
    std::vector<std::string> files;
    std::vector<std::string> dirs;
    std::string want;  // what MESSAGES.EZY is found as
  } cases[] = {
      {{}, {}, "MESSAGES.EZY"},
      {{"MESSAGES.EZY", "messages.ezy"}, {}, "MESSAGES.EZY"},
      {{"messages.ezy"}, {}, "messages.ezy"},
      {{"Messages.Ezy", "messages.ezy", "mESSAGES.EZY"}, {}, "Messages.Ezy"},
      {{"messages.ezy2", "xmessages.ezy", "MESSAGES"}, {}, "MESSAGES.EZY"},
      // A directory of the exact name is still the exact name; one in
      // another case is the match, and neither can be read.
      {{"messages.ezy"}, {"MESSAGES.EZY"}, "MESSAGES.EZY"},
      {{"messages.ezy"}, {"Messages.ezy"}, "Messages.ezy"},
      // Only ASCII letters fold: 0xC9 is no E.
      {{"MESSAGES.\xC9ZY"}, {}, "MESSAGES.EZY"},
  };
  for (const auto& c : cases) {
    test::scopeddir dir;
    for (const auto& f : c.files) putfile(f, "x");
    for (const auto& d : c.dirs) fs::create_directory(d);
    EXPECT_EQ(c.want, findfixedname("MESSAGES.EZY")) << c.want;
  }
}

TEST(FixedName, DirectoryOfTheNameCannotBeOpened) {
  test::scopeddir dir;
  fs::create_directory("messages.ezy");
  EXPECT_EQ(nullptr, openfixed("MESSAGES.EZY"));
  putfile("orvantis.cfg", "W Worldnet\n");
  std::FILE* f = openfixed("ORVANTIS.CFG");
  ASSERT_NE(nullptr, f);
  std::fclose(f);
}

// A board copied from DOS in lower case runs as it is; its reports keep
// their upper-case names, and the log is opened only under its own name.
TEST(FixedName, LowerCaseBoardRuns) {
  test::scopeddir dir;
  putfile("ezymail.log", "---------- 19 Dec 2026\nTossed 5 a b FIDO.SYSOP\n");
  putfile("orvantis.cfg", "W Worldnet\n");
  putfile("messages.ezy", test::arearec("FIDO.SYSOP", 'W'));
  test::runresult r = test::runinprocess({"ezymail.log"}, {20, 12, 2026}, "B");
  EXPECT_EQ(0, r.status) << r.out;
  EXPECT_NE(std::string::npos, test::getfile("WECHO.TXT").find("FIDO.SYSOP"));
  r = test::runinprocess({"EZYMAIL.LOG"}, {20, 12, 2026}, "B");
  EXPECT_EQ(2, r.status);
  EXPECT_NE(std::string::npos, r.out.find("Error opening EZYMAIL.LOG ! Orvantis Aborted!"));

  // config.ezy in lower case tells a 2.00 board too.
  const std::string longtag(40, 'L');
  putfile("ezymail.log", "---------- 19 Dec 2026\nTossed 5 a b " + longtag + "\n");
  putfile("config.ezy", std::string("\x04" "2.00", 5));
  // A size of whole 177-byte records as well, so that only CONFIG.EZY can
  // tell 272-byte ones.
  std::string areas = test::arearec(ezy::arealayout::ezy110, longtag, 'W');
  areas.resize(177 * 272, '\0');
  putfile("messages.ezy", areas);
  r = test::runinprocess({"ezymail.log"}, {20, 12, 2026}, "B");
  EXPECT_EQ(0, r.status) << r.out;
  EXPECT_NE(std::string::npos, test::getfile("WECHO.TXT").find("     " + longtag + " 5\r\n"));
}

#ifndef _WIN32
// Clearing the screen never creates, truncates or writes a file in place of
// a missing terminal device, and writes only to a terminal.
TEST(ClearTerminal, NeverCreatesOrWritesAFile) {
  test::scopeddir dir;
  EXPECT_FALSE(clearterminal("tty"));
  EXPECT_FALSE(fs::exists("tty"));
  putfile("plain", "keep");
  EXPECT_FALSE(clearterminal("plain"));
  EXPECT_EQ("keep", test::getfile("plain"));
  EXPECT_FALSE(clearterminal("/dev/null"));
}
#endif

}  // namespace
}  // namespace orv
