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

/// Writes the report of the network called `name` whose rows are `rows`.
void writereport(doswriter& out, const reportinfo& info, std::string_view name,
                 const echotags& table, const std::vector<size_t>& rows);

/// Writes one report per network in list order into the current directory,
/// each created or emptied. Fails when a report cannot be created or written
/// out whole; reports finished before it stay.
outcome writereports(const reportinfo& info, const netlist& nets, const echotags& table);

}  // namespace orv

#endif  // ORVANTIS_REPORTS_H_
