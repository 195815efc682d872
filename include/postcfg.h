// The posting settings, ORVPOST.CFG: one setting a line, a keyword (letters
// compared without case), white space, and the value (the rest of the line,
// trailing white space dropped). Empty lines and lines whose first byte
// that is no white space is ';' are skipped. The keywords are the rows of
// postkeywords below.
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

/// A keyword of ORVPOST.CFG: its name, the setting its value goes into (none
/// for Address and Area, which are read on their own; any other row without
/// one does not compile), its longest value in bytes (0: any length),
/// whether the value may hold control bytes (a text that goes into the
/// packet must not: a NUL above all would break it), and whether it may be
/// given on more than one line (Area alone: every other keyword at most
/// once).
struct postkeyword {
  std::string_view name;
  std::string postsettings::*field = nullptr;
  size_t longest = 0;
  bool controls = false;
  bool repeats = false;
};

/// Every keyword, in the order of the example file, with its value.
inline constexpr postkeyword postkeywords[] = {
    // <directory>: where the packets go; required.
    {.name = "Inbound", .field = &postsettings::inbound, .controls = true},
    // <zone:net/node>: the board's address.
    {.name = "Address"},
    // <letter> <echotag> [<zone:net/node>]: a network to post; its echo tag
    // and address are checked on their own.
    {.name = "Area", .controls = true, .repeats = true},
    // The texts of the messages and the packet.
    {.name = "From", .field = &postsettings::from, .longest = maxname},
    {.name = "To", .field = &postsettings::to, .longest = maxname},
    {.name = "Subject", .field = &postsettings::subject, .longest = maxsubjectsetting},
    {.name = "Origin", .field = &postsettings::origin},
    {.name = "Password", .field = &postsettings::password, .longest = maxpassword},
};

/// An error message quotes at most this many bytes of a value: enough for
/// an origin line a little over its 79 bytes, address and all.
inline constexpr size_t maxquote = 100;

/// `text` as an error message gives it, between `quote` and `quote`: whole
/// up to maxquote bytes; a longer one by its first maxquote bytes, marked
/// " (cut, N bytes)" behind the closing quote, so that a megabyte of a bad
/// value gives a short line.
std::string cuttext(std::string_view text, std::string_view quote = "");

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
