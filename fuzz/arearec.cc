// arearec: writes one MESSAGES.EZY record to standard output, for the seed
// corpora that fuzz/mkseeds.sh makes.
//
//   arearec SIZE TAG GROUP [AREALENGTH]
//
// SIZE is 177 (Ezycom 1.02) or 272 (Ezycom 1.10 and later). The record has
// the name "Area " and the first 25 bytes of TAG, TAG cut to the tag field's
// width with AREALENGTH (default: TAG's length) in its length byte, GROUP as
// its group letter, and zeros in every other field.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "ezy/messages.h"

namespace {

template <class R>
std::string record(std::string_view tag, char group, int arealength) {
  R r{};
  orv::ezy::settext(r.namelength, r.name, std::string("Area ").append(tag.substr(0, 25)));
  orv::ezy::settext(r.arealength, r.areatag, tag);
  r.arealength =
      static_cast<uint8_t>(arealength >= 0 ? arealength : std::min<size_t>(tag.size(), 255));
  r.areagroup = static_cast<uint8_t>(group);
  std::string bytes(R::recordsize, '\0');
  orv::ezy::encoderecord(r, reinterpret_cast<unsigned char*>(bytes.data()));
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  std::string_view size = argc > 1 ? argv[1] : "";
  if ((argc != 4 && argc != 5) || (size != "177" && size != "272") ||
      std::string_view(argv[3]).size() != 1) {
    std::fputs("usage: arearec 177|272 TAG GROUP [AREALENGTH]\n", stderr);
    return 1;
  }
  int arealength = argc == 5 ? std::atoi(argv[4]) : -1;
  if (arealength > 255) arealength = 255;
  std::string rec = size == "272"
                        ? record<orv::ezy::MESSAGERECORD110>(argv[2], argv[3][0], arealength)
                        : record<orv::ezy::MESSAGERECORD>(argv[2], argv[3][0], arealength);
  return std::fwrite(rec.data(), 1, rec.size(), stdout) == rec.size() ? 0 : 2;
}
