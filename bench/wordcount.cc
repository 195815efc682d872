// The plainest word count: 64 KiB blocks read with read(), each byte that
// is no white space behind one that is counted. The benchmark's anchor
// beside `wc -w`, built with the program's own compiler at -O2 for every
// target (DOS, arm64 too). White space as the log's: 0x09-0x0D and 0x20.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#ifndef O_BINARY
#define O_BINARY 0  // DOS opens files as text, turning CR LF into LF, without it
#endif

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: wordcount FILE\n");
    return 2;
  }
  const int fd = open(argv[1], O_RDONLY | O_BINARY);
  if (fd < 0) {
    std::perror(argv[1]);
    return 1;
  }
  static unsigned char buf[64 * 1024];
  unsigned long long words = 0;
  bool blank = true;
  for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) {
    for (ssize_t i = 0; i < n; ++i) {
      const unsigned char c = buf[i];
      const bool b = c == ' ' || (c >= 0x09 && c <= 0x0D);
      words += !b && blank;
      blank = b;
    }
  }
  close(fd);
  std::printf("%llu\n", words);
  return 0;
}
