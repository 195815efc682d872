#include "msgareas.h"

#include <algorithm>
#include <memory>

#include "ezy/config.h"
#include "platform.h"

namespace orv {

namespace {

bool isdigit(char c) { return c >= '0' && c <= '9'; }

template <class R>
void readareas(bytesource& src, echotags& table) {
  constexpr size_t recsize = R::recordsize;
  constexpr size_t perblock = 65536 / recsize;  // about 64 KiB a read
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
      R rec = ezy::decoderecord<R>(buf.get() + r * recsize);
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

}  // namespace

ezy::arealayout layoutfromconfig(std::string_view head) {
  namespace f = ezy::configfield;
  if (head.size() <= f::version) return ezy::arealayout::ezy102;
  size_t len = static_cast<unsigned char>(head[f::versionlength]);
  std::string_view text = head.substr(f::version, std::min(len, f::version_w));
  if (text.size() < 4 || !isdigit(text[0]) || text[1] != '.' || !isdigit(text[2]) ||
      !isdigit(text[3])) {
    return ezy::arealayout::ezy102;
  }
  int hundredths = (text[0] - '0') * 100 + (text[2] - '0') * 10 + (text[3] - '0');
  return hundredths >= 110 ? ezy::arealayout::ezy110 : ezy::arealayout::ezy102;
}

ezy::arealayout boardlayout() {
  std::FILE* f = openfixed(configfile);
  if (f == nullptr) return ezy::arealayout::ezy102;
  filesource src(f);
  unsigned char head[ezy::configversionsize];
  size_t have = 0;
  while (have < sizeof head) {
    size_t got = src.read(head + have, sizeof head - have);
    if (got == 0) break;  // end or read error: the bytes read so far tell
    have += got;
  }
  return layoutfromconfig({reinterpret_cast<const char*>(head), have});
}

void assigngroupsfrom(bytesource& src, echotags& table, ezy::arealayout layout) {
  if (layout == ezy::arealayout::ezy110) {
    readareas<ezy::MESSAGERECORD110>(src, table);
  } else {
    readareas<ezy::MESSAGERECORD>(src, table);
  }
}

outcome assigngroups(echotags& table) {
  const ezy::arealayout layout = boardlayout();
  std::FILE* f = openfixed(messagesfile);
  if (f == nullptr) {
    return failure{"Error opening MESSAGES.EZY! Ensure it is in the current directory!\n"};
  }
  filesource src(f);
  assigngroupsfrom(src, table, layout);
  return std::nullopt;
}

}  // namespace orv
