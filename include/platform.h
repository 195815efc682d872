// The little the program needs of the operating system beyond the standard
// library: the command line, the console, the system date, the screen,
// opening an input file, and putting a file written whole in the place of
// another. Everything that differs between POSIX (Linux),
// Windows and DOS (DJGPP) lives behind these functions: each system has its
// own file, src/platform-posix.cc, -win32.cc or -dos.cc, which
// CMakeLists.txt chooses, and platform.cc holds what they share; the run
// is the same on all of them.
#ifndef ORVANTIS_PLATFORM_H_
#define ORVANTIS_PLATFORM_H_

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "dates.h"

namespace orv {

/// The command line without the program name. On POSIX these are the bytes
/// of argv. On Windows the command line is taken from the system in UTF-16
/// and handed on in UTF-8, so that a name outside the ANSI code page
/// reaches openread() whole; the count is that of the system's own split.
std::vector<std::string> arguments(int argc, char** argv);

/// The value of the environment variable `name`, or nothing when it is
/// unset. On Windows it is read in UTF-16 and handed on in UTF-8, as the
/// command line is.
std::optional<std::string> envvar(const char* name);

/// Standard output, made ready for DOS text: on Windows and DOS it is
/// switched to binary mode, so that each CR LF the writer puts is written once as it is
/// (text mode would make it CR CR LF). On POSIX it is stdout unchanged.
std::FILE* consoleout();

/// The system's clock, now (see clockreading).
clockreading readclock();

/// The separator the system's paths take between a directory and a name:
/// '\\' on DOS and Windows, '/' on POSIX.
extern const char pathsep;

/// `dir` and `name` joined with pathsep, none added when `dir` already ends
/// in a separator (or, on DOS and Windows, in the ':' of a drive).
std::string joinpath(const std::string& dir, const std::string& name);

/// True when anything of the name `path` exists (a file, a directory, a
/// dangling link).
bool pathexists(const std::string& path);

/// Why createnew() made no file: the name is taken; the directory is not
/// there or is no directory; the system refuses (permissions, a read-only
/// disk); anything else.
enum class createfault { none, exists, nodirectory, denied, other };

/// Creates the file `path` for writing in binary mode, only when nothing of
/// that name exists, in one step of the system where it has one (O_EXCL,
/// CREATE_NEW). Returns null when it cannot be created; `fault` then tells
/// why.
std::FILE* createnew(const std::string& path, createfault& fault);

/// How renamenew() went.
enum class renameresult { done, exists, failed };

/// Gives the file `from` the name `to`, never replacing a file of that name:
/// POSIX rename() and DJGPP's replace the target, so the target is linked
/// (POSIX) or moved without replacing (Windows) instead.
renameresult renamenew(const std::string& from, const std::string& to);

/// Removes the file `path`; true when it is gone.
bool removefile(const std::string& path);

/// What a name stands for, links followed: nothing (a dangling link
/// included), a regular file, or anything else (a directory, a device, a
/// pipe).
enum class filekind { none, regular, other };
filekind kindof(const std::string& path);

/// The file the name `path` finally stands for. On POSIX a symbolic link is
/// followed, a chain of them too (a relative target taken from its link's
/// directory), so that a file put in its place replaces the link's target
/// and the link stays; elsewhere, and for a name that is no link, `path`.
std::string finalpath(const std::string& path);

/// The directory part of `path` with its separator, "" when it has none:
/// where a file beside it goes, joined by simple concatenation.
std::string dirpart(const std::string& path);

/// True when the existing file `path` opens for writing. It is neither
/// created nor emptied: this only asks the system (permissions, a read-only
/// file or disk) whether the file may be written.
bool canwrite(const std::string& path);

/// Writes out `f`'s buffer and asks the system to put the file on the disk:
/// fsync() on POSIX, FlushFileBuffers() on Windows, DOS's commit (INT 21h,
/// 68h) on DOS. False when either fails.
bool syncfile(std::FILE* f);

/// The size of the file `path` as the system reports it, -1 when it cannot
/// tell. After the file is closed, this is what the disk took: DOS reports
/// a full disk only by a short write, and DOSBox drops the host's failure
/// when the file is closed, so that every stdio check passes on a file cut
/// short.
int64_t filesize(const std::string& path);

/// Puts `f`, the new file `path`, out to the disk (syncfile()) and closes
/// it: true when no step failed and the closed file holds `bytes` bytes, as
/// filesize() tells, so that a write the system cut short is a failed one.
bool closewhole(std::FILE* f, const std::string& path, int64_t bytes);

/// Gives the new file `f` the permission bits of the existing file `like`
/// and, where the system lets the run, its owner and group: POSIX only. On
/// DOS and Windows a read-only file is refused for writing before (see
/// canwrite()).
void keepmode(std::FILE* f, const std::string& like);

/// Puts the file `from` in the place of the file `to`, replacing it: POSIX
/// rename(), in one step; on Windows a replacing move, written through; on
/// DOS, whose rename refuses an existing target, `to` is removed just
/// before. True when `from` has the name `to`.
bool replacefile(const std::string& from, const std::string& to);

/// Clears the text screen the program runs in and puts the cursor at the
/// top left. Standard output is never touched, so a redirected run carries
/// no escape codes. POSIX: escape codes to the controlling terminal; nothing
/// without one, or with TERM unset or "dumb". Windows: the console window's
/// screen buffer through the console API; nothing without a console (a
/// scheduled task, a detached process). DOS: the text screen through the
/// video BIOS, in the colours of the cell under the cursor.
void clearscreen();

/// Opens a file for reading in binary mode, unbuffered by stdio since the
/// readers read large blocks of their own. Returns null when the file cannot
/// be opened or is a directory. On Windows `path` is UTF-8 (see
/// arguments()), and a path whose full form is too long for the system's
/// ordinary limit (MAX_PATH) is opened through its "\\?\" form.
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

/// Clears the screen of the terminal device `device`, the one clearscreen()
/// clears on POSIX (/dev/tty) and Windows (CONOUT$). The device is opened
/// without being created, and nothing is written unless it is a terminal (a
/// console on Windows). Returns whether it was cleared. DOS clears its
/// screen through the BIOS and names no device: false, nothing opened.
bool clearterminal(const char* device);

/// The current directory as the system names it; "" when it cannot be
/// learnt.
std::string currentdir();

/// Why the file `path` cannot be opened for reading: "no such file", "is a
/// directory", "permission denied", or the system's own text of the
/// failure; "" when it can be.
std::string whynotreadable(const std::string& path);

/// Why the file `path` cannot be created or replaced for writing, in the
/// same words as whynotreadable() ("read-only file system" as well); ""
/// when it can be: an existing file the system lets this process write, or
/// a name not taken in a directory that lets a file be made. Nothing is
/// created or changed.
std::string whynotwritable(const std::string& path);

/// The bytes free to this process on the disk of directory `dir`; nothing
/// when the system does not tell.
std::optional<unsigned long long> freespace(const std::string& dir);
/// The last lines of --help, in the system's own words: how a log named like
/// an option is given (with the system's path separator), and where the
/// manual is (the DOS and Windows archives carry it as ORVANTIS.DOC).
extern const char* const helpclosing;

}  // namespace orv

#endif  // ORVANTIS_PLATFORM_H_
