// The platform layer's code that every system shares. What differs is in
// the system's own file, platform-posix.cc, platform-win32.cc or
// platform-dos.cc, which CMakeLists.txt chooses; what POSIX and DOS share
// is in platform-unistd.cc.
#include "platform.h"

#include <ctime>

#include "platform-system.h"

namespace orv {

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

}  // namespace

std::FILE* sys::unbuffered(std::FILE* f) {
  if (f != nullptr) std::setvbuf(f, nullptr, _IONBF, 0);
  return f;
}

clockreading readclock() {
  const std::time_t now = std::time(nullptr);
  // One reading in one thread: localtime's static result is safe here.
  const std::tm* t = std::localtime(&now);
  if (t == nullptr) return {};
  clockreading c;
  c.now = static_cast<int64_t>(now);
  c.today = {t->tm_mday, t->tm_mon + 1, t->tm_year + 1900};
  c.time = {t->tm_hour, t->tm_min, t->tm_sec};
  if (sys::utcoffsetknown()) {
    // The local time read as if it were UTC, less `now`.
    const int64_t local = daysfromcivil(t->tm_year + 1900, t->tm_mon + 1, t->tm_mday) * 86400 +
                          t->tm_hour * 3600 + t->tm_min * 60 + t->tm_sec;
    c.utcoffset = static_cast<int>((local - c.now) / 60);
  }
  return c;
}

std::string joinpath(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  const char last = dir.back();
  // The systems whose separator is the backslash (DOS, Windows) take '/'
  // too and name drives "C:", which needs no separator behind it.
  const bool ends = last == '/' || last == pathsep || (pathsep == '\\' && last == ':');
  return ends ? dir + name : dir + pathsep + name;
}

std::string dirpart(const std::string& path) {
  size_t cut = 0;
  for (size_t i = 0; i < path.size(); ++i) {
    const char c = path[i];
    if (c == '/' || c == pathsep || (pathsep == '\\' && c == ':')) cut = i + 1;
  }
  return path.substr(0, cut);
}

std::FILE* openfixed(const std::string& name) { return openread(findfixedname(name)); }

bool closewhole(std::FILE* f, const std::string& path, int64_t bytes) {
  const bool synced = syncfile(f) && std::ferror(f) == 0;
  const bool closed = std::fclose(f) == 0;
  return synced && closed && filesize(path) == bytes;
}

}  // namespace orv
