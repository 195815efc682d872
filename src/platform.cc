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
#else
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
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

date systemdate() {
  std::time_t now = std::time(nullptr);
  const std::tm* t = std::localtime(&now);
  if (t == nullptr) return {};
  return {t->tm_mday, t->tm_mon + 1, t->tm_year + 1900};
}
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

#elif defined(__DJGPP__)  // DOS

}  // namespace orv

// DJGPP's start-up code would expand wildcards and "@file" response files
// in the command line: ORVANTIS *.LOG would become several log names, and
// a log named @X would be replaced by the lines of X. The command line is
// taken as typed; DOS's own limit of 126 characters stays.
extern "C" char** __crt0_glob_function(char*) { return nullptr; }
int _crt0_startup_flags = _CRT0_FLAG_DISALLOW_RESPONSE_FILES;

namespace orv {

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

std::FILE* consoleout() {
  // Text mode would make each CR LF of the writer CR CR LF.
  setmode(fileno(stdout), O_BINARY);
  return stdout;
}

// The date as DOS keeps it (INT 21h, 2Ah), which is local time: no time
// zone to get wrong.
date systemdate() {
  struct _dosdate_t d;
  _dos_getdate(&d);
  return {d.day, d.month, d.year};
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

#else  // POSIX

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

}  // namespace orv
