// The bytes of DOS text one at a time: which are white space, and which
// part words wherever they stand. The one statement of these rules; the
// masks of textmasks.h hold 64 bytes of them at once.
#ifndef ORVANTIS_TEXTBYTES_H_
#define ORVANTIS_TEXTBYTES_H_

namespace orv {

/// True for the six white-space bytes of DOS text: 0x09-0x0D and 0x20.
constexpr bool isblankbyte(unsigned char c) { return c == 0x20 || (c >= 0x09 && c <= 0x0D); }

/// True for the CR, which the reads drop wherever it stands: it parts words
/// only where white space stands beside it.
constexpr bool iscr(unsigned char c) { return c == 0x0D; }

/// True for white space that parts words wherever it stands: all of it
/// but the CR.
constexpr bool isseparator(unsigned char c) { return isblankbyte(c) && !iscr(c); }

}  // namespace orv

#endif  // ORVANTIS_TEXTBYTES_H_
