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

}  // namespace orv

#endif  // ORVANTIS_PLATFORM_H_
