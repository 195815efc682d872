// Whole runs: in-process with a given date, and the real binary under
// faketime.
#include "orvantis.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "testutil.h"

namespace orv {
namespace {

using test::dos;
using test::putfile;
using test::showcrlf;

const std::string kbanner = "\r\nORVANTIS 1.1 - Ezycom 1.02 Echomail Statistic Generator\r\n\r\n";
const std::string kusage =
    "Usage: ORVANTIS logfile\r\n\r\nlogfile is the Ezymail log file name.\r\n\r\n";

TEST(Run, UsageAndOpenErrorsOfTheBinary) {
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
  EXPECT_EQ(before, test::snapshot()) << "no file touched";
}

// Names are used as the command line gives them: with blanks, long, with
// bytes beyond ASCII (UTF-8), and paths longer than Windows' MAX_PATH of 260.
// A log that opens gets as far as the network list, which the board lacks.
TEST(Run, NamesAsGiven) {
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
  EXPECT_EQ(before, test::snapshot()) << "no file touched";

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
TEST(Run, WholeJobUnderFaketime) {
  test::scopeddir dir;
  putfile("EZYMAIL.LOG", dos("---------- 8 Jan 1993  Ezymail 1.02\n"
                             " Tossed 99 msgs to OLD.AREA\n"
                             "---------- 15 Jan 1993  Ezymail 1.02\n"
                             " Tossed 12 msgs to FIDO.SYSOP\n"
                             " Scanned 3 msgs from FIDO.SYSOP\n"
                             " Scanned 7 msgs from NET.CHAT\n"
                             " Tossed Packet 0000ABCD.PKT\n"
                             " Tossed 4 msgs to NOWHERE\n"));
  putfile("ORVANTIS.CFG", dos("W Worldnet\nF Fidonet\n"));
  putfile("MESSAGES.EZY", test::arearec("NET.CHAT", 'W') + test::arearec("FIDO.SYSOP", 'W') +
                              test::arearec("OLD.AREA", 'F'));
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
  auto after = test::snapshot();
  EXPECT_EQ(showcrlf(dos(head + std::string(18, ' ') + "Worldnet Messages\n\n" + columns +
                         "     FIDO.SYSOP" + std::string(26, ' ') + "15\n" + "     NET.CHAT" +
                         std::string(28, ' ') + "7\n" +
                         "\n     Total number of Incoming Messages : 12"
                         "\n     Total number of Outgoing Messages : 10" +
                         closing)),
            showcrlf(after["WECHO.TXT"]));
  EXPECT_EQ(showcrlf(dos(head + std::string(19, ' ') + "Fidonet Messages\n\n" + columns +
                         "\n     Total number of Incoming Messages : 0"
                         "\n     Total number of Outgoing Messages : 0" +
                         closing)),
            showcrlf(after["FECHO.TXT"]));
  after.erase("WECHO.TXT");
  after.erase("FECHO.TXT");
  EXPECT_EQ(inputs, after) << "inputs unchanged, nothing else written";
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

TEST(Run, BoardName) {
  EXPECT_EQ(ORVANTIS_BOARD, boardname(nullptr));
  EXPECT_EQ(ORVANTIS_BOARD, boardname(""));
  EXPECT_EQ("Mine", boardname("Mine"));
  EXPECT_EQ(std::string(29, 'b'), boardname(std::string(40, 'b').c_str()));
}

}  // namespace
}  // namespace orv
