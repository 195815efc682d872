// The Ezymail log reader: the seven-day reporting window, the search for the
// first date header inside it, and the tally of tossed and scanned entries.
//
// The log is read as a stream of words, so line ends carry no meaning. A date
// header is the word "----------" followed by day, one byte, a three-letter
// month, one byte and year. An entry is one of the keys of `entrykinds`, a
// count, two words, and the echo tag; "Packet" in place of the count makes
// it no entry.
#ifndef ORVANTIS_LOGREAD_H_
#define ORVANTIS_LOGREAD_H_

#include <iterator>
#include <string_view>

#include "dates.h"
#include "dostext.h"
#include "echotags.h"

namespace orv {

/// The key of an entry, the direction of the messages it counts, and the
/// words it takes behind its key: the count, the words that carry nothing
/// ("messages to") and the tag, which is the last.
struct entrykind {
  std::string_view key;
  direction dir;
  int words;
};
/// The entries of the log: the one table of their keys, which every
/// reading of an entry takes its key, direction and words from. A new kind
/// of entry is a new row (and, for a new direction, a value of `direction`).
inline constexpr entrykind entrykinds[] = {
    {"Tossed", direction::incoming, 4},
    {"Scanned", direction::outgoing, 4},
};

/// The window's first day: today and the six days before it make the week.
/// February has 29 days in Gregorian leap years.
date windowstart(date today);

/// Reads `log` up to the end of its next date header and sets `hdr` to its
/// date, as the search for the window's start reads it: a field that
/// cannot be read keeps the value `hdr` held (so pass the previous
/// header's date). False, `hdr` unchanged, when the log ends first.
bool nextheader(dosreader& log, date& hdr);

/// Whether a header dated `d` opens the window that begins on `first`.
bool opensthewindow(const date& d, const date& first);

/// The form of the in-place reads (textmasks.h): the widest vectors this
/// processor has, SSE2 where it has it, or the word form. Where the build
/// has no vector forms, or the processor not the instructions, the form
/// below it is taken. The tally is the same.
enum class textwidth { widest, narrow, word };

/// Skips `log` to the first date header on or after the window's first day,
/// then records every entry from there to the end in `table`. When the log
/// ends before such a header, or in the middle of an entry, nothing more is
/// recorded. Returns the window.
window tallylog(dosreader& log, date today, echotags& table, textwidth width = textwidth::widest);

}  // namespace orv

#endif  // ORVANTIS_LOGREAD_H_
