// A library with 24 bytes of thread_local data, loaded with dlopen, so the C
// library gives each thread its block from malloc on first use.

thread_local void* probe_slots[3];

extern "C" __attribute__((visibility("default"))) void** dtls_probe_slots() {
  return probe_slots;
}
