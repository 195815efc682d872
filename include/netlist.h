// The network list, ORVANTIS.CFG: one network a line, its echo-area group
// letter in the first column, then white space (any, none, even line ends)
// and the network's name as one word, e.g. "W Worldnet".
#ifndef ORVANTIS_NETLIST_H_
#define ORVANTIS_NETLIST_H_

#include <string>
#include <vector>

#include "dostext.h"
#include "outcome.h"

namespace orv {

/// Networks in file order, numbered from 1; slot 0 stays empty.
struct netlist {
  std::vector<unsigned char> grp{0};
  std::vector<std::string> grpname{std::string()};
  size_t numgroups() const { return grp.size() - 1; }
};

inline constexpr const char* netlistfile = "ORVANTIS.CFG";

/// Where an entry stood in the file: the line of its letter and of its
/// name (lines counted from 1), which differ when the name came from a later
/// line.
struct netplace {
  size_t letterline = 0;
  size_t nameline = 0;
};

/// Reads the entries of `in` into `out` without checking them: each pass
/// reads one byte as the letter, skips white space, reads the name word and
/// one more byte. A pass adds an entry when its name was read. `places`,
/// when given, learns where each entry stood, from slot 1 on as `out`.
void parsenetlist(dosreader& in, netlist& out, std::vector<netplace>* places = nullptr);

/// The number (from 1) of the first entry whose letter is not A-Z or a-z, or
/// 0 when all are good.
size_t firstbadentry(const netlist& nets);

/// Reads and checks ORVANTIS.CFG of the current directory. Fails with the
/// open error or with the format help and the bad entry's number.
outcome readnetlist(netlist& out, std::vector<netplace>* places = nullptr);

}  // namespace orv

#endif  // ORVANTIS_NETLIST_H_
