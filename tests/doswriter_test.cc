#include "doswriter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace orv {
namespace {

TEST(DosWriter, WritesCrLfLineEnds) {
  std::string s;
  doswriter w(&s);
  w.put("a\nb\n\n");
  w.put(int64_t{-42});
  w.blanks(40);
  w.put("x\n");
  EXPECT_EQ("a\r\nb\r\n\r\n-42" + std::string(40, ' ') + "x\r\n", s);
}

TEST(DosWriter, FailedWriteIsSticky) {
  std::FILE* f = std::fopen("/dev/full", "wb");
  if (f == nullptr) GTEST_SKIP() << "no /dev/full";
  doswriter w(f);
  w.put(std::string(100000, 'x'));
  EXPECT_FALSE(w.flush());
  w.put("y");
  EXPECT_FALSE(w.ok());
  std::fclose(f);
}

// A writer to a file with a copy puts the same bytes in both; a failed write
// of the file leaves the copy whole.
TEST(DosWriter, FileAndCopyHoldTheSameBytes) {
  std::FILE* f = std::tmpfile();
  ASSERT_NE(nullptr, f);
  std::string copy;
  doswriter w(f, &copy);
  w.put("a\nb");
  w.blanks(3);
  w.put(int64_t{7});
  ASSERT_TRUE(w.flush());
  EXPECT_EQ("a\r\nb   7", copy);
  std::rewind(f);
  char back[32] = {};
  EXPECT_EQ(copy.size(), std::fread(back, 1, sizeof back, f));
  EXPECT_EQ(copy, back);
  std::fclose(f);

  f = std::fopen("/dev/full", "wb");
  if (f == nullptr) GTEST_SKIP() << "no /dev/full";
  copy.clear();
  doswriter full(f, &copy);
  full.put(std::string(100000, 'x'));
  EXPECT_FALSE(full.flush());
  full.put("y\n");
  EXPECT_EQ(std::string(100000, 'x') + "y\r\n", copy);
  std::fclose(f);
}

// The writer counts what it wrote, each CR LF as two bytes.
TEST(DosWriter, CountsBytes) {
  std::string s;
  doswriter w(&s);
  w.put("ab\nc");
  w.blanks(40);
  w.put(int64_t{-12});
  EXPECT_EQ(s.size(), w.written());
  EXPECT_EQ(2u + 2 + 1 + 40 + 3, w.written());
}

}  // namespace
}  // namespace orv
