#include "msgareas.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "ezy/config.h"
#include "platform.h"

namespace orv {

namespace {

bool isdigit(char c) { return c >= '0' && c <= '9'; }

// The size of the open file `f`, which is left at its start; -1 when it
// cannot be learnt (a pipe, say). A size beyond what a long holds (2 GiB on
// DOS and Windows) cannot be learnt either, which is no loss for an area
// file. Should the way back to the start fail, the file reads as empty.
long long filesize(std::FILE* f) {
  if (std::fseek(f, 0, SEEK_END) != 0) {
    std::clearerr(f);
    return -1;
  }
  const long size = std::ftell(f);
  if (std::fseek(f, 0, SEEK_SET) != 0) {
    std::fseek(f, 0, SEEK_END);
  }
  std::clearerr(f);
  return size;
}

// Hands each whole record of `src`, decoded as R, to `take` in file order
// until `take` returns false or the file ends; a short last record is
// ignored.
template <class R, class F>
void eachrecord(bytesource& src, F take) {
  constexpr size_t recsize = R::recordsize;
  constexpr size_t perblock = 65536 / recsize;  // about 64 KiB a read
  std::unique_ptr<unsigned char[]> buf(new unsigned char[recsize * perblock]);
  size_t have = 0;  // bytes of a record carried over from the last read
  for (;;) {
    size_t got = src.read(buf.get() + have, recsize * perblock - have);
    if (got == 0) return;  // end or read error; a short last record is ignored
    have += got;
    size_t whole = have / recsize;
    for (size_t r = 0; r < whole; ++r) {
      if (!take(ezy::decoderecord<R>(buf.get() + r * recsize))) return;
    }
    size_t tail = have - whole * recsize;
    std::copy(buf.get() + whole * recsize, buf.get() + have, buf.get());
    have = tail;
  }
}

template <class R>
void readareas(bytesource& src, echotags& table) {
  size_t matches = 1;
  eachrecord<R>(src, [&](const R& rec) {
    if (size_t slot = table.find(rec.tag()); slot != 0) {
      table.setgroup(slot, rec.areagroup);
      if (++matches > table.numoftags() + 1) return false;
    }
    return true;
  });
}

template <class R>
std::array<size_t, 256> countareas(bytesource& src) {
  std::array<size_t, 256> counts{};
  eachrecord<R>(src, [&](const R& rec) {
    ++counts[static_cast<unsigned char>(rec.areagroup)];
    return true;
  });
  return counts;
}

}  // namespace

std::optional<ezy::arealayout> layoutfromconfig(std::string_view head) {
  namespace f = ezy::configfield;
  if (head.size() <= f::version) return std::nullopt;
  size_t len = static_cast<unsigned char>(head[f::versionlength]);
  std::string_view text = head.substr(f::version, std::min(len, f::version_w));
  if (text.size() < 4 || !isdigit(text[0]) || text[1] != '.' || !isdigit(text[2]) ||
      !isdigit(text[3])) {
    return std::nullopt;
  }
  int hundredths = (text[0] - '0') * 100 + (text[2] - '0') * 10 + (text[3] - '0');
  return hundredths >= 110 ? ezy::arealayout::ezy110 : ezy::arealayout::ezy102;
}

std::optional<ezy::arealayout> boardlayout() {
  std::FILE* f = openfixed(configfile);
  if (f == nullptr) return std::nullopt;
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

size_t recordsize(ezy::arealayout layout) {
  return layout == ezy::arealayout::ezy110 ? ezy::messagerecordsize110 : ezy::messagerecordsize;
}

bool wholerecords(long long size, ezy::arealayout layout) {
  return size >= 0 && size % static_cast<long long>(recordsize(layout)) == 0;
}

ezy::arealayout layoutfromsize(long long size) {
  if (size > 0 && wholerecords(size, ezy::arealayout::ezy110) &&
      !wholerecords(size, ezy::arealayout::ezy102)) {
    return ezy::arealayout::ezy110;
  }
  return ezy::arealayout::ezy102;
}

layoutchoice chooselayout(std::optional<ezy::arealayout> told, long long size) {
  layoutchoice c;
  c.told = told;
  c.size = size;
  if (!told) {
    c.layout = layoutfromsize(size);
    c.why = layoutreason::size;
    return c;
  }
  const ezy::arealayout other =
      *told == ezy::arealayout::ezy110 ? ezy::arealayout::ezy102 : ezy::arealayout::ezy110;
  const bool fitstold = wholerecords(size, *told);
  const bool fitsother = wholerecords(size, other);
  if (fitsother && !fitstold) {
    c.layout = other;
    c.why = layoutreason::sizeoverconfig;
  } else {
    c.layout = *told;
    c.why = fitstold ? layoutreason::config : layoutreason::configonly;
  }
  return c;
}

void assigngroupsfrom(bytesource& src, echotags& table, ezy::arealayout layout) {
  if (layout == ezy::arealayout::ezy110) {
    readareas<ezy::MESSAGERECORD110>(src, table);
  } else {
    readareas<ezy::MESSAGERECORD>(src, table);
  }
}

outcome assigngroups(echotags& table, layoutchoice* chosen) {
  const std::optional<ezy::arealayout> told = boardlayout();
  std::FILE* f = openfixed(messagesfile);
  if (f == nullptr) {
    return failure{"Error opening MESSAGES.EZY! Ensure it is in the current directory!\n"};
  }
  filesource src(f);
  const layoutchoice choice = chooselayout(told, filesize(f));
  assigngroupsfrom(src, table, choice.layout);
  if (chosen != nullptr) *chosen = choice;
  return std::nullopt;
}

std::array<size_t, 256> areasbygroup(bytesource& src, ezy::arealayout layout) {
  if (layout == ezy::arealayout::ezy110) return countareas<ezy::MESSAGERECORD110>(src);
  return countareas<ezy::MESSAGERECORD>(src);
}

}  // namespace orv
