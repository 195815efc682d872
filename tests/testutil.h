// Runs of the program for the whole-program tests: the real binary spawned
// (under faketime, through Wine's or DOSBox's launcher when one is set) and
// what the target it runs on cannot carry, and a run in-process. They stay
// beside the tests, out of the test-support library, because they are
// built for this build's binary (ORVANTIS_BIN) and fork and exec it; the
// board helpers and the fixtures they use are in tests/support/.
#ifndef ORVANTIS_TESTS_TESTUTIL_H_
#define ORVANTIS_TESTS_TESTUTIL_H_

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "dates.h"

namespace orv::test {

struct runresult {
  int status = -1;
  std::string out;    // standard output
  long maxrsskb = 0;  // peak resident memory, from runmeasured() only
};

/// The program the whole-program tests run: $ORVANTIS_TEST_BIN when set
/// (orvantis.exe of a Windows build, ORVANTIS.EXE of a DOS build), else
/// this build's binary.
std::string program();

/// The program that starts it: $ORVANTIS_TEST_LAUNCHER (Wine's loader for
/// orvantis.exe, tools/dosbox-run.sh for ORVANTIS.EXE), or "" when the
/// program runs by itself.
std::string launcher();

/// The system program() runs on.
enum class target { native, windows, dos };

/// The target $ORVANTIS_TEST_TARGET names ("windows", "dos" or "arm64",
/// which tools/wintest.sh, tools/dostest.sh and tools/armtest.sh set); this
/// build's system when neither it nor a launcher is set. Any other name, or
/// a launcher without a name, throws std::invalid_argument, which fails the
/// case: a new target is added here before its script runs the tests.
target runtarget();

/// True when the program's file names are not case-sensitive: on Windows
/// and DOS aECHO.TXT and AECHO.TXT are one file.
bool foldsnames();

/// Why a run on `today` cannot be made on the target, or "": under Wine a
/// date before 1970 is not faked (Wine hangs on it), and DOS has no date
/// before 1980; such cases stay with the native binary.
std::string cannotfake(date today);

/// Why the target cannot carry this command line and environment ("NAME=
/// value" each) as they are, or "". DOS: a command line (a blank before
/// each argument) over 126 characters, arguments with bytes beyond
/// printable ASCII or with " % < > |, and values with those or with a
/// blank at the end, which SET in a batch file cannot give.
std::string cannotcarry(const std::vector<std::string>& args,
                        const std::vector<std::string>& env = {});

/// Why the target cannot hold a file or directory of this name, or "": DOS
/// has 8.3 names only (at most 8 characters, a dot and 3 more, of ASCII
/// without blanks).
std::string cannotname(std::string_view name);

/// Why the target cannot hold these names side by side, or "": on Windows
/// and DOS two names equal but for case are one file.
std::string cannotholdtogether(const std::vector<std::string>& names);

/// runbinary(), runmeasured() and runlimited() run the program: a case
/// that calls them belongs in one of the whole-program suites, which
/// tests/CMakeLists.txt lists and labels "program" (each target's script
/// runs that label); from any other suite the call fails the case.

/// Runs program() in the current directory (through launcher() when there
/// is one), under faketime at `clock` ("HH:MM:SS", noon by default) of
/// `today` when `today.year` is not 0, with `env` added to the environment
/// ("NAME=value" each). Only standard output is taken; standard error (a
/// launcher's own messages) is left to the test's.
runresult runbinary(const std::vector<std::string>& args, date today = {},
                    const std::vector<std::string>& env = {},
                    const std::string& clock = "12:00:00");

/// runbinary() as a user without privileges, where the case needs the
/// system to refuse a file: run as root (as in CI), the current directory
/// and all in it are given to the user "nobody" and the program is started
/// as that user through setpriv (util-linux), with
/// $ORVANTIS_TEST_NOBODY_ENV (blank-parted "NAME=value" words, such as the
/// Wine prefix of that user that tools/wintest.sh makes) added to `env`.
/// Otherwise it is runbinary() itself.
runresult rununprivileged(const std::vector<std::string>& args, date today = {},
                          const std::vector<std::string>& env = {},
                          const std::string& clock = "12:00:00");

/// Why rununprivileged() and inprocessunprivileged() cannot make their run
/// here, or "": run as root, the user "nobody" must be there and reach the
/// current directory, program() and launcher(), and write /dev/shm, where
/// faketime keeps its shared clock (a chroot whose root is closed to
/// others, say, gives none of it). In CI (CI=true) always "", so that such
/// a case fails there rather than skip.
std::string cannotrununprivileged();

/// Runs `body` in a forked child, as "nobody" when this process runs as
/// root (the current directory given to that user first), and returns
/// its result (0 to 255), or -1 when the child could not be made or did
/// not end by itself. For the cases of the platform layer in which the
/// system must refuse a file.
int inprocessunprivileged(const std::function<int()>& body);

/// runbinary() from a forked helper, whose children's peak memory is then
/// the run's: `maxrsskb` is the binary's, or the few megabytes of the test
/// process, whichever is more.
runresult runmeasured(const std::vector<std::string>& args, date today = {},
                      const std::vector<std::string>& env = {});

/// Runs program() in the current directory (TERM unset; under faketime at
/// noon of `today` when `today.year` is not 0, with `env` added to the
/// environment) with its address space cut
/// to `addressbytes` (its data size under Wine; on DOS, DOSBox's memory,
/// rounded up to whole megabytes, with swapping off).
runresult runlimited(const std::vector<std::string>& args, size_t addressbytes, date today = {},
                     const std::vector<std::string>& env = {});

/// Runs in-process in the current directory; console text in `out`.
runresult runinprocess(const std::vector<std::string>& args, date today,
                       const char* board = nullptr);

}  // namespace orv::test

#endif  // ORVANTIS_TESTS_TESTUTIL_H_
