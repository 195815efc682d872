// The network list reader over arbitrary bytes.
//
// Input: one byte for a small block size, one for the source's chunk size,
// then the ORVANTIS.CFG bytes. The list is read with the default block size
// and with the small one; both must agree, and firstbadentry must name the
// first entry whose letter is not an ASCII letter.
#include <cstdint>
#include <string_view>

#include "dostext.h"
#include "fuzzing.h"
#include "netlist.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace orv;
  fuzz::heapcopy input(data, size);
  fuzz::cursor in(input.bytes());
  size_t block = 1 + in.byte() % 16;
  size_t chunk = 1 + in.byte() % 64;
  std::string_view text = in.rest();

  memsource src1(text);
  dosreader r1(src1);
  netlist n1;
  parsenetlist(r1, n1);
  FUZZCHECK(r1.metend());  // the list is read to its end
  FUZZCHECK(n1.grp.size() == n1.grpname.size());
  FUZZCHECK(n1.grp[0] == 0 && n1.grpname[0].empty());
  for (size_t y = 1; y <= n1.numgroups(); ++y) {
    FUZZCHECK(n1.grp[y] != 0x0D && n1.grp[y] != 0x1A);
    const std::string& name = n1.grpname[y];
    FUZZCHECK(!name.empty());
    for (unsigned char c : name) FUZZCHECK(!isblankbyte(c) && c != 0x1A);
  }
  size_t bad = firstbadentry(n1);
  FUZZCHECK(bad <= n1.numgroups());
  for (size_t y = 1; y < (bad == 0 ? n1.numgroups() + 1 : bad); ++y) {
    FUZZCHECK(isletter(n1.grp[y]));
  }
  FUZZCHECK(bad == 0 || !isletter(n1.grp[bad]));

  memsource src2(text, chunk);
  dosreader r2(src2, block);
  netlist n2;
  parsenetlist(r2, n2);
  FUZZCHECK(n2.grp == n1.grp);
  FUZZCHECK(n2.grpname == n1.grpname);
  return 0;
}
