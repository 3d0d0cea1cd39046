#pragma once
// A gpsd that takes connections and never reports: the tests of what must
// let go of a receiver that stays silent count how many hung up.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace test_support {

// A gpsd that takes the connection and the watch request and never reports:
// the reader on the other end waits in its read until its socket is shut.
class SilentGpsd {
 public:
  SilentGpsd() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};

}  // namespace test_support
