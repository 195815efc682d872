// The bytes of DOS text one at a time: which are white space, which part
// words wherever they stand, and where words start. The one statement of
// these rules: the plain reads (dostext.h), the masks of every form
// (textmasks.h) and the in-place reads (keyscan.h, the log's tally) are
// built from the constants and functions here, and a test holds each form
// to the plain one.
#ifndef ORVANTIS_TEXTBYTES_H_
#define ORVANTIS_TEXTBYTES_H_

#include <bit>

namespace orv {

static_assert(std::endian::native == std::endian::little,
              "the in-place reads take the byte at the lowest address as a word's lowest");

/// White space is the blank and the control bytes from tab to CR.
inline constexpr unsigned char blankbyte = 0x20;
inline constexpr unsigned char firstcontrolblank = 0x09;  // tab
inline constexpr unsigned char lastcontrolblank = 0x0D;   // CR
/// The CR, which the reads drop wherever it stands.
inline constexpr unsigned char crbyte = 0x0D;
/// The Ctrl-Z, which ends a file.
inline constexpr unsigned char ctrlzbyte = 0x1A;

/// True for the six white-space bytes of DOS text: 0x09-0x0D and 0x20.
constexpr bool isblankbyte(unsigned char c) {
  return c == blankbyte || (c >= firstcontrolblank && c <= lastcontrolblank);
}

/// True for the CR: it parts words only where white space stands beside
/// it.
constexpr bool iscr(unsigned char c) { return c == crbyte; }

/// True for white space that parts words wherever it stands: all of it
/// but the CR.
constexpr bool isseparator(unsigned char c) { return isblankbyte(c) && !iscr(c); }

// Words: a word is a run of bytes that are no white space, the CRs among
// them dropped. A word starts at a byte that is no white space where the
// last byte before it that is no CR is white space (or where the text
// starts); it ends at the first separator behind it, or at a CR that white
// space follows once the CRs are dropped.

/// The highest byte that may stand right before a word a key search looks
/// at: white space and the other control bytes, all told by one compare.
/// Which of them part words is told after (isseparator(), iscr()).
inline constexpr unsigned char lowbyte = 0x20;
constexpr bool islowbyte(unsigned char c) { return c <= lowbyte; }
static_assert(lowbyte >= blankbyte && lowbyte >= lastcontrolblank,
              "every white-space byte is a low byte");

/// A byte's part in the words: a word byte, a separator, or a CR.
enum class bytekind : unsigned char { word, separator, cr };
constexpr bytekind kindof(unsigned char c) {
  return iscr(c) ? bytekind::cr : isblankbyte(c) ? bytekind::separator : bytekind::word;
}

}  // namespace orv

#endif  // ORVANTIS_TEXTBYTES_H_
