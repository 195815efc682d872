// A DOS helper of tools/dostest.sh, which checks how ORVANTIS.EXE clears
// the screen. "SCREEN mark" writes an X in yellow on blue (0x1E) at the
// cursor through the video BIOS, leaving the cursor where it is; "SCREEN
// dump FILE" writes the cursor's row and column and then the text screen,
// a line a row: its 80 characters, '|', and the first cell's colours in
// hex. Built with DJGPP (-std=gnu++20, for <dpmi.h> and <sys/farptr.h>).
#include <dpmi.h>
#include <go32.h>
#include <sys/farptr.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  __dpmi_regs r{};
  if (argc == 2 && std::strcmp(argv[1], "mark") == 0) {
    r.h.ah = 0x09;  // character and attribute at the cursor, CX times
    r.h.al = 'X';
    r.h.bl = 0x1E;
    r.x.cx = 1;
    __dpmi_int(0x10, &r);
    return 0;
  }
  if (argc != 3 || std::strcmp(argv[1], "dump") != 0) return 2;
  r.h.ah = 0x03;  // cursor position of page 0
  __dpmi_int(0x10, &r);
  std::FILE* f = std::fopen(argv[2], "wb");
  if (f == nullptr) return 1;
  std::fprintf(f, "cursor %d %d\n", r.h.dh, r.h.dl);
  for (int row = 0; row < 25; ++row) {
    const unsigned long line = 0xB8000 + 160UL * row;
    for (int col = 0; col < 80; ++col) std::fputc(_farpeekb(_dos_ds, line + 2 * col), f);
    std::fprintf(f, "|%02X\n", _farpeekb(_dos_ds, line + 1));
  }
  return std::fclose(f) == 0 ? 0 : 1;
}
