#include "msgareas.h"

#include <algorithm>
#include <memory>

#include "ezy/messages.h"
#include "platform.h"

namespace orv {

void assigngroupsfrom(bytesource& src, echotags& table) {
  constexpr size_t recsize = ezy::messagerecordsize;
  constexpr size_t perblock = 370;  // about 64 KiB a read
  std::unique_ptr<unsigned char[]> buf(new unsigned char[recsize * perblock]);
  size_t have = 0;  // bytes of a record carried over from the last read
  size_t matches = 1;
  bool more = true;
  while (more && matches <= table.numoftags() + 1) {
    size_t got = src.read(buf.get() + have, recsize * perblock - have);
    if (got == 0) break;  // end or read error; a short last record is ignored
    have += got;
    size_t whole = have / recsize;
    for (size_t r = 0; r < whole; ++r) {
      ezy::MESSAGERECORD rec = ezy::decodemessage(buf.get() + r * recsize);
      if (size_t slot = table.find(rec.tag()); slot != 0) {
        table.setgroup(slot, rec.areagroup);
        if (++matches > table.numoftags() + 1) {
          more = false;
          break;
        }
      }
    }
    size_t tail = have - whole * recsize;
    std::copy(buf.get() + whole * recsize, buf.get() + have, buf.get());
    have = tail;
  }
}

outcome assigngroups(echotags& table) {
  std::FILE* f = openfixed(messagesfile);
  if (f == nullptr) {
    return failure{"Error opening MESSAGES.EZY! Ensure it is in the current directory!\n"};
  }
  filesource src(f);
  assigngroupsfrom(src, table);
  return std::nullopt;
}

}  // namespace orv
