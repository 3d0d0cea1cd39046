// Built into every executable of the sanitizer build: the test executables,
// gustline, and the jobs the tests start. ASAN_OPTIONS still adds to and
// overrides these.

#include <sanitizer/asan_interface.h>

// The runtime's tracking of dynamic TLS is off (intercept_tls_get_addr=0).
// That tracking sizes a module's TLS block by reading a header from the 16
// bytes before it, a layout of old C libraries. Here the C library takes those
// blocks from the sanitizer's own malloc, so whenever a block lands 16 bytes
// into a page those bytes are the allocator's chunk header, and the leak check
// at exit scans a range starting at the chunk's allocation-stack id: the leak
// check's tracer dies with signal 11 and the process fails. Mesa's llvmpipe
// loads LLVM with dlopen, whose 24-byte thread_local block lands there
// depending on how the threads happened to share the heap. Nothing is lost:
// the leak check still reaches those blocks through the thread's DTV and as
// allocations of the dynamic loader (sanitizer/tests/dynamic_tls_test.cpp).
extern "C" __attribute__((visibility("default"), used)) const char* __asan_default_options() {
  return "intercept_tls_get_addr=0";
}
