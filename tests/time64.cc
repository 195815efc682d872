// Preloaded (LD_PRELOAD) into the 32-bit Wine that runs the 32-bit
// orvantis.exe in the tests (tools/wine32-run.sh): it gives that Wine the
// date faketime was asked for. The 32-bit Wine is an i386 program, which
// the x86-64 libfaketime cannot enter, and it reads the clock through
// glibc's calls of a 64-bit time_t (__clock_gettime64, __gettimeofday64,
// __time64), which the i386 libfaketime does not fake. These calls take
// the real clock from the C library and add faketime's offset: faketime
// turns the date it is given into FAKETIME, an offset in seconds from the
// real clock ("-215608414"), the one form read here. Only the date and time
// of day are moved (CLOCK_REALTIME and its coarse reading); the clocks that
// time intervals stay as they are.
//
// Built for i386 without the C library's headers or start files (the
// build machine need have no i386 development files): the types are
// glibc's i386 ones, and the calls are bound when the library is loaded.
extern "C" {

struct timespec64 {
  long long sec;
  long nsec;
  int padding;
};
struct timeval64 {
  long long sec;
  long long usec;
};

void* dlsym(void* handle, const char* symbol);
char* getenv(const char* name);
long write(int fd, const void* bytes, unsigned long count);
[[noreturn]] void _exit(int status);

}  // extern "C"

namespace {

void* const nextobject = reinterpret_cast<void*>(-1L);  // RTLD_NEXT
const int realtime = 0, realtimecoarse = 5;

[[noreturn]] void fail(const char* why) {
  unsigned long n = 0;
  while (why[n] != '\0') ++n;
  write(2, why, n);
  _exit(125);
}

// FAKETIME's offset, read once; a run without it or with another form of
// it stops at the first reading of the clock.
long long offset() {
  static bool read = false;
  static long long seconds = 0;
  if (read) return seconds;
  const char* f = getenv("FAKETIME");
  if (f == nullptr || (*f != '+' && *f != '-') || f[1] == '\0') {
    fail("time64.so: FAKETIME is no offset of faketime's, such as -215608414\n");
  }
  for (const char* p = f + 1; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9') fail("time64.so: FAKETIME is no offset in whole seconds\n");
    seconds = seconds * 10 + (*p - '0');
  }
  if (*f == '-') seconds = -seconds;
  read = true;
  return seconds;
}

template <typename call>
call real(const char* name) {
  void* f = dlsym(nextobject, name);
  if (f == nullptr) fail("time64.so: the C library has no 64-bit time_t calls\n");
  return reinterpret_cast<call>(f);
}

}  // namespace

extern "C" int __clock_gettime64(int clock, timespec64* t) {
  using call = int (*)(int, timespec64*);
  static const call next = real<call>("__clock_gettime64");
  const int r = next(clock, t);
  if (r == 0 && (clock == realtime || clock == realtimecoarse)) t->sec += offset();
  return r;
}

extern "C" int __gettimeofday64(timeval64* t, void* zone) {
  using call = int (*)(timeval64*, void*);
  static const call next = real<call>("__gettimeofday64");
  const int r = next(t, zone);
  if (r == 0 && t != nullptr) t->sec += offset();
  return r;
}

extern "C" long long __time64(long long* t) {
  using call = long long (*)(long long*);
  static const call next = real<call>("__time64");
  long long now = next(nullptr);
  if (now != -1) now += offset();
  if (t != nullptr) *t = now;
  return now;
}
