// Posting: each network's report as an echomail message in its statistics
// echo, written as a type 2+ packet into the tosser's inbound. The packet is
// made whole under a temporary name in the inbound and then given its
// final name, which never replaces a file: the tosser sees all of it or
// nothing, and does its own dupe checks, SEEN-BY and PATH.
#ifndef ORVANTIS_POST_H_
#define ORVANTIS_POST_H_

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dates.h"
#include "doswriter.h"
#include "outcome.h"
#include "packet.h"
#include "postcfg.h"
#include "reports.h"

namespace orv {

/// A report longer than this (its lines with CR line ends) is split.
inline constexpr size_t maxparttext = 12000;
inline constexpr size_t maxparts = 999;
/// The longest part number a split report's subject ends in, " (999/999)":
/// with it the longest Subject setting still fits a packed message.
inline constexpr size_t maxpartsuffix = [] {
  size_t digits = 1;
  for (size_t n = maxparts; n >= 10; n /= 10) ++digits;
  return sizeof " (/)" - 1 + 2 * digits;
}();
static_assert(maxsubjectsetting + maxpartsuffix <= maxsubject,
              "a Subject setting with its part number must fit a packed message's subject");

/// How many names a packet tries before it gives up: another run in the
/// same second, or packets the tosser has not taken yet.
inline constexpr uint32_t packetnametries = 64;

/// The MSGID serial of message `n` (from 0) of a run at `now`:
/// (now x 16 + n) modulo 2^32. Serial s stands for the second s / 16, so a
/// run's serials are those of its own second and, past its 16th message,
/// of the seconds after it; the run does not end before the clock has
/// passed the second of its last serial (lastsecond()). Every later run of
/// the address then starts in a later second than any serial of this one
/// stands for, and takes serials above them: the serials of runs that do
/// not overlap in time differ, whatever their number of messages, for 2^28
/// seconds (8.5 years), when the modulo brings them round.
uint32_t msgidserial(int64_t now, uint32_t n);

/// The second that the last of `messages` serials of a run at `now` stands
/// for: the clock must have passed it before the run ends.
int64_t lastsecond(int64_t now, uint32_t messages);

/// Returns once the clock reads a second after `second`, sleeping in short
/// steps; at once when it already does.
void waitpastsecond(int64_t second);

/// The report's lines as a message carries them: every CR LF as one CR.
/// Every other control byte (a NUL, which would end the message text, a CR
/// or ^A that would start a line of its own, a forged kludge) goes as a
/// blank.
std::string messagelines(std::string_view reportbytes);

/// The report's lines for its messages, split when they are over `limit`
/// bytes: every part starts with the lines down to the column header (and
/// the empty line below it), carries the next rows, at least one, as many
/// as keep it within `limit` with the closing lines, and the last part ends
/// with the totals and the closing lines. One part when it is short enough.
std::vector<std::string> reportparts(const writtenreport& report, size_t limit = maxparttext);

/// What a message's text is made of.
struct messagetextinfo {
  std::string_view tag;
  ftnaddr addr;
  uint32_t serial = 0;
  std::string_view program;  // "ORVANTIS 1.1"
  std::optional<int> utcoffset;
  std::string_view lines;  // the report's lines, each ended by a CR
  std::string_view origin;
};

/// The message text: AREA, the MSGID, PID, TZUTC (when the offset is
/// known) and CHRS kludges, the report's lines, the tear line, the origin
/// line, SEEN-BY and PATH of the board's own address; every line ends in CR.
std::string messagetext(const messagetextinfo& m);

/// "UTF-8 4" when the text holds bytes beyond ASCII that are all valid
/// UTF-8, else "CP437 2".
std::string_view charset(std::string_view text);

/// The echo tag as messages carry it: ASCII letters in upper case.
std::string uppertag(std::string_view tag);

/// "[-]hhmm".
std::string tzutc(int offsetminutes);

/// Posts the reports of the settings' Area lines: one packet per address,
/// in the order the addresses first appear, one line on `console` per
/// message once its packet has its final name, or one line saying that
/// nothing was posted when there is no Area line. `reports` are the
/// reports of this run; `program` is the name and version for the PID.
/// Once serials are used, `waitpast` (waitpastsecond() in a program run)
/// is given the second of the last one, failed or not.
outcome postreports(const postsettings& cfg, const std::vector<writtenreport>& reports,
                    const clockreading& clock, std::string_view program, int major, int minor,
                    doswriter& console, const std::function<void(int64_t)>& waitpast);

}  // namespace orv

#endif  // ORVANTIS_POST_H_
