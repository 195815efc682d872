// Preloaded (LD_PRELOAD) behind the i386 libfaketime into the 32-bit Wine
// that runs the 32-bit orvantis.exe in the tests (tools/wine32-run.sh):
// that Wine reads the clock through glibc's calls with a 64-bit time_t
// (__clock_gettime64, __gettimeofday64, __time64), which libfaketime does
// not know, so the program would see the real date. Each is handed here to
// the call of the 32-bit time_t that libfaketime fakes, which ends in 2038
// (tools/wine32-run.sh refuses a later date).
//
// Built for i386 without the C library's headers or start files (the
// build machine need have no i386 development files): the types are
// glibc's i386 ones, and the calls are bound when the library is loaded.
extern "C" {

struct timespec32 {
  long sec;
  long nsec;
};
struct timespec64 {
  long long sec;
  long nsec;
  int padding;
};
struct timeval32 {
  long sec;
  long usec;
};
struct timeval64 {
  long long sec;
  long long usec;
};

int clock_gettime(int clock, timespec32* t);
int gettimeofday(timeval32* t, void* zone);
long time(long* t);

int __clock_gettime64(int clock, timespec64* t) {
  timespec32 t32;
  const int r = clock_gettime(clock, &t32);
  if (r == 0) {
    t->sec = t32.sec;
    t->nsec = t32.nsec;
    t->padding = 0;
  }
  return r;
}

int __gettimeofday64(timeval64* t, void* zone) {
  timeval32 t32;
  const int r = gettimeofday(&t32, zone);
  if (r == 0 && t != nullptr) {
    t->sec = t32.sec;
    t->usec = t32.usec;
  }
  return r;
}

long long __time64(long long* t) {
  const long long now = time(nullptr);
  if (t != nullptr) *t = now;
  return now;
}
}
