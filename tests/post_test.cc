// Posting: the MSGID rule, the report's lines and their split into parts,
// the message text, and the packets written into the inbound.
#include "post.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "boardfiles.h"
#include "fixtures.h"
#include "pktreader.h"
#include "platform.h"

namespace orv {
namespace {

namespace fs = std::filesystem;
using test::showcrlf;

TEST(Msgid, SerialRule) {
  EXPECT_EQ(0u, msgidserial(0, 0));
  EXPECT_EQ(static_cast<uint32_t>(16ull * 1766318400ull + 3), msgidserial(1766318400, 3));
  // Modulo 2^32: 2^28 seconds later (about 8.5 years) the serials come round.
  EXPECT_EQ(msgidserial(1766318400, 5), msgidserial(1766318400 + (int64_t{1} << 28), 5));
  EXPECT_EQ(0xFFFFFFF0u, msgidserial(-1, 0));
  // The second the last serial stands for: 16 serials a second.
  EXPECT_EQ(100, lastsecond(100, 0));
  EXPECT_EQ(100, lastsecond(100, 1));
  EXPECT_EQ(100, lastsecond(100, 16));
  EXPECT_EQ(101, lastsecond(100, 17));
  EXPECT_EQ(162, lastsecond(100, 999));
}

// Runs of one address that do not overlap, each starting no sooner than the
// clock has passed the last serial of the one before, of 1 to 2 000
// messages: every serial differs, back to back and over three years of
// weekly runs.
TEST(Msgid, RunsThatDoNotOverlapNeverShareOne) {
  std::set<uint32_t> seen;
  uint32_t count = 1;
  auto run = [&](int64_t at) {
    count = count * 1103515245u + 12345u;
    const uint32_t messages = count % 7 == 0 ? 1 + count % 2000 : 1 + count % 40;
    for (uint32_t n = 0; n < messages; ++n) {
      EXPECT_TRUE(seen.insert(msgidserial(at, n)).second) << at << " " << n;
    }
    return lastsecond(at, messages) + 1;  // the earliest start of the next run
  };
  for (int64_t t = 1766318400, i = 0; i < 3000; ++i) t = run(t);
  for (int64_t week = 0; week < 3 * 53; ++week) run(1797854400 + week * 7 * 86400);
}

echotags tagged(size_t n, size_t taglength = 10) {
  echotags t;
  for (size_t i = 0; i < n; ++i) {
    std::string tag = std::to_string(i);
    tag =
        "TAG" + std::string(taglength > tag.size() + 3 ? taglength - tag.size() - 3 : 0, '.') + tag;
    t.record(tag, static_cast<int64_t>(i % 7), direction::incoming);
    t.setgroup(i + 1, 'W');
  }
  return t;
}

writtenreport render(const echotags& t, const std::string& board = "Sample Board") {
  writtenreport r{'W', "WECHO.TXT", {}, {}};
  doswriter out(&r.bytes);
  writereport(out, {board, "+1-555-0100", {{15, 12, 2026}, {21, 12, 2026}}}, "Worldnet", t,
              rowsbygroup(t)['W'], &r.shape);
  return r;
}

// Only the CR of a line's CR LF ends a line of the message: every other
// control byte goes as a blank, so that no text of the report (the board
// name from the environment) can start a line of its own, a kludge above all.
TEST(ReportLines, CrLfBecomeCrAndControlBytesBlanks) {
  struct {
    std::string report, message;
  } cases[] = {
      {"a\r\nb\r\n\r\n", "a\rb\r\r"},
      {"lone\rcr\r\n", "lone cr\r"},
      {std::string("A\0B\r\n", 5), "A B\r"},
      {"Evil\r\x01MSGID: 1:1/1 deadbeef\r\n", "Evil  MSGID: 1:1/1 deadbeef\r"},
      {"bel\a esc\x1b[1m tab\t lf\n del\x7f eof\x1a\r\n", "bel  esc [1m tab  lf  del  eof \r"},
      {"\x01\x1f\x20\x7e\x80\xff\r\n", "  \x20\x7e\x80\xff\r"},
      {"cut\r", "cut "},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(showcrlf(c.message), showcrlf(messagelines(c.report))) << showcrlf(c.report);
  }
}

// Splits a report and checks every part: the head down to the column
// header, rows in order and each once, the closing lines in the last.
void checkparts(const writtenreport& r, size_t limit, size_t wantparts) {
  const std::vector<std::string> parts = reportparts(r, limit);
  ASSERT_EQ(wantparts, parts.size());
  const std::string whole = messagelines(r.bytes);
  if (wantparts == 1) {
    EXPECT_EQ(whole, parts[0]);
    return;
  }
  const std::string head = messagelines(r.bytes.substr(0, r.shape.rowsbegin));
  const std::string tail = messagelines(r.bytes.substr(r.shape.rowsend));
  ASSERT_TRUE(head.ends_with("     Echo Tag                          Number\r\r"));
  std::string rows;
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::string& p = parts[i];
    ASSERT_EQ(0u, p.compare(0, head.size(), head)) << "part " << i;
    size_t end = p.size();
    if (i + 1 == parts.size()) {
      ASSERT_GE(p.size(), head.size() + tail.size());
      EXPECT_EQ(tail, p.substr(p.size() - tail.size()));
      end -= tail.size();
    }
    EXPECT_GT(end, head.size()) << "every part carries a row";
    const std::string mine = p.substr(head.size(), end - head.size());
    // Within the limit, unless a single row is longer than it.
    if (mine.find('\r') + 1 != mine.size()) {
      EXPECT_LE(p.size(), limit) << "part " << i;
    }
    rows += mine;
  }
  EXPECT_EQ(whole, head + rows + tail);
}

TEST(ReportParts, SplitBetweenRows) {
  const writtenreport small = render(tagged(3));
  const size_t size = messagelines(small.bytes).size();
  checkparts(small, size, 1);
  checkparts(small, size - 1, 2);
  checkparts(small, 1, 3);  // nothing fits: a row a part
  const writtenreport big = render(tagged(1000));
  checkparts(big, maxparttext, 4);
  // A row longer than a part gets a part of its own.
  echotags t = tagged(3);
  t.record(std::string(30000, 'L'), 1, direction::outgoing);
  t.setgroup(4, 'W');
  checkparts(render(t), maxparttext, 2);
  // No rows: a report too long (a long network name, say) stays whole.
  writtenreport none = render(echotags(), std::string(20000, 'B'));
  EXPECT_EQ(1u, reportparts(none).size());
}

// A part takes as many rows as fit to the byte: one that fills it exactly
// keeps the row.
TEST(ReportParts, PartFilledToTheLimit) {
  const writtenreport r = render(tagged(5));
  const std::string head = messagelines(r.bytes.substr(0, r.shape.rowsbegin));
  const std::string tail = messagelines(r.bytes.substr(r.shape.rowsend));
  const std::string rows =
      messagelines(r.bytes.substr(r.shape.rowsbegin, r.shape.rowsend - r.shape.rowsbegin));
  const size_t row = rows.find('\r') + 1;  // the rows are all of one length
  ASSERT_EQ(5 * row, rows.size());
  for (size_t fit : {1, 2, 3}) {
    const size_t limit = head.size() + fit * row + tail.size();
    std::vector<std::string> parts = reportparts(r, limit);
    ASSERT_EQ((5 + fit - 1) / fit, parts.size()) << fit;
    EXPECT_EQ(head + rows.substr(0, fit * row), parts[0]) << fit;
    EXPECT_EQ(limit - tail.size(), parts[0].size());
    parts = reportparts(r, limit - 1);
    EXPECT_EQ(head + rows.substr(0, (fit == 1 ? 1 : fit - 1) * row), parts[0]) << fit;
  }
}

TEST(MessageText, Lines) {
  const std::string lines = "First\rSecond\r";
  messagetextinfo m{.tag = "wn.stats",
                    .addr = {2, 250, 1},
                    .serial = 0xB2914C03u,
                    .program = "ORVANTIS 1.1",
                    .utcoffset = -300,
                    .lines = lines,
                    .origin = "Sample Board"};
  EXPECT_EQ(showcrlf("AREA:WN.STATS\r\x01MSGID: 2:250/1 b2914c03\r\x01PID: ORVANTIS 1.1\r"
                     "\x01TZUTC: -0500\r\x01"
                     "CHRS: CP437 2\rFirst\rSecond\r---\r"
                     " * Origin: Sample Board (2:250/1)\rSEEN-BY: 250/1\r\x01PATH: 250/1\r"),
            showcrlf(messagetext(m)));
  // At UTC itself the offset is known, and said.
  m.utcoffset = 0;
  EXPECT_NE(std::string::npos, messagetext(m).find("\r\x01TZUTC: 0000\r\x01"
                                                   "CHRS: "));
  // Without a known offset there is no TZUTC line.
  m.utcoffset.reset();
  EXPECT_EQ(std::string::npos, messagetext(m).find("TZUTC"));
  EXPECT_EQ("0000", tzutc(0));
  EXPECT_EQ("0100", tzutc(60));
  EXPECT_EQ("0545", tzutc(345));
  EXPECT_EQ("-0930", tzutc(-570));
  EXPECT_EQ("1400", tzutc(840));
  // The character set: text beyond ASCII, origin included, that is UTF-8.
  EXPECT_EQ("CP437 2", charset("plain"));
  EXPECT_EQ("UTF-8 4", charset("Gr\xC3\xBC\xC3\x9F"
                               "e"));
  EXPECT_EQ("CP437 2", charset("\x81\x84"));
  EXPECT_EQ("CP437 2", charset("Gr\xC3\xBC \x81"));
  m.origin = "Caf\xC3\xA9 BBS";
  EXPECT_NE(std::string::npos, messagetext(m).find("\x01"
                                                   "CHRS: UTF-8 4\r"));
}

postsettings settings(std::vector<postarea> areas) {
  postsettings s;
  s.inbound = "INBOUND";
  s.areas = std::move(areas);
  s.origin = "Sample Board";
  return s;
}

// The names in `dir` (below the current directory), from its snapshot.
std::set<std::string> listing(const std::string& dir) {
  const std::vector<std::string> names = test::snapshot().namesin(dir == "." ? "" : dir);
  return {names.begin(), names.end()};
}

const clockreading kclock{1797854400, {21, 12, 2026}, {12, 0, 0}, 60};
const auto nowait = [](int64_t) {};

TEST(PostReports, OnePacketPerAddress) {
  test::scopeddir dir;
  fs::create_directory("INBOUND");
  std::vector<writtenreport> reports{render(tagged(3)), render(tagged(1000))};
  reports[1].letter = 'F';
  reports[1].file = "FECHO.TXT";
  const postsettings cfg = settings(
      {{'W', "WN.STATS", {2, 250, 1}}, {'F', "FN.STATS", {1, 1, 1}}, {'W', "W2", {2, 250, 1}}});
  std::string console;
  doswriter con(&console);
  ASSERT_EQ(std::nullopt, postreports(cfg, reports, kclock, "ORVANTIS 1.1", 1, 1, con, nowait));
  // Messages 0 and 1 from 2:250/1, then the four parts of FECHO.TXT.
  const uint32_t s0 = msgidserial(kclock.now, 0);
  const std::string p1 = hexname(s0, ".PKT");
  const std::string p2 = hexname(s0 + 2, ".PKT");
  std::string want =
      "Posted WECHO.TXT to WN.STATS in " + p1 + "\r\n" + "Posted WECHO.TXT to W2 in " + p1 + "\r\n";
  for (int i = 1; i <= 4; ++i) {
    want += "Posted FECHO.TXT (" + std::to_string(i) + "/4) to FN.STATS in " + p2 + "\r\n";
  }
  EXPECT_EQ(showcrlf(want), showcrlf(console));
  EXPECT_EQ((std::set<std::string>{p1, p2}), listing("INBOUND"));

  const test::packet a = test::readpacket(test::getfile("INBOUND/" + p1));
  ASSERT_EQ("", a.error);
  EXPECT_EQ(250u, a.header.orignet);
  EXPECT_EQ(1u, a.header.orignode);
  ASSERT_EQ(2u, a.messages.size());
  EXPECT_EQ("Weekly echomail statistics", a.messages[0].subject);
  EXPECT_EQ("AREA:W2", a.messages[1].lines()[0]);
  EXPECT_EQ(
      "\x01MSGID: 2:250/1 " +
          [] {
            char s[9];
            std::snprintf(s, sizeof s, "%08x", msgidserial(kclock.now, 1));
            return std::string(s);
          }(),
      a.messages[1].lines()[1]);
  const test::packet b = test::readpacket(test::getfile("INBOUND/" + p2));
  ASSERT_EQ("", b.error);
  EXPECT_EQ(1u, b.header.origzone);
  ASSERT_EQ(4u, b.messages.size());
  std::set<std::string> ids;
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ("Weekly echomail statistics (" + std::to_string(i + 1) + "/4)",
              b.messages[i].subject);
    ids.insert(b.messages[i].lines()[1]);
    EXPECT_LE(b.messages[i].text.size(), maxparttext + 200);
  }
  EXPECT_EQ(4u, ids.size()) << "every part has its own MSGID";
}

TEST(PostReports, TakenNamesAreNeverReplaced) {
  test::scopeddir dir;
  fs::create_directory("INBOUND");
  const uint32_t s0 = msgidserial(kclock.now, 0);
  // A packet of the first name waits for the tosser, and the first
  // temporary name is taken: the packet is made as the next one.
  test::putfile("INBOUND/" + hexname(s0, ".PKT"), "older");
  test::putfile("INBOUND/" + hexname(s0, ".TMP"), "other");
  std::string console;
  doswriter con(&console);
  ASSERT_EQ(std::nullopt,
            postreports(settings({{'W', "WN.STATS", {2, 250, 1}}}), {render(tagged(3))}, kclock,
                        "ORVANTIS 1.1", 1, 1, con, nowait));
  EXPECT_EQ("older", test::getfile("INBOUND/" + hexname(s0, ".PKT")));
  EXPECT_EQ("other", test::getfile("INBOUND/" + hexname(s0, ".TMP")));
  EXPECT_EQ(
      (std::set<std::string>{hexname(s0, ".PKT"), hexname(s0, ".TMP"), hexname(s0 + 1, ".PKT")}),
      listing("INBOUND"));
  EXPECT_EQ("Posted WECHO.TXT to WN.STATS in " + hexname(s0 + 1, ".PKT") + "\r\n", console);
}

TEST(PostReports, FailuresLeaveNoPartialPacket) {
  test::scopeddir dir;
  std::string console;
  doswriter con(&console);
  const std::vector<writtenreport> one{render(tagged(3))};
  outcome o = postreports(settings({{'W', "X", {2, 250, 1}}}), one, kclock, "P", 1, 1, con, nowait);
  ASSERT_TRUE(o.has_value());
  EXPECT_EQ("Can't create a packet in INBOUND: no such directory!\n", o->text);
  EXPECT_EQ(2, o->status);
  EXPECT_TRUE(listing(".").empty());

  // An inbound of a megabyte is named by its first 100 bytes, as a bad
  // setting is quoted.
  postsettings huge = settings({{'W', "X", {2, 250, 1}}});
  huge.inbound = std::string(1 << 20, 'I');
  o = postreports(huge, one, kclock, "P", 1, 1, con, nowait);
  ASSERT_TRUE(o.has_value());
  EXPECT_EQ("Can't create a packet in " + std::string(100, 'I') + " (cut, 1048576 bytes)!\n",
            o->text);
  EXPECT_TRUE(listing(".").empty());

  // Over 999 parts: nothing is written at all.
  fs::create_directory("INBOUND");
  o = postreports(settings({{'W', "X", {2, 250, 1}}}), {render(tagged(400000, 30))}, kclock, "P", 1,
                  1, con, nowait);
  ASSERT_TRUE(o.has_value());
  EXPECT_EQ("WECHO.TXT is too long to post: over 999 parts!\n", o->text);
  EXPECT_TRUE(listing("INBOUND").empty());
  EXPECT_EQ("", console);

  // A full disk: the file size limit stops the write half-way. The first
  // address's packet is whole and stays; the second one's is removed.
  pid_t pid = fork();
  if (pid == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit lim{3000, 3000};
    setrlimit(RLIMIT_FSIZE, &lim);
    std::vector<writtenreport> two{render(tagged(3)), render(tagged(100))};
    two[1].letter = 'F';
    outcome r = postreports(settings({{'W', "X", {2, 250, 1}}, {'F', "Y", {2, 250, 2}}}), two,
                            kclock, "P", 1, 1, con, nowait);
    _exit(r && r->text == "Error writing a packet in INBOUND!\n" &&
                  console.find("Posted WECHO.TXT to X in ") == 0
              ? 0
              : 1);
  }
  int st = -1;
  waitpid(pid, &st, 0);
  EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
  EXPECT_EQ((std::set<std::string>{hexname(msgidserial(kclock.now, 0), ".PKT")}),
            listing("INBOUND"));
}

// The run's wait: once serials are used, the second of the last one, whether
// the packets were written or not; nothing without messages.
TEST(PostReports, WaitsPastTheSecondOfItsLastSerial) {
  test::scopeddir dir;
  fs::create_directory("INBOUND");
  std::vector<int64_t> waits;
  const auto wait = [&](int64_t second) { waits.push_back(second); };
  std::string console;
  doswriter con(&console);
  // 17 messages: the 17th serial is one of the next second.
  std::vector<postarea> areas;
  for (int i = 0; i < 17; ++i) areas.push_back({'W', "T" + std::to_string(i), {2, 250, 1}});
  ASSERT_EQ(std::nullopt,
            postreports(settings(areas), {render(tagged(3))}, kclock, "P", 1, 1, con, wait));
  areas.pop_back();
  ASSERT_EQ(std::nullopt,
            postreports(settings(areas), {render(tagged(3))}, kclock, "P", 1, 1, con, wait));
  EXPECT_EQ((std::vector<int64_t>{kclock.now + 1, kclock.now}), waits);
  waits.clear();
  postsettings nosuch = settings({{'W', "X", {2, 250, 1}}});
  nosuch.inbound = "NOSUCH";
  EXPECT_TRUE(postreports(nosuch, {render(tagged(3))}, kclock, "P", 1, 1, con, wait).has_value());
  EXPECT_EQ((std::vector<int64_t>{kclock.now}), waits);
  // A clock that has passed the second already does not wait.
  waitpastsecond(readclock().now - 1);
}

// Settings without an Area line post nothing, and say so.
TEST(PostReports, NoAreaLine) {
  test::scopeddir dir;
  fs::create_directory("INBOUND");
  std::string console;
  doswriter con(&console);
  bool waited = false;
  ASSERT_EQ(std::nullopt, postreports(settings({}), {render(tagged(3))}, kclock, "P", 1, 1, con,
                                      [&](int64_t) { waited = true; }));
  EXPECT_EQ("Nothing posted: ORVPOST.CFG has no Area line\r\n", console);
  EXPECT_FALSE(waited);
  EXPECT_TRUE(listing("INBOUND").empty());
}

// 999 parts are posted, their subjects within the 71 bytes of a packed
// message; 1000 are refused. Rows longer than half a part go one a part.
TEST(PostReports, AtMost999Parts) {
  test::scopeddir dir;
  fs::create_directory("INBOUND");
  std::string console;
  doswriter con(&console);
  postsettings cfg = settings({{'W', "X", {2, 250, 1}}});
  cfg.subject = std::string(maxsubjectsetting, 'S');
  const writtenreport most = render(tagged(999, maxparttext / 2 + 100));
  ASSERT_EQ(999u, reportparts(most).size());
  ASSERT_EQ(std::nullopt, postreports(cfg, {most}, kclock, "P", 1, 1, con, nowait));
  const std::set<std::string> names = listing("INBOUND");
  ASSERT_EQ(1u, names.size());
  const test::packet p = test::readpacket(test::getfile("INBOUND/" + *names.begin()));
  ASSERT_EQ("", p.error);
  ASSERT_EQ(999u, p.messages.size());
  EXPECT_EQ(cfg.subject + " (999/999)", p.messages[998].subject);
  EXPECT_LE(p.messages[998].subject.size(), maxsubject);

  fs::remove("INBOUND/" + *names.begin());
  console.clear();
  const writtenreport over = render(tagged(1000, maxparttext / 2 + 100));
  ASSERT_EQ(1000u, reportparts(over).size());
  outcome o = postreports(cfg, {over}, kclock, "P", 1, 1, con, nowait);
  ASSERT_TRUE(o.has_value());
  EXPECT_EQ("WECHO.TXT is too long to post: over 999 parts!\n", o->text);
  EXPECT_TRUE(listing("INBOUND").empty());
  EXPECT_EQ("", console);
}

}  // namespace
}  // namespace orv
