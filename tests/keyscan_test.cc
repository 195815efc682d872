#include "keyscan.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <stdexcept>
#include <string>

#include "dostext.h"

namespace orv {
namespace {

// A run of hyphens that is no header, right at the start of a block, once
// sent the header search round in circles.
TEST(KeySearch, FindsTheHeaderBehindARunAtABlockStart) {
  constexpr keyset headerkey{"----------"};
  std::string text =
      std::string(19, 'a') + " " + "-----------x" + std::string(10, ' ') + "---------- end";
  memsource src(text);
  dosreader r(src, 20);
  EXPECT_EQ(0u, findword(r, headerkey).index());
  std::string w;
  ASSERT_TRUE(r.word(w));
  EXPECT_EQ("end", w);
}

TEST(KeySearch, KeySetsOutsideTheRulesThrow) {
  for (auto make : std::initializer_list<void (*)()>{
           [] { keyset k{"a b"}; },
           [] { keyset k{""}; },
           [] { keyset k{"0123456789abcdefX"}; },
           [] {
             keyset k{"a", "b", "c"};
           },
           [] {
             keyset k{"a", "a", "a", "a", "a"};
           },
       }) {
    EXPECT_THROW(make(), std::invalid_argument);
  }
  const keyset nul{std::string_view("\0x", 2), "y"};
  EXPECT_EQ(0u, nul.find(std::string_view("\0x", 2)).index());
  EXPECT_EQ(1u, nul.find("y").index());
  EXPECT_FALSE(nul.find("x").iskey());
}

// An in-place search over a block read to its very last byte has nothing
// to look at and must not touch the byte behind the block.
TEST(KeySearch, AtTheEndOfAFullBlockFindsNothingInPlace) {
  constexpr keyset entrykeys{"Tossed", "Scanned"};
  std::string text = "ab Tossed 5 messages to X ";
  memsource src(text);
  dosreader r(src, 2);
  std::string w;
  ASSERT_TRUE(r.chars(2, w));  // up to the block's end, no refill yet
  r.inplace([&](const unsigned char* first, const unsigned char* last) {
    keychunk c;
    const keyhit h = findkey(blocktext<>(last), first, entrykeys, c);
    EXPECT_FALSE(h.found.iskey());
    EXPECT_EQ(first, h.at);
    const keyhit b = findkey(blocktext<textmasks::wordform>(last), first, entrykeys, c);
    EXPECT_FALSE(b.found.iskey()) << "word form";
    EXPECT_EQ(first, b.at) << "word form";
    return h.at;
  });
  EXPECT_EQ(0u, findword(r, entrykeys).index());
  ASSERT_TRUE(r.word(w));
  EXPECT_EQ("5", w);
}

}  // namespace
}  // namespace orv
