#include "platform.h"

#include <cstdlib>
#include <ctime>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// Behind windows.h, which it needs.
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>
#elif defined(__DJGPP__)
// DJGPP hides these under -std=c++20 (__STRICT_ANSI__): this file is
// compiled in the GNU dialect on DOS (see CMakeLists.txt).
#include <crt0.h>
#include <dos.h>
#include <dpmi.h>
#include <fcntl.h>
#include <go32.h>
#include <io.h>
#include <sys/farptr.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string_view>
#include <system_error>
#endif

namespace orv {

#ifndef __DJGPP__
namespace {

// The readers read large blocks of their own: a stdio buffer would only
// copy every byte once more.
std::FILE* unbuffered(std::FILE* f) {
  if (f != nullptr) std::setvbuf(f, nullptr, _IONBF, 0);
  return f;
}

}  // namespace

#endif

#ifndef _WIN32
namespace {

// Why open() made no new file, from its errno (POSIX and DJGPP alike).
createfault createfaultof(int e) {
  if (e == EEXIST) return createfault::exists;
  if (e == ENOENT || e == ENOTDIR) return createfault::nodirectory;
  if (e == EACCES || e == EPERM || e == EROFS) return createfault::denied;
  return createfault::other;
}

}  // namespace
#endif

#ifdef _WIN32

namespace {

std::string utf8(const wchar_t* w) {
  int n = WideCharToMultiByte(CP_UTF8, 0, w, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 1) return {};
  std::string s(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w, -1, s.data(), n, nullptr, nullptr);
  s.pop_back();  // the terminating NUL
  return s;
}

std::wstring utf16(const std::string& s) {
  if (s.empty()) return {};
  // Bytes that are not UTF-8 give no name rather than a name with
  // replacement characters, which could be another file's.
  const int len = static_cast<int>(s.size());
  int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, s.data(), len, nullptr, 0);
  if (n <= 0) return {};
  std::wstring w(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, s.data(), len, w.data(), n);
  return w;
}

// A path the file calls take as it is given, or, when its full form is as
// long as MAX_PATH or longer, that full form behind "\\?\" (for
// "\\server\share\..." "\\?\UNC\server\share\..."), which lifts the limit.
std::wstring longpath(const std::wstring& w) {
  if (w.rfind(L"\\\\?\\", 0) == 0) return w;
  DWORD n = GetFullPathNameW(w.c_str(), 0, nullptr, nullptr);
  if (n <= MAX_PATH) return w;  // n counts the terminating NUL
  std::wstring full(n, L'\0');
  DWORD got = GetFullPathNameW(w.c_str(), n, full.data(), nullptr);
  if (got == 0 || got >= n) return w;
  full.resize(got);
  if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

}  // namespace

std::vector<std::string> arguments(int, char**) {
  std::vector<std::string> args;
  int n = 0;
  wchar_t** w = CommandLineToArgvW(GetCommandLineW(), &n);
  if (w == nullptr) return args;
  for (int i = 1; i < n; ++i) args.push_back(utf8(w[i]));
  LocalFree(w);
  return args;
}

std::optional<std::string> envvar(const char* name) {
  const std::wstring w = utf16(name);
  SetLastError(0);
  DWORD n = GetEnvironmentVariableW(w.c_str(), nullptr, 0);  // n counts the NUL
  if (n == 0) {
    if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
    return std::string();
  }
  std::wstring v(n, L'\0');
  DWORD got = GetEnvironmentVariableW(w.c_str(), v.data(), n);
  if (got >= n) return std::string();  // changed in between: cannot happen in one thread
  v.resize(got);
  return utf8(v.c_str());
}

std::FILE* consoleout() {
  _setmode(_fileno(stdout), _O_BINARY);
  return stdout;
}

void clearscreen() {
  // CONOUT$ is the console's screen buffer whatever standard output is
  // redirected to; it cannot be opened by a process without a console.
  HANDLE h = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return;
  DWORD mode = 0;
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (GetConsoleMode(h, &mode) && GetConsoleScreenBufferInfo(h, &info)) {
    // The whole buffer in blanks of the current colours, as CLS does.
    DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
    COORD home{0, 0};
    DWORD done = 0;
    FillConsoleOutputCharacterW(h, L' ', cells, home, &done);
    FillConsoleOutputAttribute(h, info.wAttributes, cells, home, &done);
    SetConsoleCursorPosition(h, home);
  }
  CloseHandle(h);
}

std::FILE* openread(const std::string& path) {
  std::wstring given = utf16(path);
  if (given.empty()) return nullptr;  // no name, or bytes that are not UTF-8
  std::wstring w = longpath(given);
  // A directory is refused here so that it counts as a file that cannot be
  // opened, whatever the C library would make of it.
  DWORD attrs = GetFileAttributesW(w.c_str());
  if (attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY) != 0) return nullptr;
  return unbuffered(_wfopen(w.c_str(), L"rb"));
}

// Windows' file system matches names whatever their case, as DOS does.
std::string findfixedname(const std::string& name) { return name; }

#endif

#ifndef _WIN32
// DOS and POSIX hand the command line and the environment over as bytes.

std::vector<std::string> arguments(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return args;
}

std::optional<std::string> envvar(const char* name) {
  const char* v = std::getenv(name);
  if (v == nullptr) return std::nullopt;
  return std::string(v);
}

#endif

#if defined(__DJGPP__)  // DOS

}  // namespace orv

// DJGPP's start-up code would expand wildcards and "@file" response files
// in the command line: ORVANTIS *.LOG would become several log names, and
// a log named @X would be replaced by the lines of X. The command line is
// taken as typed; DOS's own limit of 126 characters stays.
extern "C" char** __crt0_glob_function(char*) { return nullptr; }
int _crt0_startup_flags = _CRT0_FLAG_DISALLOW_RESPONSE_FILES;

namespace orv {

std::FILE* consoleout() {
  // Text mode would make each CR LF of the writer CR CR LF.
  setmode(fileno(stdout), O_BINARY);
  return stdout;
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

#elif !defined(_WIN32)  // POSIX

std::FILE* consoleout() { return stdout; }

bool clearterminal(const char* device) {
  // Never O_CREAT: where the device node is missing (a chroot, a bare /dev)
  // the open must fail rather than leave a regular file of escape codes.
  int fd = ::open(device, O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  bool done = false;
  if (::isatty(fd) != 0) {
    // Home the cursor, then erase the screen in the current colours.
    static constexpr char codes[] = "\x1b[H\x1b[2J";
    done = ::write(fd, codes, sizeof codes - 1) == static_cast<ssize_t>(sizeof codes - 1);
  }
  ::close(fd);
  return done;
}

void clearscreen() {
  const char* term = std::getenv("TERM");
  if (term == nullptr || std::string_view(term) == "dumb") return;
  // Opening the controlling terminal fails when the process has none.
  clearterminal("/dev/tty");
}

std::FILE* openread(const std::string& path) {
  std::error_code ec;
  // A directory opens on some systems and then fails on the first read;
  // it is refused here so that it counts as a file that cannot be opened.
  if (std::filesystem::is_directory(path, ec)) return nullptr;
  return unbuffered(std::fopen(path.c_str(), "rb"));
}

namespace {

unsigned char foldascii(unsigned char c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }

bool sameignoringcase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return foldascii(static_cast<unsigned char>(x)) ==
                  foldascii(static_cast<unsigned char>(y));
         });
}

}  // namespace

std::string findfixedname(const std::string& name) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // An entry of the exact name, whatever it is (even a dangling link), wins.
  if (fs::symlink_status(name, ec).type() != fs::file_type::not_found) return name;
  std::vector<std::string> found;
  for (fs::directory_iterator it(".", ec), end; !ec && it != end; it.increment(ec)) {
    std::string entry = it->path().filename().string();
    if (sameignoringcase(entry, name)) found.push_back(std::move(entry));
  }
  if (found.empty()) return name;
  // std::string compares as unsigned bytes.
  return *std::min_element(found.begin(), found.end());
}

#endif

std::FILE* openfixed(const std::string& name) { return openread(findfixedname(name)); }

std::string joinpath(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  const char last = dir.back();
  bool ends = last == '/' || last == pathsep;
#if defined(_WIN32) || defined(__MSDOS__)
  ends = ends || last == ':';
#endif
  return ends ? dir + name : dir + pathsep + name;
}

namespace {

// Days from 1 January 1970 to the given date of the proleptic Gregorian
// calendar (month 1-12).
int64_t daysfromcivil(int64_t y, int64_t m, int64_t d) {
  y -= m <= 2 ? 1 : 0;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// The clock from a broken-down local time of `now`; the offset is the local
// time read as if it were UTC, less `now`.
clockreading fromlocal(std::time_t now, const std::tm& t, bool offsetknown) {
  clockreading c;
  c.now = static_cast<int64_t>(now);
  c.today = {t.tm_mday, t.tm_mon + 1, t.tm_year + 1900};
  c.time = {t.tm_hour, t.tm_min, t.tm_sec};
  if (offsetknown) {
    const int64_t local = daysfromcivil(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday) * 86400 +
                          t.tm_hour * 3600 + t.tm_min * 60 + t.tm_sec;
    c.utcoffset = static_cast<int>((local - c.now) / 60);
  }
  return c;
}

}  // namespace

#if defined(_WIN32)

clockreading readclock() {
  const std::time_t now = std::time(nullptr);
  const std::tm* t = std::localtime(&now);
  if (t == nullptr) return {};
  return fromlocal(now, *t, true);
}

bool pathexists(const std::string& path) {
  const std::wstring w = utf16(path);
  return !w.empty() && GetFileAttributesW(longpath(w).c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::FILE* createnew(const std::string& path, createfault& fault) {
  fault = createfault::other;
  const std::wstring w = utf16(path);
  if (w.empty()) return nullptr;
  HANDLE h = CreateFileW(longpath(w).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD e = GetLastError();
    if (e == ERROR_FILE_EXISTS || e == ERROR_ALREADY_EXISTS) fault = createfault::exists;
    if (e == ERROR_PATH_NOT_FOUND || e == ERROR_FILE_NOT_FOUND || e == ERROR_INVALID_DRIVE ||
        e == ERROR_DIRECTORY || e == ERROR_BAD_NETPATH || e == ERROR_BAD_NET_NAME) {
      fault = createfault::nodirectory;
    }
    if (e == ERROR_ACCESS_DENIED || e == ERROR_WRITE_PROTECT) fault = createfault::denied;
    return nullptr;
  }
  fault = createfault::none;
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_WRONLY | _O_BINARY);
  if (fd < 0) {
    CloseHandle(h);
    return nullptr;
  }
  std::FILE* f = _fdopen(fd, "wb");
  if (f == nullptr) _close(fd);
  return f;
}

renameresult renamenew(const std::string& from, const std::string& to) {
  const std::wstring a = utf16(from);
  const std::wstring b = utf16(to);
  if (a.empty() || b.empty()) return renameresult::failed;
  // Without MOVEFILE_REPLACE_EXISTING the move fails on an existing target.
  if (MoveFileExW(longpath(a).c_str(), longpath(b).c_str(), 0)) return renameresult::done;
  const DWORD e = GetLastError();
  return e == ERROR_FILE_EXISTS || e == ERROR_ALREADY_EXISTS ? renameresult::exists
                                                             : renameresult::failed;
}

bool removefile(const std::string& path) {
  const std::wstring w = utf16(path);
  return !w.empty() && DeleteFileW(longpath(w).c_str());
}

#elif !defined(__DJGPP__)  // POSIX

clockreading readclock() {
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  if (localtime_r(&now, &t) == nullptr) return {};
  return fromlocal(now, t, true);
}

bool pathexists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

std::FILE* createnew(const std::string& path, createfault& fault) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  fault = fd >= 0 ? createfault::none : createfaultof(errno);
  if (fd < 0) return nullptr;
  std::FILE* f = ::fdopen(fd, "wb");
  if (f == nullptr) ::close(fd);
  return f;
}

renameresult renamenew(const std::string& from, const std::string& to) {
  // A link is made only when the name is free; then the old name goes.
  if (::link(from.c_str(), to.c_str()) == 0) {
    ::unlink(from.c_str());
    return renameresult::done;
  }
  if (errno == EEXIST) return renameresult::exists;
  // File systems without hard links (FAT, some network shares): a check,
  // then rename(), which is as good as the system allows there.
  if (pathexists(to)) return renameresult::exists;
  return std::rename(from.c_str(), to.c_str()) == 0 ? renameresult::done : renameresult::failed;
}

bool removefile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

#else  // DOS

clockreading readclock() {
  const std::time_t now = std::time(nullptr);
  const std::tm* t = std::localtime(&now);
  if (t == nullptr) return {};
  // DOS keeps local time only: its offset from UTC is known only when TZ
  // says it.
  return fromlocal(now, *t, std::getenv("TZ") != nullptr);
}

bool pathexists(const std::string& path) {
  struct stat st;
  return !path.empty() && stat(path.c_str(), &st) == 0;
}

std::FILE* createnew(const std::string& path, createfault& fault) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_BINARY, 0666);
  fault = fd >= 0 ? createfault::none : createfaultof(errno);
  if (fd < 0) return nullptr;
  std::FILE* f = fdopen(fd, "wb");
  if (f == nullptr) close(fd);
  return f;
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

#endif

}  // namespace orv
