// The start of CONFIG.EZY, Ezycom's system configuration, which lies in the
// same system directory as MESSAGES.EZY: a length byte, then up to 8 bytes of
// the version text of the Ezycom that wrote it ("1.02", "1.10", "2.00" ...).
// Nothing behind it is read.
#ifndef ORVANTIS_EZY_CONFIG_H_
#define ORVANTIS_EZY_CONFIG_H_

#include <cstddef>

namespace orv::ezy {

namespace configfield {
inline constexpr size_t versionlength = 0, versionlength_w = 1;
inline constexpr size_t version = 1, version_w = 8;
}  // namespace configfield

/// The bytes of CONFIG.EZY that hold the version.
inline constexpr size_t configversionsize = configfield::version + configfield::version_w;

}  // namespace orv::ezy

#endif  // ORVANTIS_EZY_CONFIG_H_
