// The platform layer on Windows: the wide-character API throughout, with
// UTF-8 on the program's side.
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

#include "platform-system.h"
#include "platform.h"

namespace orv {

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

// The words of a Win32 error: the common ones as the other systems give
// them, the rest in the system's own text.
std::string reasonof(DWORD e) {
  switch (e) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
      return "no such file";
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
      return "permission denied";
    case ERROR_WRITE_PROTECT:
      return "read-only file system";
    default:
      break;
  }
  wchar_t* text = nullptr;
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, e, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string s = n != 0 && text != nullptr ? utf8(text) : "";
  if (text != nullptr) LocalFree(text);
  while (!s.empty() &&
         (s.back() == '\n' || s.back() == '\r' || s.back() == ' ' || s.back() == '.')) {
    s.pop_back();
  }
  return s.empty() ? "system error " + std::to_string(e) : s;
}

// The directory part of `path`, "." when there is none.
std::wstring dirof(const std::wstring& path) {
  const size_t cut = path.find_last_of(L"/\\:");
  if (cut == std::wstring::npos) return L".";
  if (cut == 0 || path[cut] == L':' || (cut == 2 && path[1] == L':'))
    return path.substr(0, cut + 1);
  return path.substr(0, cut);
}

// The full form of a path, behind "\\?\" when it is long (see
// longpath()): ReplaceFileW() takes no relative one (Wine's fails on it).
std::wstring fullpath(const std::wstring& w) {
  const std::wstring l = longpath(w);
  if (l.rfind(L"\\\\?\\", 0) == 0) return l;
  DWORD n = GetFullPathNameW(l.c_str(), 0, nullptr, nullptr);
  if (n == 0) return l;
  std::wstring full(n, L'\0');
  DWORD got = GetFullPathNameW(l.c_str(), n, full.data(), nullptr);
  if (got == 0 || got >= n) return l;
  full.resize(got);
  return full;
}

}  // namespace

const char pathsep = '\\';

const char* const helpclosing =
    "A log named like an option is given with its directory: orvantis .\\--help\n"
    "The manual: ORVANTIS.DOC, in the program's archive\n";

bool sys::utcoffsetknown() { return true; }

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
  // Text mode would make each CR LF of the writer CR CR LF.
  _setmode(_fileno(stdout), _O_BINARY);
  return stdout;
}

bool clearterminal(const char* device) {
  // OPEN_EXISTING: a missing device never leaves a file behind, and a file
  // of the name is no console (GetConsoleMode fails), so it is not written.
  HANDLE h = CreateFileW(utf16(device).c_str(), GENERIC_READ | GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD mode = 0;
  CONSOLE_SCREEN_BUFFER_INFO info;
  bool done = false;
  if (GetConsoleMode(h, &mode) && GetConsoleScreenBufferInfo(h, &info)) {
    // The whole buffer in blanks of the current colours, as CLS does.
    DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
    COORD home{0, 0};
    DWORD n = 0;
    done = FillConsoleOutputCharacterW(h, L' ', cells, home, &n) &&
           FillConsoleOutputAttribute(h, info.wAttributes, cells, home, &n) &&
           SetConsoleCursorPosition(h, home);
  }
  CloseHandle(h);
  return done;
}

// CONOUT$ is the console's screen buffer whatever standard output is
// redirected to; it cannot be opened by a process without a console.
void clearscreen() { clearterminal("CONOUT$"); }

std::FILE* openread(const std::string& path) {
  std::wstring given = utf16(path);
  if (given.empty()) return nullptr;  // no name, or bytes that are not UTF-8
  std::wstring w = longpath(given);
  // A directory is refused here so that it counts as a file that cannot be
  // opened, whatever the C library would make of it.
  DWORD attrs = GetFileAttributesW(w.c_str());
  if (attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY) != 0) return nullptr;
  return sys::unbuffered(_wfopen(w.c_str(), L"rb"));
}

// Windows' file system matches names whatever their case, as DOS does.
std::string findfixedname(const std::string& name) { return name; }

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

std::string currentdir() {
  const DWORD n = GetCurrentDirectoryW(0, nullptr);
  if (n == 0) return "";
  std::wstring w(n, L'\0');
  const DWORD got = GetCurrentDirectoryW(n, w.data());
  if (got == 0 || got >= n) return "";
  w.resize(got);
  return utf8(w.c_str());
}

std::string whynotreadable(const std::string& path) {
  const std::wstring given = utf16(path);
  if (given.empty()) return "no such file";
  const std::wstring w = longpath(given);
  const DWORD attrs = GetFileAttributesW(w.c_str());
  if (attrs == INVALID_FILE_ATTRIBUTES) return reasonof(GetLastError());
  if ((attrs & FILE_ATTRIBUTE_DIRECTORY) != 0) return "is a directory";
  HANDLE h =
      CreateFileW(w.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return reasonof(GetLastError());
  CloseHandle(h);
  return "";
}

std::string whynotwritable(const std::string& path) {
  const std::wstring given = utf16(path);
  if (given.empty()) return "no such file";
  const std::wstring w = longpath(given);
  const DWORD attrs = GetFileAttributesW(w.c_str());
  if (attrs != INVALID_FILE_ATTRIBUTES) {
    if ((attrs & FILE_ATTRIBUTE_DIRECTORY) != 0) return "is a directory";
    if ((attrs & FILE_ATTRIBUTE_READONLY) != 0) return "permission denied";
    // Opened for writing and closed unwritten: the file stays as it was.
    HANDLE h = CreateFileW(w.c_str(), GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return reasonof(GetLastError());
    CloseHandle(h);
    return "";
  }
  const DWORD e = GetLastError();
  if (e != ERROR_FILE_NOT_FOUND) return reasonof(e);
  const DWORD dattrs = GetFileAttributesW(dirof(w).c_str());
  if (dattrs == INVALID_FILE_ATTRIBUTES) return reasonof(GetLastError());
  if ((dattrs & FILE_ATTRIBUTE_DIRECTORY) == 0) return "a directory on its path is a file";
  return "";
}

std::optional<unsigned long long> freespace(const std::string& dir) {
  const std::wstring w = utf16(dir);
  if (w.empty()) return std::nullopt;
  ULARGE_INTEGER avail{};
  if (!GetDiskFreeSpaceExW(w.c_str(), &avail, nullptr, nullptr)) return std::nullopt;
  return static_cast<unsigned long long>(avail.QuadPart);
}

filekind kindof(const std::string& path) {
  const std::wstring w = utf16(path);
  if (w.empty()) return filekind::none;
  const DWORD attrs = GetFileAttributesW(longpath(w).c_str());
  if (attrs == INVALID_FILE_ATTRIBUTES) return filekind::none;
  // A device name (NUL, CON) has attributes but is no file of the disk.
  if ((attrs & FILE_ATTRIBUTE_DIRECTORY) != 0 || (attrs & FILE_ATTRIBUTE_DEVICE) != 0) {
    return filekind::other;
  }
  return filekind::regular;
}

std::string finalpath(const std::string& path) {
  const std::wstring w = utf16(path);
  if (w.empty()) return path;
  // Opened for no access at all, links followed: the system names the file
  // itself ("\\?\C:\..."), which a replacing move can take the place of.
  HANDLE h =
      CreateFileW(longpath(w).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return path;
  std::wstring final(MAX_PATH, L'\0');
  DWORD n = GetFinalPathNameByHandleW(h, final.data(), static_cast<DWORD>(final.size()), 0);
  if (n >= final.size()) {
    final.resize(n);
    n = GetFinalPathNameByHandleW(h, final.data(), static_cast<DWORD>(final.size()), 0);
  }
  CloseHandle(h);
  if (n == 0 || n >= final.size()) return path;
  final.resize(n);
  const std::string named = utf8(final.c_str());
  return named.empty() ? path : named;
}

bool canwrite(const std::string& path) {
  const std::wstring w = utf16(path);
  if (w.empty()) return false;
  HANDLE h = CreateFileW(longpath(w).c_str(), GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  CloseHandle(h);
  return true;
}

bool syncfile(std::FILE* f) {
  const bool flushed = std::fflush(f) == 0;
  const auto h = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(f)));
  return h != INVALID_HANDLE_VALUE && FlushFileBuffers(h) && flushed;
}

int64_t filesize(const std::string& path) {
  const std::wstring w = utf16(path);
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (w.empty() || !GetFileAttributesExW(longpath(w).c_str(), GetFileExInfoStandard, &data)) {
    return -1;
  }
  return static_cast<int64_t>((static_cast<uint64_t>(data.nFileSizeHigh) << 32) |
                              data.nFileSizeLow);
}

// ReplaceFileW() gives the new file the old one's attributes and access
// rights (see replacefile()); a read-only file is refused by canwrite().
void keepmode(std::FILE*, const std::string&) {}

bool replacefile(const std::string& from, const std::string& to) {
  const std::wstring a = utf16(from);
  const std::wstring b = utf16(to);
  if (a.empty() || b.empty()) return false;
  const std::wstring froml = fullpath(a);
  const std::wstring tol = fullpath(b);
  // The system's own replacing of a file by a new one keeps the old one's
  // attributes and access rights. Where it fails (no old file, a file
  // system that cannot), the old one is still there under its name, and a
  // replacing move does what it can.
  if (GetFileAttributesW(tol.c_str()) != INVALID_FILE_ATTRIBUTES &&
      ReplaceFileW(tol.c_str(), froml.c_str(), nullptr,
                   REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_IGNORE_ACL_ERRORS, nullptr,
                   nullptr)) {
    return true;
  }
  return MoveFileExW(froml.c_str(), tol.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

}  // namespace orv
