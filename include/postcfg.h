// The posting settings, ORVPOST.CFG: one setting a line, a keyword (letters
// compared without case), white space, and the value (the rest of the line,
// trailing white space dropped). Empty lines and lines whose first byte
// that is no white space is ';' are skipped.
//
//   Inbound  <directory>                 where packets go; required
//   Address  <zone:net/node>             the board's address
//   Area     <letter> <echotag> [<zone:net/node>]
//   From, To, Subject, Origin, Password  the messages' and packet's texts
//
// Every keyword but Area at most once.
#ifndef ORVANTIS_POSTCFG_H_
#define ORVANTIS_POSTCFG_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dostext.h"
#include "netlist.h"
#include "outcome.h"
#include "packet.h"

namespace orv {

inline constexpr const char* postcfgfile = "ORVPOST.CFG";

/// One network to post: its group letter, the echo, the address it posts
/// from.
struct postarea {
  unsigned char letter = 0;
  std::string tag;
  ftnaddr addr;
};

struct postsettings {
  std::string inbound;
  std::vector<postarea> areas;  // in file order
  std::string from = "ORVANTIS";
  std::string to = "All";
  std::string subject = "Weekly echomail statistics";
  std::string origin;  // the board name of the reports unless given
  std::string password;
};

/// Longest settings: the subject leaves room for a part number, " (12/34)".
inline constexpr size_t maxsubjectsetting = 60;
inline constexpr size_t maxoriginline = 79;

/// `text`, in quotes when `quotes`, its first 100 bytes only when it is
/// longer (then followed by " (cut, N bytes)"), so that a megabyte of a bad
/// value or name gives a short line.
std::string shortened(std::string_view text, bool quotes);

/// The origin line of a message: " * Origin: <origin> (<address>)".
std::string originline(const std::string& origin, const ftnaddr& addr);

/// Reads and checks the settings of `in`. The Area letters must be listed
/// in `nets`; `board` is the default Origin. Fails with one line naming
/// the file, the line and what is wrong.
outcome parsepostcfg(dosreader& in, const netlist& nets, const std::string& board,
                     postsettings& out);

/// Whether the current directory has ORVPOST.CFG, whatever its case.
bool havepostcfg();

/// Reads ORVPOST.CFG of the current directory, found whatever its case:
/// `out` stays empty when there is none. One that is there and cannot be
/// read (a directory, no permission) is an error.
outcome readpostcfg(const netlist& nets, const std::string& board,
                    std::optional<postsettings>& out);

}  // namespace orv

#endif  // ORVANTIS_POSTCFG_H_
