// Preloaded (LD_PRELOAD) into a run of the program, this makes the naming of
// a packet fail as a share that refuses it would: link() and rename() to a
// name ending in ".PKT" fail with EACCES. Everything else goes to the C
// library. Linux only: the tests of the other systems have no such shim.
#include <dlfcn.h>

#include <cerrno>
#include <cstring>

namespace {

bool ispacket(const char* name) {
  const size_t n = std::strlen(name);
  return n >= 4 && std::strcmp(name + n - 4, ".PKT") == 0;
}

using twonames = int (*)(const char*, const char*);

int passon(const char* symbol, const char* from, const char* to) {
  const auto real = reinterpret_cast<twonames>(dlsym(RTLD_NEXT, symbol));
  if (real == nullptr) {
    errno = ENOSYS;
    return -1;
  }
  return real(from, to);
}

}  // namespace

extern "C" int link(const char* from, const char* to) {
  if (ispacket(to)) {
    errno = EACCES;
    return -1;
  }
  return passon("link", from, to);
}

extern "C" int rename(const char* from, const char* to) {
  if (ispacket(to)) {
    errno = EACCES;
    return -1;
  }
  return passon("rename", from, to);
}
