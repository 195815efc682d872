#include "msgareas.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "boardfiles.h"
#include "ezy/messages.h"
#include "fixtures.h"

namespace orv {
namespace {

using ezy::arealayout;
using test::arearec;
constexpr arealayout v102 = arealayout::ezy102, v110 = arealayout::ezy110;

// A 272-byte record of Ezycom 1.10 and later.
std::string rec110(std::string_view tag, char group, int arealength = -1,
                   std::string_view stale = "") {
  return arearec(v110, tag, group, arealength, stale);
}

// Groups of `tags` (in slot order) after reading `file` in `layout`:
// "TAG=g," with '-' for no group.
std::string groupsof(const std::vector<std::string>& tags, const std::string& file,
                     size_t chunk = SIZE_MAX, arealayout layout = v102) {
  echotags t;
  for (const auto& tag : tags) t.record(tag, 1, direction::incoming);
  memsource src(file, chunk);
  assigngroupsfrom(src, t, layout);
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

TEST(MessageRecord, DecodesThe272ByteRecordAtItsOffsets) {
  std::string r = rec110(std::string(75, 'T'), 'W', 80);
  namespace f = ezy::messagefield110;
  r[ezy::messagefield::areagroup] = 'X';
  r[f::seenby] = '\x01';
  r[f::seenby + 3] = '\x80';
  r[f::minimumage] = '\x12';
  r[f::freespace + 31] = '\x07';
  ezy::MESSAGERECORD110 m = ezy::decodemessage110(reinterpret_cast<const unsigned char*>(r.data()));
  EXPECT_EQ(std::string(75, 'T'), m.tag()) << "a length above 75 uses the whole field";
  EXPECT_EQ('W', m.areagroup);
  EXPECT_EQ(0x805A5A01u, m.seenby);
  EXPECT_EQ(0x12, m.minimumage);
  EXPECT_EQ(0x5A5A585Au, m.sysopflags2) << "offset 158 lies in sysopflags2";
  EXPECT_EQ(7, m.freespace[31]);
}

// The encoder writes every field back where the decoder took it from.
TEST(MessageRecord, EncodesWhatItDecodes) {
  std::string bytes;
  for (int i = 0; i < 272; ++i) bytes += static_cast<char>(i * 37 + 11);
  auto roundtrip = [&bytes](auto decoded, size_t size) {
    std::string out(size, '\0');
    ezy::encoderecord(decoded, reinterpret_cast<unsigned char*>(out.data()));
    EXPECT_EQ(test::visible(bytes.substr(0, size)), test::visible(out));
  };
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  roundtrip(ezy::decodemessage(p), ezy::messagerecordsize);
  roundtrip(ezy::decodemessage110(p), ezy::messagerecordsize110);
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

// The same loop over the 272-byte records: tags of up to 75 bytes, the
// group at offset 218.
TEST(MessageAreas, TagsMatchExactlyIn272ByteRecords) {
  const std::string t75 = std::string(70, 'L') + ".LONG", t76 = t75 + "X";
  std::string groupat218 = rec110("NET", 'W');
  groupat218[ezy::messagefield::areagroup] = 'F';  // the offset of the 1.02 group
  struct {
    std::vector<std::string> tags;
    std::string file;
    std::string expect;
  } cases[] = {
      {{"NET"}, groupat218, "NET=W,"},
      {{"FIDO", "FIDO.SYSOP"},
       rec110("FIDO.SYSOP", 'W') + rec110("FIDO", 'F'),
       "FIDO=F,FIDO.SYSOP=W,"},
      {{"NET"}, rec110("NET", 'F') + rec110("NET", 'W'), "NET=W,"},
      // 75 bytes is the whole field; a longer length byte uses it all.
      {{t75}, rec110(t75, 'W'), t75 + "=W,"},
      {{t75, t76}, rec110(t76, 'F'), t75 + "=F," + t76 + "=-,"},
      {{t75}, rec110(t75, 'Q', 255), t75 + "=Q,"},
      {{std::string(31, 'A')}, rec110(std::string(31, 'A'), 'X'), std::string(31, 'A') + "=X,"},
      // Bytes behind the used length never count.
      {{"NET", "NETMAIL"}, rec110("NET", 'F', 3, "MAIL"), "NET=F,NETMAIL=-,"},
      {{"NE", "NET"}, rec110("NET", 'F', 2), "NE=F,NET=-,"},
      // A short last record is ignored.
      {{"A", "B"}, rec110("A", 'W') + rec110("B", 'F').substr(0, 271), "A=W,B=-,"},
      {{"EMPTY"}, "", "EMPTY=-,"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.expect, groupsof(c.tags, c.file, SIZE_MAX, v110)) << c.expect;
    EXPECT_EQ(c.expect, groupsof(c.tags, c.file, 100, v110)) << c.expect;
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
  std::string file110 = rec110("A", 'F') + rec110("A", 'G') + rec110("A", 'H');
  EXPECT_EQ("A=G,", groupsof({"A"}, file110, SIZE_MAX, v110));
}

// The start of a CONFIG.EZY: the length byte `len`, then `text`.
std::string config(int len, std::string_view text) {
  return std::string(1, static_cast<char>(len)).append(text);
}

// The layout comes from the version text at the start of CONFIG.EZY.
TEST(MessageAreas, LayoutFromConfig) {
  enum kind { nofile, directory, file };
  using namespace std::string_literals;
  struct {
    const char* what;
    kind is;
    std::string bytes;
    std::optional<arealayout> expect;
  } cases[] = {
      {"no file", nofile, "", std::nullopt},
      {"a directory", directory, "", std::nullopt},
      {"empty", file, "", std::nullopt},
      {"a file of 1 byte", file, config(4, ""), std::nullopt},
      {"1.02", file, config(4, "1.02"), v102},
      {"1.10", file, config(4, "1.10\0\0\0\0, then the rest of the file"s), v110},
      {"1.20", file, config(4, "1.20"), v110},
      {"1.48g0", file, config(6, "1.48g0"), v110},
      {"2.00", file, config(4, "2.00"), v110},
      {"9.99", file, config(4, "9.99"), v110},
      {"1.09", file, config(4, "1.09"), v102},
      {"0.99", file, config(4, "0.99"), v102},
      {"1.1", file, config(3, "1.1"), std::nullopt},
      {"1.1 with a 0 behind its length", file, config(3, "1.10"), std::nullopt},
      {"x.yz", file, config(4, "x.yz"), std::nullopt},
      {"1,10", file, config(4, "1,10"), std::nullopt},
      {"1.0 ", file, config(4, "1.0 "), std::nullopt},
      {"1.x0", file, config(4, "1.x0"), std::nullopt},
      {"1.1x", file, config(4, "1.1x"), std::nullopt},
      {"a length byte of 0", file, config(0, "2.00"), std::nullopt},
      {"a length byte of 200 over a longer file", file, config(200, "2.00 and much more"), v110},
      {"a length byte of 200 over 4 bytes", file, config(200, "2.00"), v110},
      {"a length over a shorter file", file, config(4, "2.0"), std::nullopt},
  };
  for (const auto& c : cases) {
    test::scopeddir board;
    if (c.is == directory) std::filesystem::create_directory(configfile);
    if (c.is == file) test::putfile(configfile, c.bytes);
    EXPECT_EQ(c.expect, boardlayout()) << c.what;
    EXPECT_EQ(c.expect, layoutfromconfig(c.bytes)) << c.what;
  }
}

// When CONFIG.EZY tells nothing, a size that is a whole number of 272-byte
// records and not of 177-byte ones makes the file 272-byte records.
TEST(MessageAreas, LayoutFromSize) {
  struct {
    long long size;
    arealayout expect;
  } cases[] = {
      {-1, v102},        {0, v102},
      {177, v102},       {272, v110},
      {2176, v110},      {1770, v102},
      {271, v102},       {273, v102},
      {177 * 272, v102}, {177 * 272 + 272, v110},
      {544 + 177, v102}, {272LL * 100000, v110},
  };
  for (const auto& c : cases) EXPECT_EQ(c.expect, layoutfromsize(c.size)) << c.size;
}

// CONFIG.EZY decides unless the size is a whole number of records of the
// other layout only; when it tells nothing, the size decides.
TEST(MessageAreas, LayoutFromConfigAndSize) {
  using why = layoutreason;
  constexpr std::optional<arealayout> none;
  struct {
    std::optional<arealayout> told;
    long long size;
    arealayout expect;
    layoutreason reason;
  } cases[] = {
      // 1.02 named: 177-byte records unless the size is only 272-byte ones.
      {v102, 177 * 150, v102, why::config},
      {v102, 0, v102, why::config},
      {v102, 177 * 272, v102, why::config},
      {v102, 272, v110, why::sizeoverconfig},
      {v102, 272 * 100, v110, why::sizeoverconfig},
      {v102, 273, v102, why::configonly},
      {v102, -1, v102, why::configonly},
      // 1.10 or later named.
      {v110, 272 * 3, v110, why::config},
      {v110, 0, v110, why::config},
      {v110, 177 * 272 * 2, v110, why::config},
      {v110, 26550, v102, why::sizeoverconfig},
      {v110, 177, v102, why::sizeoverconfig},
      {v110, 271, v110, why::configonly},
      {v110, -1, v110, why::configonly},
      // Nothing told: the size alone.
      {none, 272 * 2, v110, why::size},
      {none, 177 * 2, v102, why::size},
      {none, 177 * 272, v102, why::size},
      {none, 100, v102, why::size},
      {none, -1, v102, why::size},
  };
  for (const auto& c : cases) {
    const layoutchoice got = chooselayout(c.told, c.size);
    EXPECT_EQ(c.expect, got.layout) << c.size;
    EXPECT_EQ(c.reason, got.why) << c.size;
    EXPECT_EQ(c.told, got.told);
    EXPECT_EQ(c.size, got.size);
  }
}

TEST(MessageAreas, CountsAreasByGroup) {
  std::string file = arearec("A", 'W') + arearec("B", 'W') + arearec("C", 'F') + "short";
  memsource src(file, 100);
  const auto counts = areasbygroup(src, v102);
  EXPECT_EQ(2u, counts['W']);
  EXPECT_EQ(1u, counts['F']);
  EXPECT_EQ(3u, counts['W'] + counts['F'] + counts[0] + counts['s']);
  std::string file110 = rec110("A", 'Q') + rec110("B", 'Q');
  memsource src110(file110);
  EXPECT_EQ(2u, areasbygroup(src110, v110)['Q']);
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
  // CONFIG.EZY beside it tells the layout; when it tells nothing, the
  // file's size does.
  std::string file110 = rec110("NET", 'Q');
  file110[ezy::messagefield::areagroup] = 'F';
  test::putfile("MESSAGES.EZY", file110);
  EXPECT_FALSE(assigngroups(t));
  EXPECT_EQ('Q', t.group(1)) << "without CONFIG.EZY, 272 bytes are one 272-byte record";
  test::putfile("CONFIG.EZY", config(4, "1.02"));
  layoutchoice chosen;
  EXPECT_FALSE(assigngroups(t, &chosen));
  EXPECT_EQ('Q', t.group(1)) << "272 bytes are no 177-byte records: the size wins";
  EXPECT_EQ(layoutreason::sizeoverconfig, chosen.why);
  EXPECT_EQ(272, chosen.size);
  test::putfile("MESSAGES.EZY", file110 + "x");
  EXPECT_FALSE(assigngroups(t, &chosen));
  EXPECT_EQ('F', t.group(1)) << "a size that fits neither: the version text decides";
  EXPECT_EQ(layoutreason::configonly, chosen.why);
  test::putfile("MESSAGES.EZY", file110);
  test::putfile("CONFIG.EZY", config(4, "2.00"));
  EXPECT_FALSE(assigngroups(t, &chosen));
  EXPECT_EQ('Q', t.group(1));
  EXPECT_EQ(layoutreason::config, chosen.why);
  test::putfile("MESSAGES.EZY", arearec("NET", 'W'));
  EXPECT_FALSE(assigngroups(t));
  EXPECT_EQ('W', t.group(1)) << "2.00 beside 177 bytes: the size wins";
  test::putfile("MESSAGES.EZY", file110);
  test::putfile("CONFIG.EZY", config(4, "x.yz"));
  test::putfile("MESSAGES.EZY", file110 + std::string(177 * 272 - 272, '\0'));
  EXPECT_FALSE(assigngroups(t));
  EXPECT_EQ('F', t.group(1)) << "a whole number of both record sizes stays 177";
  // It never causes an error of its own.
  std::filesystem::remove("MESSAGES.EZY");
  o = assigngroups(t);
  ASSERT_TRUE(o);
  EXPECT_EQ("Error opening MESSAGES.EZY! Ensure it is in the current directory!\n", o->text);
}

}  // namespace
}  // namespace orv
