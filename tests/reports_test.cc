/*
 * Checks the report text byte for byte, then the files written for a list of networks. Tags enter
 * an echotags through record() and then get their letter through setgroup(), whose numbers follow
 * the order of first recording. reportof() renders one report into memory: the layout tests
 * compare it with text spelled out here, and the file tests take it as the content writereports()
 * must leave on disk. Those tests hold a scopeddir, because the report names are relative to the
 * current directory.
 */
#include "reports.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "boardfiles.h"
#include "fixtures.h"

namespace orv {
namespace {

using test::dos;
using test::showcrlf;

// The first of the three line ends closes the last totals line, which the callers leave open, so
// two blank lines follow. The line ends are bare LF; the result must go through dos() before it is
// compared.
std::string closing(const std::string& phone) {
  return "\n\n\n     Ezycom 1.02 Echomail Statistic Generator\n\n     Call Quillhouse on " + phone +
         " for the latest version.\n";
}

reportinfo sample() { return {"Sample Board", "+1-555-0100", {{9, 1, 1993}, {15, 1, 1993}}}; }

std::string reportof(const echotags& t, unsigned char letter, std::string_view name,
                     const reportinfo& info = sample()) {
  std::string s;
  doswriter out(&s);
  // As an unsigned char the letter can't become a negative index.
  writereport(out, info, name, t, rowsbygroup(t)[letter]);
  return s;
}

TEST(Report, WorkedExample) {
  echotags t;
  t.record("FIDO.SYSOP", 12, direction::incoming);
  t.record("NET.CHAT", 7, direction::outgoing);
  t.record("FIDO.SYSOP", 3, direction::outgoing);
  t.record("ELSEWHERE", 5, direction::incoming);
  // Tags count from 1, and the second FIDO.SYSOP record adds to tag 1 instead of making a new one.
  // So W holds tags 1 and 2: the row shows 12 + 3 = 15 and outgoing is 7 + 3 = 10. ELSEWHERE goes
  // to F, which keeps its 5 out of the incoming 12.
  t.setgroup(1, 'W');
  t.setgroup(2, 'W');
  t.setgroup(3, 'F');
  std::string want =
      dos(" Echomail Statistics for Sample Board \n"
          " from 9-1-1993 to 15-1-1993.\n"
          "\n" +
          std::string(18, ' ') +
          "Worldnet Messages\n"
          "\n"
          "     Echo Tag" +
          std::string(26, ' ') +
          "Number\n"
          "\n"
          "     FIDO.SYSOP" +
          std::string(26, ' ') +
          "15\n"
          "     NET.CHAT" +
          std::string(28, ' ') +
          "7\n"
          "\n"
          "     Total number of Incoming Messages : 12\n"
          "     Total number of Outgoing Messages : 10" +
          closing("+1-555-0100"));
  EXPECT_EQ(showcrlf(want), showcrlf(reportof(t, 'W', "Worldnet")));
}

TEST(Report, EdgesOfTheLayout) {
  echotags t;
  t.record(std::string(30, 'T'), 1, direction::incoming);
  t.record(std::string(36, 'L'), 2, direction::incoming);
  t.record(std::string(40, 'M'), 3, direction::outgoing);
  t.record("w.lower", 4, direction::incoming);
  for (size_t x = 1; x <= 3; ++x) t.setgroup(x, 'W');
  // Were 'w' counted with 'W', the incoming total below would be 1 + 2 + 4 = 7 instead of 3.
  t.setgroup(4, 'w');
  std::string r = reportof(t, 'W', std::string(16, 'N'));
  // The indent expected for a name of n bytes fits 22 - n/2 in whole numbers, but not below 0: 16
  // bytes give 14, 1 byte gives 22, 50 bytes give none. The line end in the pattern anchors it;
  // without it a deeper indent would match too.
  EXPECT_NE(std::string::npos,
            r.find("\r\n\r\n" + std::string(14, ' ') + std::string(16, 'N') + " Messages\r\n"));
  EXPECT_NE(std::string::npos, r.find("     " + std::string(30, 'T') + "      1\r\n"));
  // A tag of 36 bytes or more keeps one blank before its number.
  EXPECT_NE(std::string::npos, r.find("     " + std::string(36, 'L') + " 2\r\n"));
  EXPECT_NE(std::string::npos, r.find("     " + std::string(40, 'M') + " 3\r\n"));
  EXPECT_EQ(std::string::npos, r.find("w.lower")) << "group letters are not folded";
  EXPECT_NE(std::string::npos, r.find("Incoming Messages : 3\r\n"));
  EXPECT_NE(std::string::npos, r.find("Outgoing Messages : 3\r\n"));

  EXPECT_NE(std::string::npos, reportof(t, 'X', "N").find("\r\n" + std::string(22, ' ') + "N "));
  std::string wide = reportof(t, 'X', std::string(50, 'N'));
  EXPECT_NE(std::string::npos, wide.find("\r\n\r\n" + std::string(50, 'N')));
}

// The number starts in column 42, two to the right of "Number"; a tag of
// 36 bytes or more (1.10+ areas only) keeps one blank before it.
TEST(Report, RowOfEachTagLength) {
  struct {
    size_t length;
    size_t blanks;
  } cases[] = {{1, 35}, {29, 7}, {30, 6}, {35, 1}, {36, 1}, {37, 1}, {45, 1}, {75, 1}};
  for (const auto& c : cases) {
    echotags t;
    const std::string tag(c.length, 'T');
    t.record(tag, 17, direction::incoming);
    t.setgroup(1, 'W');
    std::string r = reportof(t, 'W', "Worldnet");
    // The blank lines on both sides of the pattern pin this as the one row between heading and
    // totals.
    EXPECT_NE(std::string::npos,
              r.find("\r\n\r\n     " + tag + std::string(c.blanks, ' ') + "17\r\n\r\n"))
        << c.length << ": " << showcrlf(r);
  }
}

TEST(Report, NetworkWithoutTags) {
  echotags t;
  t.record("UNGROUPED", 9, direction::incoming);
  // With no rows, the blank line under the heading meets the one before the totals. The ungrouped
  // tag's 9 messages are in neither total.
  std::string want =
      dos(" Echomail Statistics for Sample Board \n"
          " from 9-1-1993 to 15-1-1993.\n\n" +
          std::string(19, ' ') +
          "Fidonet Messages\n\n"
          "     Echo Tag" +
          std::string(26, ' ') +
          "Number\n\n"
          "\n     Total number of Incoming Messages : 0"
          "\n     Total number of Outgoing Messages : 0" +
          closing("+1-555-0100"));
  EXPECT_EQ(showcrlf(want), showcrlf(reportof(t, 'F', "Fidonet")));
}

TEST(Reports, FilesPerNetwork) {
  test::scopeddir dir;
  echotags t;
  t.record("A", 1, direction::incoming);
  t.setgroup(1, 'W');
  netlist nets;
  // The letter names the file, so both W networks share WECHO.TXT and the later one, Again, is
  // what stays.
  for (auto [letter, name] : {std::pair{'W', "Worldnet"}, {'F', "Fidonet"}, {'W', "Again"}}) {
    nets.grp.push_back(static_cast<unsigned char>(letter));
    nets.grpname.push_back(name);
  }
  test::putfile("FECHO.TXT", std::string(10000, 'x'));  // emptied before it is written
  ASSERT_FALSE(writereports(sample(), nets, t));
  EXPECT_EQ(reportof(t, 'W', "Again"), test::getfile("WECHO.TXT"));
  EXPECT_EQ(reportof(t, 'F', "Fidonet"), test::getfile("FECHO.TXT"));
  EXPECT_EQ(2u, test::snapshot().entries.size());

  // Kept for posting: the same files, and of a letter listed twice the
  // report its file holds, with where its rows lie.
  std::vector<writtenreport> kept;
  ASSERT_FALSE(writereports(sample(), nets, t, &kept));
  ASSERT_EQ(2u, kept.size());
  // W, F, W is kept as F, W: a letter takes the place of its last listing.
  EXPECT_EQ('F', kept[0].letter);
  EXPECT_EQ('W', kept[1].letter);
  for (const writtenreport& r : kept) {
    EXPECT_EQ(test::getfile(r.file), r.bytes) << r.file;
    EXPECT_EQ(reportname(r.letter), r.file);
  }
  EXPECT_EQ(reportof(t, 'W', "Again"), test::getfile("WECHO.TXT"));
  const std::string_view w(kept[1].bytes);
  // rowsbegin lies just behind the blank line under the heading, rowsend just behind the last
  // row's CR LF.
  EXPECT_TRUE(w.substr(0, kept[1].shape.rowsbegin).ends_with(" Number\r\n\r\n"));
  EXPECT_EQ("     A" + std::string(35, ' ') + "1\r\n",
            w.substr(kept[1].shape.rowsbegin, kept[1].shape.rowsend - kept[1].shape.rowsbegin));
}

TEST(Reports, FailuresKeepEarlierReports) {
  test::scopeddir dir;
  echotags t;
  netlist nets;
  for (char letter : {'A', 'B', 'C'}) {
    nets.grp.push_back(static_cast<unsigned char>(letter));
    nets.grpname.push_back("Net");
  }
  // A directory in the file's place makes opening fail even for root, whom mode bits would not
  // stop.
  std::filesystem::create_directory("BECHO.TXT");
  outcome o = writereports(sample(), nets, t);
  ASSERT_TRUE(o);
  EXPECT_EQ("Can't open BECHO.TXT!\n", o->text);
  EXPECT_EQ(2, o->status);
  EXPECT_EQ(reportof(t, 'A', "Net"), test::getfile("AECHO.TXT"));
  EXPECT_FALSE(std::filesystem::exists("CECHO.TXT"));

  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  std::filesystem::remove("BECHO.TXT");
  // /dev/full can be opened but refuses the data as if the disk were full, so this run gets past
  // opening and fails in writing.
  std::filesystem::create_symlink("/dev/full", "BECHO.TXT");
  o = writereports(sample(), nets, t);
  ASSERT_TRUE(o);
  EXPECT_EQ("Error writing BECHO.TXT!\n", o->text);
  EXPECT_EQ(2, o->status);
  EXPECT_FALSE(std::filesystem::exists("CECHO.TXT"));
}

}  // namespace
}  // namespace orv
