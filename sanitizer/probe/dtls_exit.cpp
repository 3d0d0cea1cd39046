// dtls_exit PROBE_LIBRARY MODE: loads the probe library, fills the heap's
// 24-byte size class until the next block of it starts 16 bytes into a page,
// and only then touches the probe's thread_local data, so the C library puts
// the thread's TLS block of the probe exactly there. Then it ends through the
// leak check at exit.
//   place: nothing more;
//   hold:  the only pointer to a fresh allocation is kept in the TLS block;
//   leak:  an allocation is dropped, which the leak check must report.

#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace {

// The filler blocks stay reachable, so they are no leak.
void* g_filler[4096];
// Written through volatile, so the allocation that is dropped is made.
void* volatile g_dropped;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: dtls_exit PROBE_LIBRARY place|hold|leak\n", stderr);
    return 2;
  }
  void* lib = dlopen(argv[1], RTLD_NOW);
  if (!lib) {
    std::fprintf(stderr, "dlopen: %s\n", dlerror());
    return 2;
  }
  auto* slots_of = reinterpret_cast<void** (*)()>(dlsym(lib, "dtls_probe_slots"));
  if (!slots_of) return 2;

  // The sanitizer's allocator hands out one thread's blocks of a size class in
  // address order, 48 bytes apart for a 24-byte request: after a block at
  // 0x...fe0 the next one starts at 0x...010.
  std::size_t n = 0;
  for (; n < std::size(g_filler); ++n) {
    g_filler[n] = std::malloc(24);
    if ((reinterpret_cast<std::uintptr_t>(g_filler[n]) & 0xfff) == 0xfe0) break;
  }
  void** slots = slots_of();
  std::printf("TLS block at page offset 0x%x\n",
              static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(slots) & 0xfff));
  std::fflush(stdout);

  if (std::strcmp(argv[2], "hold") == 0) {
    slots[0] = std::malloc(100);
  } else if (std::strcmp(argv[2], "leak") == 0) {
    g_dropped = std::malloc(100);
    g_dropped = nullptr;
  }
  return 0;
}
