#include "echotags.h"

#include <gtest/gtest.h>

#include <string>

namespace orv {
namespace {

std::string show(const echotags& t) {
  std::string out;
  for (size_t x = 1; x <= t.numoftags(); ++x) {
    out += t.tag(x) + " " + std::to_string(t.status(x)[0]) + "/" + std::to_string(t.status(x)[1]) +
           "=" + std::to_string(t.numtag(x)) + ";";
  }
  return out;
}

TEST(EchoTags, SlotsInFirstMetOrder) {
  echotags t;
  t.record("NET.CHAT", 7, direction::outgoing);
  t.record("FIDO.SYSOP", 12, direction::incoming);
  t.record("NET.CHAT", 2, direction::incoming);    // out first, then in: one slot
  t.record("fido.sysop", 1, direction::incoming);  // case matters
  t.record("EMPTY", 0, direction::incoming);       // count 0 still makes a slot
  t.record("NEG", -4, direction::outgoing);
  EXPECT_EQ("NET.CHAT 2/7=9;FIDO.SYSOP 12/0=12;fido.sysop 1/0=1;EMPTY 0/0=0;NEG 0/-4=-4;", show(t));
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

}  // namespace
}  // namespace orv
