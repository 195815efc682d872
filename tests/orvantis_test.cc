// Whole runs: in-process with a given date, and the real binary under
// faketime.
#include "orvantis.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "boardfiles.h"
#include "fixtures.h"
#include "testutil.h"

namespace orv {
namespace {

using test::dos;
using test::putfile;
using test::showcrlf;

const std::string kbanner = "\r\nORVANTIS 1.1 - Ezycom 1.02 Echomail Statistic Generator\r\n\r\n";
const std::string kusage =
    "Usage: ORVANTIS logfile\r\n\r\nlogfile is the Ezymail log file name.\r\n\r\n";

TEST(Program, UsageAndOpenErrorsOfTheBinary) {
  test::scopeddir dir;
  putfile("EZYMAIL.LOG", "");
  std::filesystem::create_directory("LOGDIR");
  struct {
    std::vector<std::string> args;
    int status;
    std::string out;
  } cases[] = {
      {{}, 1, kbanner + kusage},
      {{"EZYMAIL.LOG", "EXTRA"}, 1, kbanner + kusage},
      {{"missing.log"}, 2, kbanner + "Error opening missing.log ! Orvantis Aborted!\r\n\r\n"},
      {{"./LOGDIR"}, 2, kbanner + "Error opening ./LOGDIR ! Orvantis Aborted!\r\n\r\n"},
      {{""}, 2, kbanner + "Error opening  ! Orvantis Aborted!\r\n\r\n"},
      // One argument is one log name: no wildcards expanded, no response
      // file read (DJGPP's start-up code would do both).
      {{"*.LOG"}, 2, kbanner + "Error opening *.LOG ! Orvantis Aborted!\r\n\r\n"},
      {{"@EZYMAIL.LOG"}, 2, kbanner + "Error opening @EZYMAIL.LOG ! Orvantis Aborted!\r\n\r\n"},
      {{"EZYMAIL.LOG"},
       2,
       kbanner + "\r\nReading Config file...\r\n" +
           "Error opening ORVANTIS.CFG! Read the Documentation!\r\n"},
  };
  auto before = test::snapshot();
  for (const auto& c : cases) {
    test::runresult r = test::runbinary(c.args);
    EXPECT_EQ(c.status, r.status) << showcrlf(c.out);
    EXPECT_EQ(showcrlf(c.out), showcrlf(r.out));
  }
  EXPECT_EQ(test::boardchanges{}, test::changessince(before)) << "no file touched";
}

// Names are used as the command line gives them: with blanks, long, with
// bytes beyond ASCII (UTF-8), and paths longer than Windows' MAX_PATH of 260.
// A log that opens gets as far as the network list, which the board lacks.
TEST(Program, NamesAsGiven) {
  test::scopeddir dir;
  std::string deep;
  for (char c = 'a'; c < 'g'; ++c) {
    deep += std::string(50, c) + "/";
    std::filesystem::create_directory(deep);
  }
  const std::string longname = std::string(180, 'L') + " of the week.LOG";
  const std::vector<std::string> present{"Ezymail log of the week.LOG", longname,
                                         "W\xC3\xB6"
                                         "chentliches Protokoll.log",
                                         deep + "EZYMAIL.LOG"};
  const std::vector<std::string> missing{"missing log of the week.LOG",
                                         "Fehlt \xE2\x80\x93 ein Protokoll.log", deep + "NOPE.LOG"};
  for (const auto& name : present) {
    if (std::string why = test::cannotname(name); !why.empty()) GTEST_SKIP() << why;
  }
  for (const auto& name : present) putfile(name, "");
  auto before = test::snapshot();
  for (const auto& name : present) {
    test::runresult r = test::runbinary({name});
    EXPECT_EQ(2, r.status) << name;
    EXPECT_EQ(showcrlf(kbanner + "\r\nReading Config file...\r\n" +
                       "Error opening ORVANTIS.CFG! Read the Documentation!\r\n"),
              showcrlf(r.out))
        << name;
  }
  for (const auto& name : missing) {
    test::runresult r = test::runbinary({name});
    EXPECT_EQ(2, r.status) << name;
    EXPECT_EQ(showcrlf(kbanner + "Error opening " + name + " ! Orvantis Aborted!\r\n\r\n"),
              showcrlf(r.out));
  }
  EXPECT_EQ(test::boardchanges{}, test::changessince(before)) << "no file touched";

  // The board's name goes into the reports as its bytes.
  const std::string board =
      "B\xC3\xBC"
      "cher & W\xC3\xB6rter";
  putfile("ORVANTIS.CFG", "Q Quiet\r\n");
  putfile("MESSAGES.EZY", "");
  test::runresult r = test::runbinary({present[2]}, {15, 1, 1993}, {"ORVANTIS_BOARD=" + board});
  EXPECT_EQ(0, r.status) << showcrlf(r.out);
  EXPECT_EQ(0u, test::getfile("QECHO.TXT").find(" Echomail Statistics for " + board + " \r\n"));
}

// The road of one entry, from the log to the report, under a faked date.
TEST(Program, WholeJobUnderFaketime) {
  test::scopeddir dir;
  test::putboard({.log = "---------- 8 Jan 1993  Ezymail 1.02\n"
                         " Tossed 99 msgs to OLD.AREA\n"
                         "---------- 15 Jan 1993  Ezymail 1.02\n"
                         " Tossed 12 msgs to FIDO.SYSOP\n"
                         " Scanned 3 msgs from FIDO.SYSOP\n"
                         " Scanned 7 msgs from NET.CHAT\n"
                         " Tossed Packet 0000ABCD.PKT\n"
                         " Tossed 4 msgs to NOWHERE\n",
                  .areas = {{"NET.CHAT", 'W'}, {"FIDO.SYSOP", 'W'}, {"OLD.AREA", 'F'}}});
  auto inputs = test::snapshot();
  test::runresult r =
      test::runbinary({"EZYMAIL.LOG"}, {15, 1, 1993}, {"ORVANTIS_BOARD=Sample Board"});
  EXPECT_EQ(0, r.status);
  EXPECT_EQ(
      showcrlf(kbanner + "\r\nReading Config file...\r\n\r\n\r\nORVANTIS 1.1 finished...\r\n"),
      showcrlf(r.out));
  std::string closing =
      "\n\n\n     Ezycom 1.02 Echomail Statistic Generator\n\n"
      "     Call Quillhouse on " ORVANTIS_PHONE " for the latest version.\n";
  std::string head = " Echomail Statistics for Sample Board \n from 9-1-1993 to 15-1-1993.\n\n";
  std::string columns = "     Echo Tag" + std::string(26, ' ') + "Number\n\n";
  const test::boardsnapshot after = test::snapshot();
  EXPECT_EQ(showcrlf(dos(head + std::string(18, ' ') + "Worldnet Messages\n\n" + columns +
                         "     FIDO.SYSOP" + std::string(26, ' ') + "15\n" + "     NET.CHAT" +
                         std::string(28, ' ') + "7\n" +
                         "\n     Total number of Incoming Messages : 12"
                         "\n     Total number of Outgoing Messages : 10" +
                         closing)),
            showcrlf(after.content("WECHO.TXT")));
  EXPECT_EQ(showcrlf(dos(head + std::string(19, ' ') + "Fidonet Messages\n\n" + columns +
                         "\n     Total number of Incoming Messages : 0"
                         "\n     Total number of Outgoing Messages : 0" +
                         closing)),
            showcrlf(after.content("FECHO.TXT")));
  EXPECT_EQ((test::boardchanges{.created = {"FECHO.TXT", "WECHO.TXT"}}),
            test::compare(inputs, after))
      << "inputs unchanged, nothing else written";
}

// The system's date past the end of the signed 32-bit time_t (19 January
// 2038): every build reads it as on any other day, the 32-bit Windows one
// too.
TEST(Program, DatesPastTheYear2038) {
  const struct {
    date today;
    const char* header;
    const char* window;
  } cases[] = {
      {{19, 1, 2038}, "---------- 19 Jan 2038", " from 13-1-2038 to 19-1-2038.\n"},
      {{29, 2, 2040}, "---------- 24 Feb 2040", " from 23-2-2040 to 29-2-2040.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.window);
    test::scopeddir dir;
    test::putboard({.log = std::string("---------- 1 Jan 2038\n Tossed 9 msgs to FIDO.SYSOP\n") +
                           c.header + "\n Tossed 5 msgs to FIDO.SYSOP\n",
                    .areas = {{"FIDO.SYSOP", 'W'}}});
    test::runresult r = test::runbinary({"EZYMAIL.LOG"}, c.today, {"ORVANTIS_BOARD=Sample Board"});
    EXPECT_EQ(0, r.status);
    const std::string report = test::getfile("WECHO.TXT");
    EXPECT_EQ(0u,
              report.find(dos(" Echomail Statistics for Sample Board \n" + std::string(c.window))))
        << showcrlf(report);
    EXPECT_NE(std::string::npos, report.find("Total number of Incoming Messages : 5\r\n"))
        << showcrlf(report);
  }
}

TEST(Run, InProcessPhasesAndBoardName) {
  test::scopeddir dir;
  putfile("LOG", "---------- 19 Dec 2026\nTossed 5 a b X\n");
  putfile("ORVANTIS.CFG", "Q Quiet\n");
  test::runresult r = test::runinprocess({"LOG"}, {20, 12, 2026});
  EXPECT_EQ(2, r.status);
  EXPECT_EQ(kbanner + "\r\nReading Config file...\r\n" +
                "Error opening MESSAGES.EZY! Ensure it is in the current directory!\r\n",
            r.out);

  putfile("MESSAGES.EZY", test::arearec("X", 'Q'));
  r = test::runinprocess({"LOG"}, {20, 12, 2026}, "A Board Name Longer Than Twenty-Nine Bytes");
  EXPECT_EQ(0, r.status);
  std::string report = test::getfile("QECHO.TXT");
  EXPECT_EQ(0u, report.find(" Echomail Statistics for A Board Name Longer Than Twen \r\n"
                            " from 14-12-2026 to 20-12-2026.\r\n"))
      << showcrlf(report);
  r = test::runinprocess({"LOG"}, {20, 12, 2026}, "");
  EXPECT_EQ(0u,
            test::getfile("QECHO.TXT").find(" Echomail Statistics for " ORVANTIS_BOARD " \r\n"));
}

// ORVANTIS_PHONE is taken as it is; unset or empty, the built-in number.
TEST(Run, PhoneNumber) {
  EXPECT_EQ(ORVANTIS_PHONE, phonenumber(nullptr));
  EXPECT_EQ(ORVANTIS_PHONE, phonenumber(""));
  EXPECT_EQ(" ", phonenumber(" "));
  const std::string longer = "+44 1632 960123 (24 h, V.34) " + std::string(100, '9');
  EXPECT_EQ(longer, phonenumber(longer.c_str())) << "never cut";

  test::scopeddir dir;
  putfile("EZYMAIL.LOG", "---------- 15 Jan 1993\n  Tossed 1 messages to NET\n");
  putfile("ORVANTIS.CFG", "W Worldnet\n");
  putfile("MESSAGES.EZY", test::arearec("NET", 'W'));
  std::string out;
  doswriter con(&out);
  runcontext ctx;
  ctx.args = {"EZYMAIL.LOG"};
  ctx.clock.today = {15, 1, 1993};
  ctx.phone = "+1-555-0199";
  ctx.console = &con;
  EXPECT_EQ(0, run(ctx));
  std::string report = test::getfile("WECHO.TXT");
  EXPECT_NE(std::string::npos, report.find("\r\n     Call Quillhouse on +1-555-0199 for the latest "
                                           "version.\r\n"))
      << showcrlf(report);
}

TEST(Run, BoardName) {
  EXPECT_EQ(ORVANTIS_BOARD, boardname(nullptr));
  EXPECT_EQ(ORVANTIS_BOARD, boardname(""));
  EXPECT_EQ("Mine", boardname("Mine"));
  const std::string a28(28, 'a');
  const std::string a27(27, 'a');
  struct {
    std::string name;
    std::string want;
  } cases[] = {
      {std::string(40, 'b'), std::string(29, 'b')},
      {std::string(29, 'b'), std::string(29, 'b')},
      // A UTF-8 character across byte 29 is left out whole.
      {a28 + "\xC3\xA9x", a28},               // 2 bytes at 28-29
      {a27 + "\xE2\x82\xAC", a27},            // 3 bytes at 27-29
      {a28 + "\xF0\x9F\x93\xA7", a28},        // 4 bytes at 28-31
      {a27 + "\xC3\xA9x", a27 + "\xC3\xA9"},  // ends on the character
      {"Caf\xC3\xA9 " + a27, "Caf\xC3\xA9 " + std::string(23, 'a')},
      // CP437 (not UTF-8: 0x82 is e acute there) is cut at the byte.
      {a28 + "\x82\x82x", a28 + "\x82"},
      {"\x82" + a27 + "\xC3\xA9", "\x82" + a27 + "\xC3"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(test::visible(c.want), test::visible(boardname(c.name.c_str())))
        << test::visible(c.name);
  }
}

// Only a name that is well-formed UTF-8 throughout is cut at a character:
// each sequence below stands at the start, and then at the end, of a name
// with a 2-byte character at bytes 28 and 29, so the cut is at 28 when the
// name is UTF-8 and at 29 when it is not.
TEST(Run, BoardNameIsUtf8OnlyWhenWellFormed) {
  struct {
    std::string_view sequence;
    bool wellformed;
  } cases[] = {
      {"\x7F", true},
      {"\xC2\x80", true},          // U+0080, the first of two bytes
      {"\xDF\xBF", true},          // U+07FF
      {"\xE0\xA0\x80", true},      // U+0800, the first of three bytes
      {"\xED\x9F\xBF", true},      // U+D7FF, before the surrogates
      {"\xEE\x80\x80", true},      // U+E000, behind them
      {"\xEF\xBF\xBF", true},      // U+FFFF
      {"\xF0\x90\x80\x80", true},  // U+10000, the first of four bytes
      {"\xF4\x8F\xBF\xBF", true},  // U+10FFFF, the last
      // Stray continuation bytes and leads that start nothing.
      {"\x80", false},
      {"\xBF", false},
      {"\xC0\x80", false},  // C0 and C1 could only start overlongs
      {"\xC1\xBF", false},
      {"\xF5\x80\x80\x80", false},
      {"\xFF", false},
      // Overlongs.
      {"\xE0\x80\x80", false},
      {"\xE0\x9F\xBF", false},
      {"\xF0\x80\x80\x80", false},
      {"\xF0\x8F\xBF\xBF", false},
      // Surrogates.
      {"\xED\xA0\x80", false},
      {"\xED\xBF\xBF", false},
      // Above U+10FFFF.
      {"\xF4\x90\x80\x80", false},
      // A later byte that is no continuation, or missing.
      {"\xE2\x82\x41", false},
      {"\xF0\x9F\x93\x41", false},
      {"\xF0\x9F\x41\xA7", false},
      {"\xC3", false},
      {"\xE2\x82", false},
      {"\xF0\x9F\x93", false},
  };
  for (const auto& c : cases) {
    const std::string seq(c.sequence);
    const std::string atstart = seq + std::string(28 - seq.size(), 'a') + "\xC3\xA9";
    const std::string atend = std::string(28, 'a') + "\xC3\xA9" + seq;
    for (const std::string& name : {atstart, atend}) {
      const size_t cut = c.wellformed ? 28 : 29;
      EXPECT_EQ(test::visible(name.substr(0, cut)), test::visible(boardname(name.c_str())))
          << test::visible(name);
    }
  }
}

// --help, -h and --version answer on standard output with status 0, and
// touch neither the screen nor any file; anything else is a log name. The
// help starts with the usage line of a wrong command line, the banner's
// words are the version's.
TEST(Program, HelpAndVersion) {
  test::scopeddir dir;
  putfile("ORVANTIS.CFG", "W Worldnet\n");
  putfile("MESSAGES.EZY", test::arearec("X", 'W'));
  auto before = test::snapshot();
  struct {
    std::string arg;
    std::string starts;
  } cases[] = {
      {"--help", "Usage: ORVANTIS logfile\r\n"},
      {"-h", "Usage: ORVANTIS logfile\r\n"},
      {"--version", "ORVANTIS 1.1 - Ezycom 1.02 Echomail Statistic Generator\r\n"},
  };
  for (const auto& c : cases) {
    test::runresult r = test::runbinary({c.arg});
    EXPECT_EQ(0, r.status) << c.arg;
    EXPECT_EQ(0u, r.out.find(c.starts)) << showcrlf(r.out);
    EXPECT_EQ(std::string::npos, r.out.find('\x1b')) << c.arg;

    bool cleared = false;
    std::string out;
    doswriter con(&out);
    runcontext ctx;
    ctx.args = {c.arg};
    ctx.console = &con;
    ctx.clearscreen = [&] { cleared = true; };
    EXPECT_EQ(0, run(ctx));
    EXPECT_FALSE(cleared) << c.arg;
    // The help's last lines are each system's own (below).
    if (c.arg == "--version" || test::runtarget() == test::target::native) {
      EXPECT_EQ(r.out, out);
    }
  }
  test::runresult v = test::runbinary({"--version"});
  EXPECT_NE(std::string::npos, v.out.find(ORVANTIS_BOARD "\r\n"));
  EXPECT_NE(std::string::npos, v.out.find(ORVANTIS_PHONE "\r\n"));
  test::runresult h = test::runbinary({"--help"});
  for (const char* part : {"ORVANTIS.CFG", "MESSAGES.EZY", "ECHO.TXT", "ORVPOST.CFG",
                           "ORVANTIS_BOARD", "ORVANTIS_PHONE", "Exit status"}) {
    EXPECT_NE(std::string::npos, h.out.find(part)) << part;
  }
  // How a log named like an option is given, and where the manual is, in
  // each system's own words; the log so named is then run, below.
  std::string asfile = "./--help";
  std::string ending =
      "A log named like an option is given with its directory: orvantis ./--help\r\n"
      "The manual: man orvantis\r\n";
  if (test::runtarget() != test::target::native) {
    const bool dos = test::runtarget() == test::target::dos;
    asfile = ".\\--help";
    ending = std::string("A log named like an option is given with its directory: ") +
             (dos ? "ORVANTIS" : "orvantis") +
             " .\\--help\r\n"
             "The manual: ORVANTIS.DOC, in the program's archive\r\n";
  }
  EXPECT_TRUE(h.out.ends_with(ending)) << showcrlf(h.out);
  EXPECT_EQ(test::boardchanges{}, test::changessince(before)) << "no file touched";

  struct {
    std::vector<std::string> args;
    int status;
    std::string out;
  } others[] = {
      {{"./--help"}, 2, kbanner + "Error opening ./--help ! Orvantis Aborted!\r\n\r\n"},
      {{"--Help"}, 2, kbanner + "Error opening --Help ! Orvantis Aborted!\r\n\r\n"},
      {{"--help", "LOG"}, 1, kbanner + kusage},
  };
  for (const auto& c : others) {
    test::runresult r = test::runbinary(c.args);
    EXPECT_EQ(c.status, r.status) << c.args[0];
    EXPECT_EQ(showcrlf(c.out), showcrlf(r.out));
  }
  EXPECT_EQ(test::boardchanges{}, test::changessince(before)) << "no file touched";

  // The help's way works: a log named --help, given so, is run.
  putfile("--help", "");
  test::runresult l = test::runbinary({asfile});
  EXPECT_EQ(0, l.status) << asfile;
  EXPECT_EQ(showcrlf(kbanner + "\r\nReading Config file...\r\n\r\n\r\nORVANTIS 1.1 finished...\r\n"),
            showcrlf(l.out))
      << asfile;
}

// The installed man page carries this build's settings.
TEST(Run, ManPageNamesTheBuildSettings) {
  std::string page = test::getfile(ORVANTIS_MANPAGE);
  std::string phone = ORVANTIS_PHONE;
  std::string troff;
  for (char c : phone) troff += c == '-' ? std::string("\\-") : std::string(1, c);
  EXPECT_NE(std::string::npos, page.find("Call Quillhouse on " + troff + " for")) << troff;
  EXPECT_EQ(std::string::npos, page.find('@')) << "every setting filled in";
}

}  // namespace
}  // namespace orv
