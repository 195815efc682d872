// The platform layer: fixed names found whatever their case, and a terminal
// that is never created.
#include "platform.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "boardfiles.h"
#include "fixtures.h"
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
  putfile("config.ezy", std::string("\x04"
                                    "2.00",
                                    5));
  // A size of whole 177-byte records as well, so that only CONFIG.EZY can
  // tell 272-byte ones.
  std::string areas = test::arearec(ezy::arealayout::ezy110, longtag, 'W');
  areas.resize(177 * 272, '\0');
  putfile("messages.ezy", areas);
  r = test::runinprocess({"ezymail.log"}, {20, 12, 2026}, "B");
  EXPECT_EQ(0, r.status) << r.out;
  EXPECT_NE(std::string::npos, test::getfile("WECHO.TXT").find("     " + longtag + " 5\r\n"));
}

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

// New files for the packets: created only where the name is free, named
// only where the name is free, and removed.
TEST(NewFiles, NeverReplaceAFile) {
  test::scopeddir dir;
  createfault fault = createfault::other;
  std::FILE* f = createnew("A.TMP", fault);
  ASSERT_NE(nullptr, f);
  EXPECT_EQ(createfault::none, fault);
  std::fputs("new", f);
  std::fclose(f);
  EXPECT_EQ(nullptr, createnew("A.TMP", fault));
  EXPECT_EQ(createfault::exists, fault);
  EXPECT_EQ("new", test::getfile("A.TMP"));
  fs::create_directory("D");
  EXPECT_EQ(nullptr, createnew("D", fault));
  EXPECT_EQ(createfault::exists, fault);
  fs::create_symlink("missing", "LINK");
  EXPECT_EQ(nullptr, createnew("LINK", fault)) << "not even through a dangling link";
  EXPECT_EQ(createfault::exists, fault);
  EXPECT_FALSE(fs::exists("missing"));
  // Why a file cannot be made: the post's messages name the reason.
  EXPECT_EQ(nullptr, createnew("NODIR/A.TMP", fault));
  EXPECT_EQ(createfault::nodirectory, fault);
  EXPECT_EQ(nullptr, createnew("A.TMP/B.TMP", fault)) << "a file for a directory";
  EXPECT_EQ(createfault::nodirectory, fault);
  putfile("B.PKT", "older");
  EXPECT_EQ(renameresult::exists, renamenew("A.TMP", "B.PKT"));
  EXPECT_EQ("older", test::getfile("B.PKT"));
  EXPECT_EQ(renameresult::exists, renamenew("A.TMP", "D"));
  EXPECT_EQ(renameresult::done, renamenew("A.TMP", "C.PKT"));
  EXPECT_EQ("new", test::getfile("C.PKT"));
  EXPECT_FALSE(pathexists("A.TMP"));
  EXPECT_EQ(renameresult::failed, renamenew("A.TMP", "E.PKT"));
  EXPECT_TRUE(pathexists("LINK")) << "a dangling link is there";
  EXPECT_TRUE(pathexists("D"));
  EXPECT_TRUE(removefile("C.PKT"));
  EXPECT_FALSE(pathexists("C.PKT"));
  EXPECT_FALSE(removefile("C.PKT"));
}

// A directory its owner may not write to refuses a new file, and the fault
// says so. Root writes anyway, and CI runs as root: the file is tried by a
// child process as a user without privileges.
TEST(NewFiles, RefusedByTheSystem) {
  test::scopeddir dir;
  if (std::string why = test::cannotrununprivileged(); !why.empty()) GTEST_SKIP() << why;
  fs::create_directory("LOCKED");
  fs::permissions("LOCKED", fs::perms::owner_read | fs::perms::owner_exec);
  const auto create = [] {
    createfault why = createfault::none;
    std::FILE* g = createnew("LOCKED/A.TMP", why);
    if (g != nullptr) std::fclose(g);
    return static_cast<int>(why);
  };
  EXPECT_EQ(static_cast<int>(createfault::denied), test::inprocessunprivileged(create));
  EXPECT_FALSE(fs::exists("LOCKED/A.TMP"));
  fs::permissions("LOCKED", fs::perms::owner_all);
}

TEST(NewFiles, JoinPath) {
  EXPECT_EQ("NAME", joinpath("", "NAME"));
  EXPECT_EQ(std::string("IN") + pathsep + "NAME", joinpath("IN", "NAME"));
  EXPECT_EQ("/bbs/in/NAME", joinpath("/bbs/in/", "NAME"));
}

TEST(NewFiles, DirectoryPart) {
  struct {
    std::string path, dir;
  } cases[] = {
      {"WECHO.TXT", ""},
      {"/bbs/ezy/WECHO.TXT", "/bbs/ezy/"},
      {"KEPT/world.txt", "KEPT/"},
      {"/WECHO.TXT", "/"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(c.dir, dirpart(c.path)) << c.path;
}

// What replacing a report asks of the system: what a name is, the file a
// link stands for, whether a file may be written, its size on the disk,
// and the replacing itself.
TEST(NewFiles, ReplaceAFile) {
  test::scopeddir dir;
  putfile("OLD.TXT", "old");
  fs::create_directory("D");
  fs::create_symlink("D/TARGET.TXT", "LINK.TXT");
  EXPECT_EQ(filekind::regular, kindof("OLD.TXT"));
  EXPECT_EQ(filekind::other, kindof("D"));
  EXPECT_EQ(filekind::none, kindof("LINK.TXT")) << "a dangling link";
  EXPECT_EQ(filekind::none, kindof("MISSING.TXT"));
  EXPECT_EQ("D/TARGET.TXT", finalpath("LINK.TXT")) << "followed though dangling";
  fs::create_symlink("TARGET.TXT", "D/NEXT.TXT");
  fs::create_symlink("D/NEXT.TXT", "CHAIN.TXT");
  EXPECT_EQ("D/TARGET.TXT", finalpath("CHAIN.TXT")) << "relative to each link's directory";
  EXPECT_EQ("OLD.TXT", finalpath("OLD.TXT"));
  fs::create_symlink("LOOP.TXT", "LOOP.TXT");
  finalpath("LOOP.TXT");  // ends

  EXPECT_TRUE(canwrite("OLD.TXT"));
  EXPECT_FALSE(canwrite("MISSING.TXT"));
  EXPECT_FALSE(fs::exists("MISSING.TXT")) << "never created";
  EXPECT_FALSE(canwrite("D"));
  EXPECT_EQ("old", test::getfile("OLD.TXT")) << "never emptied";
  EXPECT_EQ(3, filesize("OLD.TXT"));
  EXPECT_EQ(-1, filesize("MISSING.TXT"));

  fs::permissions("OLD.TXT", fs::perms::owner_read | fs::perms::owner_write);
  createfault fault = createfault::none;
  std::FILE* f = createnew("NEW.TMP", fault);
  ASSERT_NE(nullptr, f);
  keepmode(f, "OLD.TXT");
  std::fputs("new text", f);
  EXPECT_TRUE(syncfile(f));
  std::fclose(f);
  EXPECT_EQ(8, filesize("NEW.TMP"));
  EXPECT_TRUE(replacefile("NEW.TMP", "OLD.TXT"));
  EXPECT_EQ("new text", test::getfile("OLD.TXT"));
  EXPECT_FALSE(fs::exists("NEW.TMP"));
  EXPECT_EQ(fs::perms::owner_read | fs::perms::owner_write,
            fs::status("OLD.TXT").permissions() & fs::perms::all);
  EXPECT_FALSE(replacefile("NEW.TMP", "OLD.TXT")) << "nothing to put in place";
  EXPECT_EQ("new text", test::getfile("OLD.TXT"));
}

// The clock of a run: its local date and time are those of its time and
// offset, in zones east and west, with and without summer time, one of
// them (north or south) in its summer time whenever the test runs.
TEST(Clock, LocalTimeMatchesOffset) {
  struct {
    const char* tz;
    int standard, summer;  // minutes east of UTC
  } zones[] = {
      {"UTC0", 0, 0},
      {"EST5EDT,M3.2.0,M11.1.0", -300, -240},
      {"CET-1CEST,M3.5.0,M10.5.0/3", 60, 120},
      {"NZST-12NZDT,M9.5.0,M4.1.0/3", 720, 780},
      {"ACST-9:30", 570, 570},
      {"NST3:30NDT,M3.2.0,M11.1.0", -210, -150},
  };
  const char* was = std::getenv("TZ");
  const std::string saved = was != nullptr ? was : "";
  namespace ch = std::chrono;
  for (const auto& z : zones) {
    setenv("TZ", z.tz, 1);
    tzset();
    const clockreading c = readclock();
    ASSERT_TRUE(c.utcoffset.has_value()) << z.tz;
    EXPECT_TRUE(*c.utcoffset == z.standard || *c.utcoffset == z.summer)
        << z.tz << ": " << *c.utcoffset;
    const int64_t local = c.now + int64_t{*c.utcoffset} * 60;
    const int64_t days = local >= 0 ? local / 86400 : (local - 86399) / 86400;
    const int64_t secs = local - days * 86400;
    EXPECT_EQ(secs / 3600, c.time.hour) << z.tz;
    EXPECT_EQ(secs / 60 % 60, c.time.minute) << z.tz;
    EXPECT_EQ(secs % 60, c.time.second) << z.tz;
    const ch::year_month_day ymd{ch::sys_days{ch::days{days}}};
    EXPECT_EQ((date{static_cast<unsigned>(ymd.day()), static_cast<unsigned>(ymd.month()),
                    static_cast<int>(ymd.year())}),
              c.today)
        << z.tz;
    EXPECT_GE(c.today.year, 2020);
  }
  if (was != nullptr) {
    setenv("TZ", saved.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

}  // namespace
}  // namespace orv
