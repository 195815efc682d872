// What POSIX and DOS share: both hand the command line and the environment
// over as bytes, and DJGPP's C library makes, asks about and writes out
// files with POSIX's calls (its fsync() is DOS's commit).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform-system.h"
#include "platform.h"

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

namespace {

// Why open() made no new file, from its errno.
createfault createfaultof(int e) {
  if (e == EEXIST) return createfault::exists;
  if (e == ENOENT || e == ENOTDIR) return createfault::nodirectory;
  if (e == EACCES || e == EPERM || e == EROFS) return createfault::denied;
  return createfault::other;
}

}  // namespace

std::FILE* createnew(const std::string& path, createfault& fault) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | sys::newfileflags(), 0666);
  fault = fd >= 0 ? createfault::none : createfaultof(errno);
  if (fd < 0) return nullptr;
  std::FILE* f = ::fdopen(fd, "wb");
  if (f == nullptr) ::close(fd);
  return f;
}

filekind kindof(const std::string& path) {
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return filekind::none;
  return S_ISREG(st.st_mode) ? filekind::regular : filekind::other;
}

bool canwrite(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | sys::newfileflags());
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

bool syncfile(std::FILE* f) {
  const bool flushed = std::fflush(f) == 0;
  return ::fsync(::fileno(f)) == 0 && flushed;
}

int64_t filesize(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return -1;
  return static_cast<int64_t>(st.st_size);
}

}  // namespace orv
