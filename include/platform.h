// The little the program needs of the operating system beyond the standard
// streams: the system date, the screen, and opening an input file.
#ifndef ORVANTIS_PLATFORM_H_
#define ORVANTIS_PLATFORM_H_

#include <cstdio>
#include <string>

#include "dates.h"

namespace orv {

/// Today's local date.
date systemdate();

/// Clears the text screen of the controlling terminal and puts the cursor at
/// the top left. Standard output is never touched, so a redirected run
/// carries no escape codes; with no terminal, or TERM unset or "dumb", it
/// does nothing.
void clearscreen();

/// Opens a file for reading in binary mode, unbuffered by stdio since the
/// readers read large blocks of their own. Returns null when the file cannot
/// be opened or is a directory.
std::FILE* openread(const std::string& path);

/// The name under which the fixed file `name` (ORVANTIS.CFG, MESSAGES.EZY,
/// CONFIG.EZY) is found in the current directory. DOS matches file names
/// whatever their case, and boards copied from DOS often hold lower-case
/// names: when no entry has the exact name, the entry whose name equals it
/// with ASCII letters compared without case is taken (the first in byte
/// order when several do). Returns `name` itself when none matches.
std::string findfixedname(const std::string& name);

/// openread() of findfixedname(name).
std::FILE* openfixed(const std::string& name);

#ifndef _WIN32
/// Clears the screen of the terminal `device` (normally /dev/tty). The
/// device is opened for writing without being created, and nothing is
/// written unless it is a terminal. Returns whether it was cleared.
bool clearterminal(const char* device);
#endif

}  // namespace orv

#endif  // ORVANTIS_PLATFORM_H_
