#include "msgareas.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ezy/messages.h"
#include "testutil.h"

namespace orv {
namespace {

using test::arearec;

// Groups of `tags` (in slot order) after reading `file`: "TAG=g," with '-'
// for no group.
std::string groupsof(const std::vector<std::string>& tags, const std::string& file,
                     size_t chunk = SIZE_MAX) {
  echotags t;
  for (const auto& tag : tags) t.record(tag, 1, direction::incoming);
  memsource src(file, chunk);
  assigngroupsfrom(src, t);
  std::string out;
  for (size_t x = 1; x <= t.numoftags(); ++x) {
    out += t.tag(x) + "=" + (t.group(x) ? std::string(1, t.group(x)) : "-") + ",";
  }
  return out;
}

TEST(MessageRecord, DecodesFieldsAtTheirOffsets) {
  std::string r = arearec("FIDO.SYSOP", 'W');
  namespace f = ezy::messagefield;
  r[f::countkill] = '\x34';
  r[f::countkill + 1] = '\x12';
  r[f::readflags] = '\x01';
  r[f::readflags + 3] = '\x80';
  r[f::echomailfeed] = '\x07';
  ezy::MESSAGERECORD m = ezy::decodemessage(reinterpret_cast<const unsigned char*>(r.data()));
  EXPECT_EQ("FIDO.SYSOP", m.tag());
  EXPECT_EQ('W', m.areagroup);
  EXPECT_EQ(0x1234, m.countkill);
  EXPECT_EQ(0x805A5A01u, m.readflags);
  EXPECT_EQ(0x5A5A, m.seenby);
  EXPECT_EQ(7, m.echomailfeed);
  EXPECT_EQ(15, m.namelength);
}

TEST(MessageAreas, TagsMatchExactly) {
  struct {
    std::vector<std::string> tags;
    std::string file;
    const char* expect;
  } cases[] = {
      {{"FIDO", "FIDO.SYSOP"}, arearec("FIDO.SYSOP", 'W'), "FIDO=-,FIDO.SYSOP=W,"},
      {{"NET"}, arearec("NET", 'F') + arearec("NETMAIL", 'W'), "NET=F,"},
      // A later area with the same tag overwrites the group.
      {{"NET"}, arearec("NET", 'F') + arearec("NET", 'W'), "NET=W,"},
      {{"FIDO.SYSOP", "fido.sysop"}, arearec("FIDO.SYSOP", 'W'), "FIDO.SYSOP=W,fido.sysop=-,"},
      {{"LOST"}, arearec("OTHER", 'W'), "LOST=-,"},
      // Bytes behind the used length never count.
      {{"NET", "NETMAIL"}, arearec("NET", 'F', 3, "MAIL"), "NET=F,NETMAIL=-,"},
      {{"NE", "NET"}, arearec("NET", 'F', 2), "NE=F,NET=-,"},
      // A length above 30 uses the whole field; a longer tag matches nothing.
      {{std::string(30, 'A'), std::string(31, 'A')},
       arearec(std::string(30, 'A'), 'X', 200),
       "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=X,AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=-,"},
      {{"EMPTY"}, "", "EMPTY=-,"},
      {{"A", "B"}, arearec("A", 'W') + arearec("B", 'F').substr(0, 176), "A=W,B=-,"},
      {{"A"}, arearec("A", 'w'), "A=w,"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.expect, groupsof(c.tags, c.file)) << c.expect;
    // Records split across reads come out the same.
    EXPECT_EQ(c.expect, groupsof(c.tags, c.file, 100)) << c.expect;
  }
}

// Reading stops once numoftags + 1 records have matched, so a later
// duplicate no longer counts.
TEST(MessageAreas, StopsAfterEnoughMatches) {
  std::string file = arearec("A", 'F') + arearec("A", 'G') + arearec("A", 'H');
  EXPECT_EQ("A=G,", groupsof({"A"}, file));
  std::string many;
  for (int i = 0; i < 1000; ++i) many += arearec("Z" + std::to_string(i), 'Q');
  EXPECT_EQ("Z999=Q,A=G,", groupsof({"Z999", "A"}, many + file));
}

TEST(MessageAreas, OpensTheFileOfTheCurrentDirectory) {
  test::scopeddir dir;
  echotags t;
  t.record("NET", 1, direction::incoming);
  outcome o = assigngroups(t);
  ASSERT_TRUE(o);
  EXPECT_EQ("Error opening MESSAGES.EZY! Ensure it is in the current directory!\n", o->text);
  EXPECT_EQ(2, o->status);
  std::filesystem::create_directory("MESSAGES.EZY");
  EXPECT_TRUE(assigngroups(t)) << "a directory cannot be opened";
  std::filesystem::remove("MESSAGES.EZY");
  test::putfile("MESSAGES.EZY", arearec("NET", 'W'));
  EXPECT_FALSE(assigngroups(t));
  EXPECT_EQ('W', t.group(1));
}

}  // namespace
}  // namespace orv
