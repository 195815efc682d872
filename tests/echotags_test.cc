#include "echotags.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "keyscan.h"
#include "tagtables.h"

namespace orv {
namespace {

using support::tallytext;

TEST(EchoTags, SlotsInFirstMetOrder) {
  echotags t;
  t.record("NET.CHAT", 7, direction::outgoing);
  t.record("FIDO.SYSOP", 12, direction::incoming);
  t.record("NET.CHAT", 2, direction::incoming);    // out first, then in: one slot
  t.record("fido.sysop", 1, direction::incoming);  // case matters
  t.record("EMPTY", 0, direction::incoming);       // count 0 still makes a slot
  t.record("NEG", -4, direction::outgoing);
  EXPECT_EQ("NET.CHAT 2/7=9;FIDO.SYSOP 12/0=12;fido.sysop 1/0=1;EMPTY 0/0=0;NEG 0/-4=-4;",
            tallytext(t));
  EXPECT_EQ(2u, t.find("FIDO.SYSOP"));
  EXPECT_EQ(0u, t.find("FIDO"));
  EXPECT_EQ(0, t.group(2));
}

TEST(EchoTags, CountsWrapModulo64BitsAndDoNotStopAt16) {
  echotags t;
  t.record("BIG", 30000, direction::incoming);
  t.record("BIG", 10000, direction::incoming);
  EXPECT_EQ(40000, t.numtag(1));
  t.record("MAX", INT64_MAX, direction::outgoing);
  t.record("MAX", 1, direction::outgoing);
  EXPECT_EQ(INT64_MIN, t.status(2)[1]);
}

TEST(EchoTags, ManyTagsKeepTheirSlots) {
  echotags t;
  const size_t n = 100000;
  for (size_t i = 0; i < n; ++i) t.record("T" + std::to_string(i), 1, direction::incoming);
  for (size_t i = 0; i < n; i += 7) t.record("T" + std::to_string(i), 1, direction::outgoing);
  ASSERT_EQ(n, t.numoftags());
  for (size_t i = 0; i < n; ++i) {
    ASSERT_EQ(i + 1, t.find("T" + std::to_string(i)));
    ASSERT_EQ(i % 7 == 0 ? 2 : 1, t.numtag(i + 1));
  }
}

// Tags read in place (a record of one entry, or of a batch) land in the
// same slots as tags recorded by value, in a small table and in a large
// one: tags of every length up to and past 16 bytes, with NUL bytes, and
// tags that agree in their first or last eight bytes.
TEST(EchoTags, EntriesReadInPlaceMeetTheSameSlots) {
  std::vector<std::string> tags;
  for (size_t n = 0; n <= 20; ++n) {
    tags.push_back(std::string(n, 'A'));
    tags.push_back(std::string(n, 'A') + 'B');
  }
  tags.push_back(std::string("A\0", 2));
  tags.push_back(std::string("\0\0\0", 3));
  tags.push_back("ABCDEFGHIJKLMNOP");
  tags.push_back("IJKLMNOPABCDEFGH");
  tags.push_back("ABCDEFGH12345678X");
  for (size_t filler : {size_t{0}, size_t{50000}}) {
    echotags t;
    for (size_t i = 0; i < filler; ++i) t.record("F" + std::to_string(i), 1, direction::incoming);
    // The tags one after another in a block, with room behind the last.
    std::string buffer;
    for (const std::string& tag : tags) buffer += tag;
    buffer += std::string(blocktext<>::ahead, ' ');
    const auto* bytes = reinterpret_cast<const unsigned char*>(buffer.data());
    const blocktext<> text(bytes + buffer.size());
    echotags::entrybatch batch(t);
    size_t at = 0;
    for (const std::string& tag : tags) {
      const echotags::entry e{text.padded({buffer.data() + at, tag.size()}), 3,
                              direction::outgoing};
      t.record(e);
      batch.add(e);
      at += tag.size();
    }
    batch.flush();
    for (const std::string& tag : tags) t.record(tag, 1, direction::incoming);
    ASSERT_EQ(filler + tags.size(), t.numoftags()) << filler;
    for (size_t i = 0; i < tags.size(); ++i) {
      const size_t x = filler + i + 1;
      ASSERT_EQ(x, t.find(tags[i])) << i;
      ASSERT_EQ(tags[i], t.tag(x));
      ASSERT_EQ(1, t.status(x)[0]) << i;
      ASSERT_EQ(6, t.status(x)[1]) << i;
    }
  }
}

}  // namespace
}  // namespace orv
