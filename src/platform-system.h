// Inside the platform layer: what each system's file (platform-posix.cc,
// platform-win32.cc, platform-dos.cc, chosen in CMakeLists.txt) gives the
// shared code of platform.cc and platform-unistd.cc, and what the shared code
// lends the systems' files. Only the platform layer includes it.
#ifndef ORVANTIS_PLATFORM_SYSTEM_H_
#define ORVANTIS_PLATFORM_SYSTEM_H_

#include <cstdio>

namespace orv::sys {

// Given by each system's file.

/// Whether the system knows its local time's offset from UTC.
bool utcoffsetknown();

/// The flags besides O_WRONLY, O_CREAT and O_EXCL that createnew() of
/// platform-unistd.cc opens a new file with: O_CLOEXEC on POSIX, O_BINARY
/// on DOS. Given only by the systems that build platform-unistd.cc.
int newfileflags();

// Lent by platform.cc.

/// `f` without a stdio buffer: the readers read large blocks of their own,
/// and a buffer would only copy every byte once more. Null stays null.
std::FILE* unbuffered(std::FILE* f);

}  // namespace orv::sys

#endif  // ORVANTIS_PLATFORM_SYSTEM_H_
