// Linked into the static Linux program only (cmake/static-linux.cmake), as an object of the
// program itself so that it resolves before the C library is searched.
//
// The static C++ runtime of Debian 12 names arc4random (its std::random_device can use it), and
// glibc has it only since 2.36; the program would then refuse to start on older C libraries for a
// function it never calls. This definition takes its place, drawing from the kernel as glibc's
// does. Like glibc's, it cannot report a failure: without the kernel's random source it ends the
// process rather than hand out predictable numbers.
#include <sys/random.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>

extern "C" std::uint32_t arc4random() {
  std::uint32_t value = 0;
  auto* bytes = reinterpret_cast<unsigned char*>(&value);
  std::size_t filled = 0;
  while (filled < sizeof value) {
    const ssize_t got = ::getrandom(bytes + filled, sizeof value - filled, 0);
    if (got > 0) {
      filled += static_cast<std::size_t>(got);
    } else if (got < 0 && errno != EINTR) {
      std::abort();
    }
  }
  return value;
}
