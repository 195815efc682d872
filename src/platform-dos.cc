// The platform layer on DOS (DJGPP): the C library's POSIX calls where they
// do what DOS does, the DOS and video BIOS calls where they do not.
//
// DJGPP hides these under -std=c++20 (__STRICT_ANSI__): the DOS files of
// the platform layer are compiled in the GNU dialect (see CMakeLists.txt).
#include <crt0.h>
#include <dos.h>
#include <dpmi.h>
#include <fcntl.h>
#include <go32.h>
#include <io.h>
#include <sys/farptr.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "dostext.h"
#include "platform-system.h"
#include "platform.h"

// DJGPP's start-up code would expand wildcards and "@file" response files
// in the command line: ORVANTIS *.LOG would become several log names, and
// a log named @X would be replaced by the lines of X. The command line is
// taken as typed; DOS's own limit of 126 characters stays.
extern "C" char** __crt0_glob_function(char*) { return nullptr; }
int _crt0_startup_flags = _CRT0_FLAG_DISALLOW_RESPONSE_FILES;

namespace orv {

const char pathsep = '\\';

const char* const helpclosing =
    "A log named like an option is given with its directory: ORVANTIS .\\--help\n"
    "The manual: ORVANTIS.DOC, in the program's archive\n";

// DOS keeps local time only: its offset from UTC is known only when TZ
// says it.
bool sys::utcoffsetknown() { return std::getenv("TZ") != nullptr; }

int sys::newfileflags() { return O_BINARY; }

std::FILE* consoleout() {
  // Text mode would make each CR LF of the writer CR CR LF.
  setmode(fileno(stdout), O_BINARY);
  return stdout;
}

std::optional<unsigned long long> freespace(const std::string& dir) {
  // The drive of `dir`: its letter when it names one, else the current.
  unsigned char drive = 0;
  if (dir.size() >= 2 && dir[1] == ':' && isletter(static_cast<unsigned char>(dir[0]))) {
    drive = static_cast<unsigned char>((dir[0] | 0x20) - 'a' + 1);
  }
  struct dfree d {};
  getdfree(drive, &d);
  if (d.df_sclus == 0xFFFF) return std::nullopt;  // no such drive
  return static_cast<unsigned long long>(d.df_avail) * d.df_sclus * d.df_bsec;
}

void clearscreen() {
  // Through the video BIOS, as CLS does, so that standard output carries
  // nothing whatever it is redirected to. The screen's size and active page
  // come from the BIOS; the colours are those of the cell under the cursor.
  __dpmi_regs r{};
  r.h.ah = 0x0F;  // video mode: AH columns, BH active page
  __dpmi_int(0x10, &r);
  const unsigned char columns = r.h.ah != 0 ? r.h.ah : 80;
  const unsigned char page = r.h.bh;
  // The last row's number, kept by EGA and later BIOSes at 0040:0084; 0 on
  // older ones, whose screens have 25 rows.
  unsigned char lastrow = _farpeekb(_dos_ds, 0x484);
  if (lastrow == 0) lastrow = 24;
  r = {};
  r.h.ah = 0x08;  // character and attribute at the cursor
  r.h.bh = page;
  __dpmi_int(0x10, &r);
  const unsigned char colours = r.h.ah;
  r = {};
  r.h.ah = 0x06;  // scroll up; AL 0 blanks the whole window
  r.h.bh = colours;
  r.h.dh = lastrow;
  r.h.dl = static_cast<unsigned char>(columns - 1);
  __dpmi_int(0x10, &r);
  r = {};
  r.h.ah = 0x02;  // cursor to row 0, column 0
  r.h.bh = page;
  __dpmi_int(0x10, &r);
}

// The screen is the video BIOS's (clearscreen()); DOS names no terminal
// device to clear it through.
bool clearterminal(const char*) { return false; }

std::FILE* openread(const std::string& path) {
  // DOS opens something under the empty name; it names no file.
  if (path.empty()) return nullptr;
  // DOS itself refuses to open a directory; the check keeps that so
  // whatever the DPMI host or the C library would make of it.
  struct stat st;
  if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return nullptr;
  // Buffered, unlike elsewhere: DJGPP's stdio reads an unbuffered stream
  // one byte a DOS call (a 10 MB log took 100 s instead of 5 s in DOSBox).
  return std::fopen(path.c_str(), "rb");
}

// DOS matches file names whatever their case.
std::string findfixedname(const std::string& name) { return name; }

bool pathexists(const std::string& path) {
  struct stat st;
  return !path.empty() && stat(path.c_str(), &st) == 0;
}

renameresult renamenew(const std::string& from, const std::string& to) {
  // DJGPP's rename() removes an existing target first; _rename() is DOS's
  // own call (INT 21h, 56h), which refuses one. The check before it keeps
  // a DPMI host or a network redirector that would replace it from doing so.
  if (pathexists(to)) return renameresult::exists;
  if (_rename(from.c_str(), to.c_str()) == 0) return renameresult::done;
  return pathexists(to) ? renameresult::exists : renameresult::failed;
}

bool removefile(const std::string& path) { return std::remove(path.c_str()) == 0; }

// DOS has no links.
std::string finalpath(const std::string& path) { return path; }

// A read-only file is refused by canwrite() before; DOS keeps no more.
void keepmode(std::FILE*, const std::string&) {}

bool replacefile(const std::string& from, const std::string& to) {
  // DOS's rename (INT 21h, 56h) refuses an existing target: the old file
  // goes just before, and for that moment neither name holds the report.
  if (pathexists(to) && std::remove(to.c_str()) != 0) return false;
  return _rename(from.c_str(), to.c_str()) == 0;
}

}  // namespace orv
