#include "platform.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

namespace orv {

namespace fs = std::filesystem;

date systemdate() {
  std::time_t now = std::time(nullptr);
  const std::tm* t = std::localtime(&now);
  if (t == nullptr) return {};
  return {t->tm_mday, t->tm_mon + 1, t->tm_year + 1900};
}

#ifndef _WIN32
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
#endif

void clearscreen() {
  const char* term = std::getenv("TERM");
  if (term == nullptr || std::string_view(term) == "dumb") return;
#ifdef _WIN32
  std::FILE* tty = std::fopen("CONOUT$", "w");
  if (tty == nullptr) return;
  std::fputs("\x1b[H\x1b[2J", tty);
  std::fclose(tty);
#else
  // Opening the controlling terminal fails when the process has none.
  clearterminal("/dev/tty");
#endif
}

std::FILE* openread(const std::string& path) {
  std::error_code ec;
  // A directory opens on some systems and then fails on the first read;
  // it is refused here so that it counts as a file that cannot be opened.
  if (fs::is_directory(path, ec)) return nullptr;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f != nullptr) std::setvbuf(f, nullptr, _IONBF, 0);
  return f;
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
  std::error_code ec;
  // An entry of the exact name, whatever it is (even a dangling link), wins.
  if (fs::symlink_status(name, ec).type() != fs::file_type::not_found) return name;
  std::vector<std::string> found;
  for (fs::directory_iterator it(".", ec), end; !ec && it != end; it.increment(ec)) {
    std::string entry = it->path().filename().string();
    if (sameignoringcase(entry, name)) found.push_back(std::move(entry));
  }
  if (found.empty()) return name;
  return *std::min_element(found.begin(), found.end());
}

std::FILE* openfixed(const std::string& name) { return openread(findfixedname(name)); }

}  // namespace orv
