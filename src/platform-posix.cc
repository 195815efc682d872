// The platform layer on POSIX systems (Linux on any processor).
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "ascii.h"
#include "platform-system.h"
#include "platform.h"

namespace orv {

const char pathsep = '/';

const char* const helpclosing =
    "A log named like an option is given with its directory: orvantis ./--help\n"
    "The manual: man orvantis\n";

bool sys::utcoffsetknown() { return true; }

int sys::newfileflags() { return O_CLOEXEC; }

std::FILE* consoleout() { return stdout; }

std::optional<unsigned long long> freespace(const std::string& dir) {
  struct statvfs fs {};
  if (::statvfs(dir.c_str(), &fs) != 0) return std::nullopt;
  return static_cast<unsigned long long>(fs.f_bavail) * fs.f_frsize;
}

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
  return sys::unbuffered(std::fopen(path.c_str(), "rb"));
}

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

bool pathexists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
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

std::string finalpath(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path p(path);
  // As many links as the system itself follows before it gives up (ELOOP).
  for (int hops = 0; hops < 40 && fs::is_symlink(p, ec); ++hops) {
    fs::path to = fs::read_symlink(p, ec);
    if (ec) break;
    p = to.is_absolute() ? to : p.parent_path() / to;
  }
  return p.string();
}

void keepmode(std::FILE* f, const std::string& like) {
  struct stat st {};
  if (::stat(like.c_str(), &st) != 0) return;
  const int fd = ::fileno(f);
  // Owner and group first, since giving a file away clears its set-user
  // and set-group bits. Root may give it to anyone, another user only to a
  // group of its own; where neither goes, the file stays the run's own, as
  // any file it makes.
  const bool owned = ::fchown(fd, st.st_uid, st.st_gid) == 0;
  if (!owned && ::fchown(fd, static_cast<uid_t>(-1), st.st_gid) != 0) {
    // The run's own group, then.
  }
  ::fchmod(fd, st.st_mode & 07777);
}

bool replacefile(const std::string& from, const std::string& to) {
  return std::rename(from.c_str(), to.c_str()) == 0;
}

}  // namespace orv
