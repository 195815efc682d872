// MESSAGES.EZY of Ezycom 1.02: one 177-byte record per message area, back to
// back, no header. Two- and four-byte fields are little-endian unsigned.
// Each field is decoded from its byte offset, so the host's struct layout and
// byte order never matter.
#ifndef ORVANTIS_EZY_MESSAGES_H_
#define ORVANTIS_EZY_MESSAGES_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace orv::ezy {

// Offsets and widths of the record's fields, in file order.
namespace messagefield {
inline constexpr size_t namelength = 0, namelength_w = 1;
inline constexpr size_t name = 1, name_w = 30;
inline constexpr size_t arealength = 31, arealength_w = 1;
inline constexpr size_t areatag = 32, areatag_w = 30;
inline constexpr size_t qwkname = 62, qwkname_w = 13;
inline constexpr size_t typ = 75, typ_w = 1;
inline constexpr size_t msgkinds = 76, msgkinds_w = 1;
inline constexpr size_t attribute = 77, attribute_w = 1;
inline constexpr size_t attribute2 = 78, attribute2_w = 1;
inline constexpr size_t attribute3 = 79, attribute3_w = 1;
inline constexpr size_t dayskill = 80, dayskill_w = 1;
inline constexpr size_t recvkill = 81, recvkill_w = 1;
inline constexpr size_t countkill = 82, countkill_w = 2;
inline constexpr size_t kilobytekill = 84, kilobytekill_w = 2;
inline constexpr size_t readsecurity = 86, readsecurity_w = 2;
inline constexpr size_t readflags = 88, readflags_w = 4;
inline constexpr size_t writesecurity = 92, writesecurity_w = 2;
inline constexpr size_t writeflags = 94, writeflags_w = 4;
inline constexpr size_t sysopsecurity = 98, sysopsecurity_w = 2;
inline constexpr size_t sysopflags = 100, sysopflags_w = 4;
inline constexpr size_t originline = 104, originline_w = 51;
inline constexpr size_t originaddress = 155, originaddress_w = 1;
inline constexpr size_t seenby = 156, seenby_w = 2;
inline constexpr size_t areagroup = 158, areagroup_w = 1;
inline constexpr size_t messgroup = 159, messgroup_w = 1;
inline constexpr size_t destnodes = 160, destnodes_w = 16;
inline constexpr size_t echomailfeed = 176, echomailfeed_w = 1;
}  // namespace messagefield

inline constexpr size_t messagerecordsize = 177;

namespace messagefield {
// Every field starts where the one before it ends and the last one ends the
// record: no gaps, no padding.
constexpr bool contiguous() {
  constexpr size_t layout[][2] = {
      {namelength, namelength_w},
      {name, name_w},
      {arealength, arealength_w},
      {areatag, areatag_w},
      {qwkname, qwkname_w},
      {typ, typ_w},
      {msgkinds, msgkinds_w},
      {attribute, attribute_w},
      {attribute2, attribute2_w},
      {attribute3, attribute3_w},
      {dayskill, dayskill_w},
      {recvkill, recvkill_w},
      {countkill, countkill_w},
      {kilobytekill, kilobytekill_w},
      {readsecurity, readsecurity_w},
      {readflags, readflags_w},
      {writesecurity, writesecurity_w},
      {writeflags, writeflags_w},
      {sysopsecurity, sysopsecurity_w},
      {sysopflags, sysopflags_w},
      {originline, originline_w},
      {originaddress, originaddress_w},
      {seenby, seenby_w},
      {areagroup, areagroup_w},
      {messgroup, messgroup_w},
      {destnodes, destnodes_w},
      {echomailfeed, echomailfeed_w},
  };
  size_t at = 0;
  for (const auto& field : layout) {
    if (field[0] != at) return false;
    at = field[0] + field[1];
  }
  return at == messagerecordsize;
}
static_assert(contiguous());
}  // namespace messagefield

/// One message area, every field decoded.
struct MESSAGERECORD {
  uint8_t namelength;
  std::array<unsigned char, 30> name;
  uint8_t arealength;
  std::array<unsigned char, 30> areatag;
  std::array<unsigned char, 13> qwkname;
  uint8_t typ;
  uint8_t msgkinds;
  uint8_t attribute;
  uint8_t attribute2;
  uint8_t attribute3;
  uint8_t dayskill;
  uint8_t recvkill;
  uint16_t countkill;
  uint16_t kilobytekill;
  uint16_t readsecurity;
  uint32_t readflags;
  uint16_t writesecurity;
  uint32_t writeflags;
  uint16_t sysopsecurity;
  uint32_t sysopflags;
  std::array<unsigned char, 51> originline;
  uint8_t originaddress;
  uint16_t seenby;
  uint8_t areagroup;
  uint8_t messgroup;
  std::array<unsigned char, 16> destnodes;
  uint8_t echomailfeed;

  /// The area's echo tag: the used part of `areatag`, at most 30 bytes.
  std::string_view tag() const {
    size_t n = arealength < areatag.size() ? arealength : areatag.size();
    return {reinterpret_cast<const char*>(areatag.data()), n};
  }
};

namespace detail {
inline uint16_t get16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t get32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
template <size_t N>
void getbytes(std::array<unsigned char, N>& out, const unsigned char* p) {
  for (size_t i = 0; i < N; ++i) out[i] = p[i];
}
}  // namespace detail

/// Decodes a record from `p`, which must hold messagerecordsize bytes.
inline MESSAGERECORD decodemessage(const unsigned char* p) {
  namespace f = messagefield;
  using detail::get16;
  using detail::get32;
  using detail::getbytes;
  MESSAGERECORD r{};
  r.namelength = p[f::namelength];
  getbytes(r.name, p + f::name);
  r.arealength = p[f::arealength];
  getbytes(r.areatag, p + f::areatag);
  getbytes(r.qwkname, p + f::qwkname);
  r.typ = p[f::typ];
  r.msgkinds = p[f::msgkinds];
  r.attribute = p[f::attribute];
  r.attribute2 = p[f::attribute2];
  r.attribute3 = p[f::attribute3];
  r.dayskill = p[f::dayskill];
  r.recvkill = p[f::recvkill];
  r.countkill = get16(p + f::countkill);
  r.kilobytekill = get16(p + f::kilobytekill);
  r.readsecurity = get16(p + f::readsecurity);
  r.readflags = get32(p + f::readflags);
  r.writesecurity = get16(p + f::writesecurity);
  r.writeflags = get32(p + f::writeflags);
  r.sysopsecurity = get16(p + f::sysopsecurity);
  r.sysopflags = get32(p + f::sysopflags);
  getbytes(r.originline, p + f::originline);
  r.originaddress = p[f::originaddress];
  r.seenby = get16(p + f::seenby);
  r.areagroup = p[f::areagroup];
  r.messgroup = p[f::messgroup];
  getbytes(r.destnodes, p + f::destnodes);
  r.echomailfeed = p[f::echomailfeed];
  return r;
}

}  // namespace orv::ezy

#endif  // ORVANTIS_EZY_MESSAGES_H_
