// The network reports: one DOS text file per network, named by its group
// letter followed by "ECHO.TXT", listing the network's tags with their
// message totals for the window, then the network's incoming and outgoing
// totals and the program's closing lines.
#ifndef ORVANTIS_REPORTS_H_
#define ORVANTIS_REPORTS_H_

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "dates.h"
#include "doswriter.h"
#include "echotags.h"
#include "netlist.h"
#include "outcome.h"

namespace orv {

/// What every report shares.
struct reportinfo {
  std::string systname;  // the board, at most 29 bytes
  std::string phone;     // printed in the closing line
  window win;
};

/// The report file name of group letter `letter`.
std::string reportname(unsigned char letter);

/// The slots of each group letter, in slot order: the rows of its report.
using grouprows = std::array<std::vector<size_t>, 256>;
grouprows rowsbygroup(const echotags& table);

/// Where a report's rows lie in its bytes: the lines before `rowsbegin`
/// run down to the column header and the empty line below it; from
/// `rowsend` on come the totals and the closing lines. Every row is one
/// line.
struct reportshape {
  size_t rowsbegin = 0;
  size_t rowsend = 0;
};

/// Writes the report of the network called `name` whose rows are `rows`;
/// `shape`, when given, learns where the rows went.
void writereport(doswriter& out, const reportinfo& info, std::string_view name,
                 const echotags& table, const std::vector<size_t>& rows,
                 reportshape* shape = nullptr);

/// A report as written, kept for posting.
struct writtenreport {
  unsigned char letter = 0;
  std::string file;   // its name, e.g. WECHO.TXT
  std::string bytes;  // the file's bytes, CR LF line ends
  reportshape shape;
};

/// Writes one report per network in list order into the current directory.
/// Each is written whole under a temporary name beside the file (a link's
/// target, the link staying), written out to the disk and checked, and only
/// then put in the old one's place with its permission bits; a device or a
/// pipe of the name is written in place. Fails when a report cannot be
/// opened for writing (the old file is judged, as it would be emptied) or
/// written out whole: the old file then stays as it was, no temporary file
/// is left, and reports finished before it stay. With `kept`, a copy of each
/// report's bytes is kept as they are written: when a letter is listed
/// twice, the later report, the one the file holds, is kept.
outcome writereports(const reportinfo& info, const netlist& nets, const echotags& table,
                     std::vector<writtenreport>* kept = nullptr);

}  // namespace orv

#endif  // ORVANTIS_REPORTS_H_
