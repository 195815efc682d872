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
