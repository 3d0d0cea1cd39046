// The listener and the connections of the local server: accept, read a
// request head under a deadline, check Host and token, route on the handler
// pool, write the answer; then wait for the next request of a kept
// connection, or close after draining what the client still sends.

#include "app/serve/server.hpp"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <unistd.h>

#include <asio.hpp>
#include <asio/experimental/as_tuple.hpp>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <span>
#include <thread>
#include <unordered_map>

#include <fmt/core.h>

#include "app/alerts/home_status.hpp"
#include "app/serve/files.hpp"
#include "app/serve/routes.hpp"
#include "base/exception_words.hpp"
#include "base/ascii.hpp"
#include "base/log.hpp"
#include "base/utf8.hpp"

namespace gustline {
namespace {

using asio::awaitable;
using asio::ip::tcp;
using Clock = std::chrono::steady_clock;
constexpr auto kTuple = asio::experimental::as_tuple(asio::use_awaitable);

std::mutex g_start_mutex;
std::optional<Clock::time_point> g_start_instant;

void note_server_start() {
  const auto now = Clock::now();
  std::lock_guard lock(g_start_mutex);
  if (!g_start_instant) g_start_instant = now;
}

std::string address_host_name(const asio::ip::address& a) {
  if (a.is_v6()) {
    const auto v6 = a.to_v6();
    if (v6.is_v4_mapped()) return asio::ip::make_address_v4(asio::ip::v4_mapped, v6).to_string();
    return "[" + v6.to_string() + "]";
  }
  return a.to_string();
}

// The cores this process may run on (a `taskset` narrows them).
std::size_t usable_cores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return std::max(1u, std::thread::hardware_concurrency());
}

enum class LineStatus { line, end, too_long, failed };

// Whether the bytes so far can begin a request line: blanks, then a method
// of token characters ended by a blank or the line's end. A TLS hello or
// other binary bytes cannot, and are refused on the first read instead of
// waiting out the head's deadline for a line end that never comes.
enum class RequestStart { maybe, yes, no };
constexpr std::size_t kMaxMethodBytes = 32;
bool is_token_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}
RequestStart request_start(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size() && (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\r')) ++i;
  const std::size_t method = i;
  while (i < bytes.size() && is_token_char(bytes[i])) ++i;
  if (i - method > kMaxMethodBytes) return RequestStart::no;
  if (i == bytes.size()) return RequestStart::maybe;
  const char c = bytes[i];
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' ? RequestStart::yes : RequestStart::no;
}

bool is_served_version(std::string_view v) {
  return v == "HTTP/1.1" || v == "HTTP/1.0";
}

// The request line's words: method, target, version, and whether more
// follow, as offsets into the line (which stays at the buffer's start while
// later reads may move the buffer). HTTP separates them with ASCII blanks
// only; no allocation, since every request takes this path.
struct RequestWords {
  std::array<std::pair<std::size_t, std::size_t>, 3> at{};
  std::size_t count = 0;  // words found, 4 when there are more than three
  std::string_view word(std::string_view line, std::size_t i) const {
    return line.substr(at[i].first, at[i].second);
  }
};
RequestWords request_words(std::string_view line) {
  RequestWords w;
  std::size_t i = 0;
  while (w.count < 4) {
    while (i < line.size() && is_ascii_blank(line[i])) ++i;
    if (i == line.size()) break;
    const std::size_t start = i;
    while (i < line.size() && !is_ascii_blank(line[i])) ++i;
    if (w.count < 3) w.at[w.count] = {start, i - start};
    ++w.count;
  }
  return w;
}

// The host of an absolute-form target ("http://127.0.0.1:8080/x?y"), whose
// path and query are left in `target` ("/x?y"; "/" when it names none);
// none for the usual form "/x?y".
std::optional<std::string_view> absolute_form_host(std::string_view& target) {
  std::size_t scheme = 0;
  if (target.size() >= 7 && base::ascii_iequals(target.substr(0, 7), "http://"))
    scheme = 7;
  else if (target.size() >= 8 && base::ascii_iequals(target.substr(0, 8), "https://"))
    scheme = 8;
  else
    return std::nullopt;
  const std::string_view rest = target.substr(scheme);
  const std::size_t end = rest.find_first_of("/?");
  const std::string_view host = rest.substr(0, end);
  target = end == std::string_view::npos ? std::string_view("/") : rest.substr(end);
  return host;
}

// Whether a request line (with its line end) is its words one space apart:
// no tab or other blank between them, none before the first or after the last.
bool single_spaced(std::string_view line) {
  if (line.ends_with('\n')) line.remove_suffix(1);
  if (line.ends_with('\r')) line.remove_suffix(1);
  if (line.empty() || line.front() == ' ' || line.back() == ' ') return false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char ch = line[i];
    if (ch == ' ' ? line[i + 1] == ' ' : is_ascii_blank(ch)) return false;
  }
  return true;
}

// Calls `f` with each comma-separated value of the header lines named `name`
// (any case), trimmed; stops when `f` returns true, and says whether it did.
template <class F>
bool any_header_value(std::span<const std::string_view> headers, std::string_view name, F f) {
  for (const auto h : headers) {
    const std::size_t colon = h.find(':');
    if (colon == std::string_view::npos || !base::ascii_iequals(trim_ascii_blanks(h.substr(0, colon)), name))
      continue;
    std::string_view values = h.substr(colon + 1);
    while (!values.empty()) {
      const std::size_t comma = values.find(',');
      if (f(trim_ascii_blanks(values.substr(0, comma)))) return true;
      values = comma == std::string_view::npos ? std::string_view() : values.substr(comma + 1);
    }
  }
  return false;
}

// Whether the Content-Length lines disagree ("5" and "6", or "5, 6" in one):
// a proxy in front could take one length and this server the other.
bool conflicting_lengths(std::span<const std::string_view> headers) {
  std::optional<std::string_view> seen;
  return any_header_value(headers, "content-length", [&](std::string_view v) {
    if (seen && *seen != v) return true;
    seen = v;
    return false;
  });
}

// Whether the client asks for the connection to stay open after the answer:
// HTTP/1.1 unless a Connection header says "close", HTTP/1.0 only when it
// says "keep-alive".
bool keeps_alive(std::string_view version, std::span<const std::string_view> headers) {
  bool keep = false;
  const bool close = any_header_value(headers, "connection", [&](std::string_view v) {
    keep = keep || base::ascii_iequals(v, "keep-alive");
    return base::ascii_iequals(v, "close");
  });
  if (close) return false;
  return version == "HTTP/1.1" || keep;
}

constexpr std::size_t kReadChunk = 4096;
constexpr int kRenderNice = 19;

// A client's address as a key: the 16 bytes of its IPv6 form (IPv4 mapped).
struct ClientAddress {
  std::uint64_t hi = 0, lo = 0;
  bool operator==(const ClientAddress&) const = default;
};
struct ClientAddressHash {
  std::size_t operator()(const ClientAddress& a) const {
    return std::hash<std::uint64_t>{}(a.hi * 0x9E3779B97F4A7C15ull ^ a.lo);
  }
};
ClientAddress client_address(const asio::ip::address& a) {
  const auto bytes =
      a.is_v4() ? asio::ip::make_address_v6(asio::ip::v4_mapped, a.to_v4()).to_bytes() : a.to_v6().to_bytes();
  ClientAddress k;
  std::memcpy(&k.hi, bytes.data(), 8);
  std::memcpy(&k.lo, bytes.data() + 8, 8);
  return k;
}

// One accepted socket and its deadline: the loop's watchdog closes a socket
// whose deadline has passed, which ends whatever read or write is waiting on
// it. The slot fields belong to ConnSlots (the phase moves by compare-and-
// swap, the rest under its lock); the rest only on the connection's loop.
struct Conn;

// A connection's place in one of the lists below, kept in the connection
// itself: joining a list and leaving it allocate nothing.
struct ConnHook {
  Conn* owner = nullptr;
  ConnHook* prev = nullptr;
  ConnHook* next = nullptr;
};

class ConnList {
 public:
  ConnList() { end_.prev = end_.next = &end_; }
  ConnList(const ConnList&) = delete;
  ConnList& operator=(const ConnList&) = delete;
  void push_back(ConnHook& h) {
    h.prev = end_.prev;
    h.next = &end_;
    end_.prev->next = &h;
    end_.prev = &h;
  }
  void erase(ConnHook& h) {
    h.prev->next = h.next;
    h.next->prev = h.prev;
    h.prev = h.next = nullptr;
  }
  template <class F>
  void for_each(F f) const {
    for (ConnHook* h = end_.next; h != &end_; h = h->next) f(*h->owner);
  }
  // The first connection `pick` accepts, oldest first; null when none does.
  template <class F>
  Conn* find(F pick) const {
    for (ConnHook* h = end_.next; h != &end_; h = h->next)
      if (pick(*h->owner)) return h->owner;
    return nullptr;
  }

 private:
  ConnHook end_;
};

// A loop's own epoll set (edge-triggered) of the connections it reads
// with plain calls and of every loop's listening socket, looked at by
// `watch_ready` whenever it holds news. The reactor's reads cost two system
// calls per kept request: asio tries a read at once after every read that
// found bytes, and that read finds the next request not yet sent; a wait of
// the reactor's own re-arms the descriptor each time. Here a connection is
// added once, its read after a short one waits for the set's word that more
// came, and one look at the set serves every connection with news.
struct ReadySet {
  int fd = -1;
};

// A listener's entry in a ready set: its loop's number, tagged by the low
// bit, which a connection's address (aligned) never has.
std::uint64_t listener_tag(std::size_t loop) {
  return (static_cast<std::uint64_t>(loop) << 1) | 1;
}
std::optional<std::size_t> tagged_listener(std::uint64_t data) {
  if ((data & 1) == 0) return std::nullopt;
  return static_cast<std::size_t>(data >> 1);
}

// The static files one loop answered lately, each as its whole answer (a
// small file: head and body in memory, sent in one write) or its head and
// open descriptor (a larger one, sent with sendfile): a kept connection's
// next request for it costs a read and a write, no open, stat or close, and
// no trip to the handler pool. An entry is answered for a second after the
// file was last looked at; then the next request looks again on the pool (a
// file changed or removed shows within that second). Each loop keeps its
// own, so the loops share no lock or counter per answer.
class StaticAnswers {
 public:
  static constexpr auto kRecheck = std::chrono::seconds(1);
  static constexpr std::size_t kMaxEntries = 256;
  static constexpr std::size_t kMaxBytes = 16u << 20;  // of bodies held in memory

  // The kept answer for `path` while it is recent.
  const HttpResponse* find(const std::string& path, Clock::time_point now) const {
    const auto it = entries_.find(path);
    if (it == entries_.end() || now - it->second.checked >= kRecheck) return nullptr;
    return &it->second.answer;
  }
  void keep(const std::string& path, const HttpResponse& r, Clock::time_point now) {
    const std::size_t size = r.file ? 0 : r.prepared->bytes.size();
    if (size > kMaxBytes) return;
    if (const auto it = entries_.find(path); it != entries_.end()) {
      bytes_ -= held(it->second.answer);
      entries_.erase(it);
    }
    // The entry looked at longest ago goes first (a scan: this runs once a
    // second per file at most).
    while (!entries_.empty() && (entries_.size() >= kMaxEntries || bytes_ + size > kMaxBytes)) {
      auto oldest = entries_.begin();
      for (auto it = entries_.begin(); it != entries_.end(); ++it)
        if (it->second.checked < oldest->second.checked) oldest = it;
      bytes_ -= held(oldest->second.answer);
      entries_.erase(oldest);
    }
    HttpResponse kept;
    kept.status = r.status;
    kept.prepared = r.prepared;
    kept.file = r.file;
    entries_.emplace(path, Entry{std::move(kept), now});
    bytes_ += size;
  }

 private:
  static std::size_t held(const HttpResponse& r) { return r.file ? 0 : r.prepared->bytes.size(); }
  struct Entry {
    HttpResponse answer;
    Clock::time_point checked;
  };
  std::unordered_map<std::string, Entry> entries_;
  std::size_t bytes_ = 0;
};

struct Conn : std::enable_shared_from_this<Conn> {
  Conn(asio::io_context& io, int fd, tcp kind, ReadySet* set, StaticAnswers* files)
      : sock(io), raw_fd(fd), protocol(kind), ready_set(set), statics(files), read_signal(io) {
    watch_hook.owner = this;
    slot_hook.owner = this;
    write_hook.owner = this;
  }
  ~Conn() {
    if (raw_fd >= 0) ::close(raw_fd);
  }
  Conn(const Conn&) = delete;
  Conn& operator=(const Conn&) = delete;
  // A connection whose head is in when it is accepted and whose answer fits
  // the socket's buffer never waits: it is read, answered and closed with
  // plain calls on `raw_fd` (non-blocking). Only one that must wait joins
  // the loop's reactor through `sock` (see `conn_on_loop`), which saves the
  // rest the reactor's registration and removal.
  tcp::socket sock;
  int raw_fd = -1;
  tcp protocol;
  Clock::time_point deadline = Clock::time_point::max();
  bool timed_out = false;
  std::string buffer;
  // The head's lines as offsets into `buffer` and, once it is whole, as
  // views; kept here so a kept connection's requests allocate none.
  std::vector<std::pair<std::size_t, std::size_t>> header_at;
  std::vector<std::string_view> headers;
  // Where a read that waits on the reactor puts its bytes.
  std::array<char, kReadChunk> chunk;
  bool eof = false;
  bool head_only = false;  // a HEAD request: the answer without its body
  // The client asked for the connection to stay open after this answer.
  bool keep_alive = false;
  // Waiting for the first byte of its next request (on the loop only).
  bool idle = false;
  std::size_t served = 0;  // answers written
  // What tells whether the client may still be sending: where a whole head
  // ended (npos until one did), whether it announced a body, and whether
  // the last read took less than it could (the socket held no more then).
  std::size_t head_end = std::string::npos;
  bool body_announced = false;
  bool last_read_short = false;
  std::string error;  // why the connection ended early, for the debug log
  ConnHook watch_hook;

  ClientAddress address;
  // Holds a slot. Written under the slots' lock; read without it only to
  // skip taking the lock when there is nothing to give back.
  std::atomic<bool> counted{false};
  // Where the connection is (SlotPhase). The loop moves it from phase to
  // phase with a compare-and-swap, without the slots' lock; a newcomer that
  // needs room takes a connection out of its phase the same way, under the
  // lock, so exactly one of them wins. `phase_since` (steady clock, ns) is
  // when it entered its phase, so the oldest goes first.
  std::atomic<std::uint8_t> phase{0};
  std::atomic<std::int64_t> phase_since{0};
  ConnHook slot_hook;  // on the slots' list of every connection holding one
  // Its answer is large (a file, a big body): counted against its address.
  bool large = false;
  // Its answer waits on the loop for the client to take more: it may be
  // closed to make room once it has waited `stall_grace` without progress.
  bool writing = false;
  Clock::time_point waiting_since = Clock::time_point::max();
  ConnHook write_hook;
  // Set on the loop once the answer asked for a large slot or waited: then
  // the next rest takes the lock to undo that (only the loop writes it).
  bool slot_extras = false;

  // How far the current request's head has been read: a look after more
  // bytes came goes on from there (scan_head).
  struct HeadScan {
    bool request_line_done = false;
    RequestStart start = RequestStart::maybe;
    std::size_t from = 0, end = 0, scanned = 0;
    RequestWords words;
    bool has_headers = false;
  } scan;
  // The request being answered, its room kept for the next one.
  ParsedRequest request;
  // The answer on its way: the head up to its last lines, those lines (the
  // thread's text is written again when the second turns, and an answer may
  // wait for its client past that), and what is left of head and body.
  std::string out_head;
  std::array<char, 96> out_end{};
  std::array<asio::const_buffer, 3> out_parts;

  // Reads with plain calls wait on the loop's ready set (none: on the
  // reactor). The socket may hold unread bytes until a read takes fewer
  // than it asked for or finds none; then only the set's word says more came.
  ReadySet* ready_set = nullptr;
  // The loop's static answers, and whether this request looked there (its
  // answer from the pool is then kept).
  StaticAnswers* statics = nullptr;
  bool static_lookup = false;
  bool in_ready_set = false;
  bool may_read = true;
  // A read waits on `read_signal`, which the set's look cancels.
  bool read_waiting = false;
  asio::steady_timer read_signal;
};

bool conn_open(const Conn& c) {
  return c.raw_fd >= 0 || c.sock.is_open();
}

int conn_fd(Conn& c) {
  return c.raw_fd >= 0 ? c.raw_fd : c.sock.native_handle();
}

void conn_close(Conn& c) {
  if (c.raw_fd >= 0) {
    ::close(c.raw_fd);
    c.raw_fd = -1;
  }
  std::error_code ignored;
  c.sock.close(ignored);
  // A read waiting on the ready set ends with the connection, as one on the reactor does.
  if (c.read_waiting) c.read_signal.cancel();
}

// Hands the descriptor to the loop's reactor, for a read or write that
// must wait. False when the connection is closed.
bool conn_on_loop(Conn& c, std::error_code& ec) {
  if (c.raw_fd >= 0) {
    c.sock.assign(c.protocol, c.raw_fd, ec);
    if (ec) ::close(c.raw_fd);
    c.raw_fd = -1;
  }
  if (!ec && !c.sock.is_open()) ec = asio::error::bad_descriptor;
  return !ec;
}

bool conn_would_block(int error) {
  return error == EAGAIN || error == EWOULDBLOCK || error == EINTR;
}

tcp::endpoint endpoint_of(const sockaddr_storage& sa, socklen_t length) {
  tcp::endpoint e;
  if (length <= e.capacity()) {
    std::memcpy(e.data(), &sa, length);
    e.resize(length);
  }
  return e;
}

// Deadlines are looked at a few times a second: the coarse clock, which
// reads no counter of the processor's, is precise enough for them and costs
// less on a path every request takes three times. Its origin is the
// monotonic clock's, so its instants compare with the steady clock's.
Clock::time_point coarse_now() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
  return Clock::time_point(std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(ts.tv_sec) +
                                                                       std::chrono::nanoseconds(ts.tv_nsec)));
}

void arm(Conn& c, std::chrono::milliseconds d) {
  c.deadline = coarse_now() + d;
}

void disarm(Conn& c) {
  c.deadline = Clock::time_point::max();
}

// The connections of one loop with deadlines, looked at a few times a
// second by one timer: a connection's deadlines cost no timer of its own
// (setting and cancelling one per step of every connection is a system call
// each time the earliest changes).
// A connection is on the list from the start of its coroutine to its end
// (`Watched`), and both the list and the coroutine live on the loop's
// thread, so every connection the list names is alive.
class Watchdog {
 public:
  void watch(Conn& c) { conns_.push_back(c.watch_hook); }
  void forget(Conn& c) { conns_.erase(c.watch_hook); }
  awaitable<void> run(asio::steady_timer& timer, std::chrono::milliseconds every) {
    for (;;) {
      timer.expires_after(every);
      auto [ec] = co_await timer.async_wait(kTuple);
      if (ec) co_return;
      const auto now = coarse_now();
      // Closing a socket only queues its waiting handlers: no connection
      // leaves the list while it is walked.
      conns_.for_each([now](Conn& c) {
        if (c.deadline > now) return;
        c.deadline = Clock::time_point::max();
        c.timed_out = true;
        conn_close(c);
      });
    }
  }

 private:
  ConnList conns_;
};

// A lock for sections of a few dozen instructions taken by every connection
// on every loop: waiting spins instead of sleeping in the kernel.
class SlotsLock {
 public:
  void lock() {
    while (flag_.test_and_set(std::memory_order_acquire))
      for (int spins = 0; flag_.test(std::memory_order_relaxed); ++spins)
        if (spins > 64) std::this_thread::yield();
    takes_.store(takes_.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
  }
  void unlock() { flag_.clear(std::memory_order_release); }
  // Times taken: counted under the lock, on the line it writes anyway.
  std::uint64_t takes() const { return takes_.load(std::memory_order_relaxed); }

 private:
  std::atomic_flag flag_;
  std::atomic<std::uint64_t> takes_{0};
};

// Where a connection holding a slot is, as its slot sees it.
enum class SlotPhase : std::uint8_t {
  gone,    // holds no slot (never let in, given back, or closed to make room)
  head,    // reading a head, which may be taken to make room
  answer,  // being answered
  rest,    // kept open between requests: the first to go when the house is full
};

// The connection slots: counts in all and by client address, the kept
// connections waiting for their next request, the connections still sending
// their head and those whose answer waits for the client. A full house
// makes room by closing the oldest idle kept connection, else the oldest
// unfinished head, else the oldest answer that made no progress for a
// while, so neither clients that trickle their heads nor clients that never
// read can keep good requests out; only when every slot holds a request
// being answered is the newcomer turned away. Per address, unfinished heads
// and large answers have caps of their own, far below the slots, so a few
// hosts cannot fill the house with either.
//
// The lock is taken to let a connection in and to give its slot back, not
// for the steps of its requests: a connection moves between reading a
// head, being answered and resting with a compare-and-swap of its own
// phase, and only a newcomer at a cap (rare) looks through the connections
// for one to close, under the lock, taking it out of its phase the same
// way. A kept connection's requests thus take no lock at all, and a
// connection with one request takes it twice. The lock is shared by the
// loops: a loop that is put off the core while holding it stalls the
// other loops until it runs again, so the fewer times it is held the
// fewer such stalls.
class ConnSlots {
 public:
  struct Caps {
    std::size_t total;
    std::size_t heads_per_address;
    std::size_t large_per_address;
    std::chrono::milliseconds stall_grace;
  };

  // False when there is no room. Otherwise the connection holds a slot and
  // is reading its head.
  bool admit(const std::shared_ptr<Conn>& c, const Caps& caps) {
    std::shared_ptr<Conn> victim;
    const char* why = nullptr;
    {
      std::lock_guard lock(m_);
      const auto at = by_address_.find(c->address);
      // Heads are never more than connections: the count is looked for
      // only when the address holds that many.
      const bool address_full = at != by_address_.end() && at->second.open >= caps.heads_per_address &&
                                heads_of(c->address) >= caps.heads_per_address;
      if (address_full || open_ >= caps.total) {
        // A connection on the list holds its slot, so its coroutine (which
        // owns it) has not ended: it is alive while the lock is held.
        Conn* candidate = nullptr;
        // A kept connection between requests costs its client one new
        // connection; taking it first spares every request under way.
        if (open_ >= caps.total) {
          candidate = take_oldest(SlotPhase::rest, [](const Conn&) { return true; });
          why = "closed to make room: it was the oldest idle kept connection";
        }
        if (!candidate) {
          candidate = take_oldest(SlotPhase::head,
                                  [&](const Conn& h) { return !address_full || h.address == c->address; });
          why = "closed to make room: its head was the oldest unfinished";
        }
        if (!candidate && !address_full) {
          const auto stalled_before = Clock::now() - caps.stall_grace;
          for (Conn* w = writers_.find([&](const Conn& w) { return w.waiting_since <= stalled_before; }); w;
               w = nullptr) {
            auto phase = static_cast<std::uint8_t>(SlotPhase::answer);
            if (w->phase.compare_exchange_strong(phase, static_cast<std::uint8_t>(SlotPhase::gone),
                                                 std::memory_order_acq_rel))
              candidate = w;
          }
          why = "closed to make room: its answer made no progress";
        }
        if (!candidate) return false;
        victim = candidate->shared_from_this();
        drop_locked(*victim);
      }
      c->counted.store(true, std::memory_order_relaxed);
      ++open_;
      ++by_address_[c->address].open;
      enter(*c, SlotPhase::head);
      all_.push_back(c->slot_hook);
    }
    if (victim)
      asio::post(victim->sock.get_executor(), [victim, why] {
        victim->error = why;
        conn_close(*victim);
      });
    return true;
  }

  // The head is whole: the connection can no longer be chosen to make room.
  // False when it already was.
  bool head_done(Conn& c) { return move(c, SlotPhase::head, SlotPhase::answer); }

  // The answer is out and the connection stays open for the next request:
  // it holds its slot, no longer counts as sending a large answer, and is
  // the first to be closed when a newcomer needs the room. False when it was
  // closed to make room already.
  bool rest(Conn& c) {
    if (!c.slot_extras) return move(c, SlotPhase::answer, SlotPhase::rest);
    c.slot_extras = false;
    std::lock_guard lock(m_);
    if (!c.counted.load(std::memory_order_relaxed)) return false;
    if (c.large) --by_address_[c.address].large;
    c.large = false;
    if (c.writing) writers_.erase(c.write_hook);
    c.writing = false;
    c.waiting_since = Clock::time_point::max();
    return move(c, SlotPhase::answer, SlotPhase::rest);
  }

  // The next request's first bytes came: the connection reads a head again.
  // False when it was closed to make room meanwhile.
  bool wake(Conn& c) { return move(c, SlotPhase::rest, SlotPhase::head); }

  // The connection is to send a large answer; false when its address sends
  // as many already.
  bool take_large(Conn& c, const Caps& caps) {
    c.slot_extras = true;
    std::lock_guard lock(m_);
    if (!c.counted.load(std::memory_order_relaxed)) return true;  // made room for another: it is closing anyway
    auto& count = by_address_[c.address];
    if (count.large >= caps.large_per_address) return false;
    ++count.large;
    c.large = true;
    return true;
  }

  // The answer waits for the client to take more (true) or has just made
  // progress (false).
  void waiting(Conn& c, bool waits) {
    c.slot_extras = true;
    std::lock_guard lock(m_);
    if (!c.counted.load(std::memory_order_relaxed)) return;
    if (!c.writing) {
      c.writing = true;
      writers_.push_back(c.write_hook);
    }
    c.waiting_since = waits ? std::min(c.waiting_since, Clock::now()) : Clock::time_point::max();
  }

  // Gives the slot back (again: nothing). True when it held one.
  bool release(Conn& c) {
    // Only a holder clears its own mark or a newcomer under the lock: a
    // connection that sees it clear holds nothing to give back.
    if (!c.counted.load(std::memory_order_acquire)) return false;
    std::lock_guard lock(m_);
    if (!c.counted.load(std::memory_order_relaxed)) return false;
    c.phase.store(static_cast<std::uint8_t>(SlotPhase::gone), std::memory_order_release);
    drop_locked(c);
    return true;
  }

  // Takes back the slot a small answer gave up before a send that did not
  // finish it. Past the cap when others took the room meanwhile: the
  // connection was let in when there was room.
  void retake(Conn& c) {
    std::lock_guard lock(m_);
    c.counted.store(true, std::memory_order_relaxed);
    ++open_;
    ++by_address_[c.address].open;
    enter(c, SlotPhase::answer);
    all_.push_back(c.slot_hook);
  }

  std::size_t open() const {
    std::lock_guard lock(m_);
    return open_;
  }

  std::uint64_t lock_takes() const { return m_.takes(); }

  std::size_t resting() const {
    std::lock_guard lock(m_);
    std::size_t n = 0;
    all_.for_each([&](const Conn& c) {
      n += c.phase.load(std::memory_order_acquire) == static_cast<std::uint8_t>(SlotPhase::rest);
    });
    return n;
  }

 private:
  struct AddressCount {
    std::size_t open = 0, large = 0;
  };

  static std::int64_t stamp() { return Clock::now().time_since_epoch().count(); }

  static void enter(Conn& c, SlotPhase p) {
    c.phase_since.store(stamp(), std::memory_order_relaxed);
    c.phase.store(static_cast<std::uint8_t>(p), std::memory_order_release);
  }

  // From one phase to the next on the connection's loop; false when a
  // newcomer took it out first.
  static bool move(Conn& c, SlotPhase from, SlotPhase to) {
    c.phase_since.store(stamp(), std::memory_order_relaxed);
    auto expected = static_cast<std::uint8_t>(from);
    return c.phase.compare_exchange_strong(expected, static_cast<std::uint8_t>(to), std::memory_order_acq_rel);
  }

  std::size_t heads_of(const ClientAddress& address) const {
    std::size_t n = 0;
    all_.for_each([&](const Conn& c) {
      n += c.address == address && c.phase.load(std::memory_order_acquire) ==
                                       static_cast<std::uint8_t>(SlotPhase::head);
    });
    return n;
  }

  // The connection in `phase` that entered it first, among those `pick`
  // accepts, taken out of it; null when there is none.
  template <class F>
  Conn* take_oldest(SlotPhase phase, F pick) {
    const auto want = static_cast<std::uint8_t>(phase);
    for (;;) {
      Conn* oldest = nullptr;
      std::int64_t since = 0;
      all_.for_each([&](Conn& c) {
        if (c.phase.load(std::memory_order_acquire) != want || !pick(c)) return;
        const std::int64_t t = c.phase_since.load(std::memory_order_relaxed);
        if (!oldest || t < since) oldest = &c, since = t;
      });
      if (!oldest) return nullptr;
      auto expected = want;
      if (oldest->phase.compare_exchange_strong(expected, static_cast<std::uint8_t>(SlotPhase::gone),
                                                std::memory_order_acq_rel))
        return oldest;
      // It moved on meanwhile: look again.
    }
  }

  // The connection is out of its phase (gone) and gives back all it held.
  void drop_locked(Conn& c) {
    c.counted.store(false, std::memory_order_release);
    --open_;
    const auto it = by_address_.find(c.address);
    if (c.large) --it->second.large;
    c.large = false;
    if (c.writing) writers_.erase(c.write_hook);
    c.writing = false;
    all_.erase(c.slot_hook);
    if (--it->second.open == 0) by_address_.erase(it);
  }

  mutable SlotsLock m_;
  std::size_t open_ = 0;
  std::unordered_map<ClientAddress, AddressCount, ClientAddressHash> by_address_;
  ConnList all_;
  ConnList writers_;
};

// Empty lines before a request line are passed over, as a client may send
// one after a request: they are no request and get no answer. Only whole
// line ends go, so a CR whose LF is still to come stays for the next look.
void drop_empty_lines(Conn& c) {
  std::size_t i = 0;
  for (;;) {
    if (i < c.buffer.size() && c.buffer[i] == '\n')
      i += 1;
    else if (i + 1 < c.buffer.size() && c.buffer[i] == '\r' && c.buffer[i + 1] == '\n')
      i += 2;
    else
      break;
  }
  if (i == 0) return;
  c.buffer.erase(0, i);
  c.scan.scanned = 0;
  c.scan.start = RequestStart::maybe;
}

// The line of the head that starts at `from`: bytes up to and including
// its line feed, or to the end of the stream. Looks only at what the buffer
// holds (`more` when the line goes on past it); `scanned` carries how far an
// earlier look got, so a line arriving in pieces is searched once.
LineStatus scan_line(const Conn& c, std::size_t from, std::size_t max, std::size_t& end, std::size_t& scanned,
                     bool& more) {
  more = false;
  const std::size_t nl = c.buffer.find('\n', std::max(from, scanned));
  if (nl != std::string::npos) {
    if (nl + 1 - from > max) return LineStatus::too_long;
    end = nl + 1;
    scanned = end;
    return LineStatus::line;
  }
  if (c.buffer.size() - from > max) return LineStatus::too_long;
  scanned = c.buffer.size();
  if (c.eof) {
    if (c.buffer.size() == from) return LineStatus::end;
    end = c.buffer.size();
    return LineStatus::line;
  }
  more = true;
  return LineStatus::line;
}

// Reads what the client sent next onto the end of the buffer; false when
// the connection failed (the stream's end only sets `eof`).
awaitable<bool> read_more(const std::shared_ptr<Conn>& c) {
  std::error_code ec;
  std::size_t n = 0;
  bool waited = true;
  while (c->raw_fd >= 0) {
    // What the socket holds is read when it may hold some; otherwise the
    // read waits for the ready set's word (joining the set the first time).
    if (!c->may_read && c->ready_set) {
      if (!c->in_ready_set) {
        epoll_event ev{};
        ev.events = EPOLLIN | EPOLLRDHUP | EPOLLET;
        ev.data.ptr = c.get();
        if (::epoll_ctl(c->ready_set->fd, EPOLL_CTL_ADD, c->raw_fd, &ev) != 0) break;  // the reactor reads it
        c->in_ready_set = true;
      }
      while (!c->may_read && c->raw_fd >= 0) {
        c->read_waiting = true;
        c->read_signal.expires_at(Clock::time_point::max());
        co_await c->read_signal.async_wait(kTuple);
        c->read_waiting = false;
      }
      if (c->raw_fd < 0) {
        waited = false;
        ec = asio::error::operation_aborted;
        break;
      }
    }
    // Straight into the buffer, growing it by the bytes that came only: a
    // chunk of zeros first would cost a fill of the whole chunk per read.
    ssize_t got = -1;
    int error = 0;
    const std::size_t had = c->buffer.size();
    c->buffer.resize_and_overwrite(had + kReadChunk, [&](char* p, std::size_t) {
      got = ::recv(c->raw_fd, p + had, kReadChunk, 0);
      error = errno;
      return had + (got > 0 ? static_cast<std::size_t>(got) : 0);
    });
    waited = got < 0 && conn_would_block(error);
    // Less than asked for: the socket is empty, and the set tells when more comes.
    c->may_read = got == static_cast<ssize_t>(kReadChunk);
    if (waited && c->ready_set) continue;
    if (got > 0) n = static_cast<std::size_t>(got);
    if (got == 0) ec = asio::error::eof;
    if (got < 0 && !waited) ec = std::error_code(error, std::system_category());
    break;
  }
  // On the reactor the read goes to the connection's own chunk, which stays
  // put while the read waits, and from there onto the buffer.
  if (waited && conn_on_loop(*c, ec)) {
    std::tie(ec, n) = co_await c->sock.async_read_some(asio::buffer(c->chunk), kTuple);
    c->buffer.append(c->chunk.data(), n);
  }
  c->last_read_short = n < kReadChunk;
  if (ec == asio::error::eof) {
    c->eof = true;
  } else if (ec) {
    // A kept connection that stays idle ends as agreed: nothing to report.
    if (c->error.empty() && !(c->idle && c->timed_out))
      c->error = c->timed_out ? "request head timed out" : ec.message();
    co_return false;
  }
  co_return true;
}

// Counts a coroutine from its first step to its end, however that ends.
class RunningCount {
 public:
  explicit RunningCount(std::atomic<std::size_t>& n) : n_(n) { ++n_; }
  ~RunningCount() { --n_; }
  RunningCount(const RunningCount&) = delete;
  RunningCount& operator=(const RunningCount&) = delete;

 private:
  std::atomic<std::size_t>& n_;
};

// Gives the connection's slot back when the coroutine ends early.
class SlotGuard {
 public:
  SlotGuard(ConnSlots& slots, Conn& c) : slots_(slots), c_(c) {}
  ~SlotGuard() { slots_.release(c_); }
  SlotGuard(const SlotGuard&) = delete;
  SlotGuard& operator=(const SlotGuard&) = delete;

 private:
  ConnSlots& slots_;
  Conn& c_;
};

// A connection under the loop's watchdog while it lives.
class Watched {
 public:
  Watched(Watchdog& w, const std::shared_ptr<Conn>& c) : w_(w), c_(*c) { w_.watch(c_); }
  ~Watched() { w_.forget(c_); }
  Watched(const Watched&) = delete;
  Watched& operator=(const Watched&) = delete;

 private:
  Watchdog& w_;
  Conn& c_;
};

// A render takes whole cores for seconds (and the threads it starts, which
// inherit this): in the idle scheduling class it leaves the event loops
// theirs, so answers from memory stay quick while images are drawn. A
// lower nice value alone is not enough: it sets the share, not who runs
// first, and a render thread that takes the core while a loop waits for
// its client keeps it for a whole time slice (milliseconds) after the loop
// has work again; an idle-class thread gives way the moment a loop wakes.
// The class ranks the render below the process's own threads and those of
// its session or service, which the scheduler shares out as a group, not
// below the rest of the machine, so images are still drawn on a busy
// machine. The nice value stays for a kernel that refuses the class.
void yield_cores_to_answers() {
  static thread_local bool lowered = false;
  if (lowered) return;
  lowered = true;
  // The class first: a thread seen at the lowest nice value is in it already.
  const sched_param idle{};
  ::pthread_setschedparam(::pthread_self(), SCHED_IDLE, &idle);
  ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), kRenderNice);
}

// One loop's listening socket on `at`, beside the other loops' ones.
// Connections are accepted once their first bytes are in (TCP_DEFER_ACCEPT),
// so the read that follows the accept finds the head instead of waiting for
// it; a client that stays silent is handed over after a second or so all
// the same and meets the head's deadline.
void open_loop_listener(tcp::acceptor& a, const tcp::endpoint& at, std::error_code& e) {
  a.open(at.protocol(), e);
  if (!e) a.set_option(tcp::acceptor::reuse_address(true), e);
  const int on = 1;
  if (!e && ::setsockopt(a.native_handle(), SOL_SOCKET, SO_REUSEPORT, &on, sizeof on) != 0)
    e = std::error_code(errno, std::generic_category());
  if (!e) a.bind(at, e);
  if (!e) a.listen(asio::socket_base::max_listen_connections, e);
  // Connections are taken with plain calls until the queue is empty.
  if (!e) a.native_non_blocking(true, e);
  const int defer_seconds = 1;
  if (!e)
    ::setsockopt(a.native_handle(), IPPROTO_TCP, TCP_DEFER_ACCEPT, &defer_seconds, sizeof defer_seconds);
  // No segment waits for the client's acknowledgement of the one before
  // (Nagle's rule): a kept connection's answer written in two parts (a head,
  // then a file) would otherwise wait for the client's delayed ACK, some
  // 40 ms, on every request after the first. Accepted sockets inherit the
  // option from the listener, so it costs no call per connection.
  const int no_delay = 1;
  if (!e) ::setsockopt(a.native_handle(), IPPROTO_TCP, TCP_NODELAY, &no_delay, sizeof no_delay);
}

// Sending a file needs at least this rate, on top of the write time-out.
constexpr std::uint64_t kMinFileBytesPerSecond = 256 * 1024;

}  // namespace

BodyFile::~BodyFile() {
  if (fd_ >= 0) ::close(fd_);
}

namespace {

// A coroutine that answers through an out-parameter ends with this.
void set_answer(HttpResponse& out, HttpResponse&& r) {
  out = std::move(r);
}

std::size_t staged_left(const Conn& c) {
  return c.out_parts[0].size() + c.out_parts[1].size() + c.out_parts[2].size();
}

// A client that reads by the length sees its answer whole the moment its
// last bytes are in its socket, and the send that puts them there wakes it,
// often onto this very core: its next connection can reach another loop
// before this one runs again. So an answer that is neither a file nor large,
// on a connection that closes after it, gives its slot back just before each
// send that may be its last, and takes it back when the send leaves some for
// later (the few that do may stand past the cap for as long as they wait).
// Large answers keep their slot to the end: their count per address is what
// holds them in. A kept connection keeps its slot.
bool frees_before_last(const Conn& c, const HttpResponse& r, bool keep) {
  return !keep && !r.file && !c.large;
}

std::string head_text(std::string_view status, std::string_view content_type, std::uint64_t length,
                      std::string_view extra = {}) {
  return fmt::format("HTTP/1.1 {}\r\nContent-Type: {}\r\nContent-Length: {}\r\n{}Cache-Control: no-cache\r\n",
                     status, content_type, length, extra);
}

// The head's last lines as of now: the date ("Sun, 06 Nov 1994 08:49:37
// GMT", English names whatever the process's locale) and the Connection
// line, both forms written once a second per thread.
const std::string& head_end_now(bool keep_alive) {
  static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  thread_local std::time_t written = -1;
  thread_local std::string kept, closing;
  const std::time_t now = std::time(nullptr);
  if (now != written) {
    std::tm t{};
    ::gmtime_r(&now, &t);
    const std::string date =
        fmt::format("Date: {}, {:02} {} {:04} {:02}:{:02}:{:02} GMT\r\n", kDays[t.tm_wday % 7], t.tm_mday,
                    kMonths[t.tm_mon % 12], t.tm_year + 1900, t.tm_hour, t.tm_min, t.tm_sec);
    kept = date + "Connection: keep-alive\r\n\r\n";
    closing = date + "Connection: close\r\n\r\n";
    written = now;
  }
  return keep_alive ? kept : closing;
}

}  // namespace

std::string response_head_end(bool keep_alive) {
  return head_end_now(keep_alive);
}

std::string response_head(const HttpResponse& r) {
  return head_text(r.status, r.content_type, r.body_size(), r.extra_head);
}

std::shared_ptr<const PreparedAnswer> prepare_answer(std::string status, std::string_view content_type,
                                                     std::string_view body) {
  auto p = std::make_shared<PreparedAnswer>();
  p->bytes = head_text(status, content_type, body.size());
  p->head_size = p->bytes.size();
  p->bytes += body;
  return p;
}

std::shared_ptr<const PreparedAnswer> prepare_file_head(std::string status, std::string_view content_type,
                                                        std::uint64_t length) {
  auto p = std::make_shared<PreparedAnswer>();
  p->bytes = head_text(status, content_type, length);
  p->head_size = p->bytes.size();
  return p;
}

std::uint64_t new_server_serial() {
  static std::atomic<std::uint64_t> last{0};
  return ++last;
}

std::optional<std::chrono::steady_clock::time_point> server_start_instant() {
  std::lock_guard lock(g_start_mutex);
  return g_start_instant;
}

struct LocalServer::Impl {
  struct Loop {
    explicit Loop(std::chrono::milliseconds every) : tick_every(every) {}
    ~Loop() {
      if (listen_fd >= 0) ::close(listen_fd);
    }
    Loop(const Loop&) = delete;
    Loop& operator=(const Loop&) = delete;
    Watchdog watchdog;  // first, so it outlives the connections the loop still holds
    asio::io_context io{1};
    tcp::acceptor acceptor{io};  // until the listener is bound; then `listen_fd`
    int listen_fd = -1;
    asio::steady_timer tick{io};
    std::chrono::milliseconds tick_every;
    tcp protocol = tcp::v4();  // the listener's, and so its connections'
    ReadySet ready;
    StaticAnswers statics;
    // The ready set's descriptor on the reactor (which closes it).
    asio::posix::stream_descriptor ready_watch{io};
    // By loop: that loop's listener had news since this loop last found
    // its queue empty (the ready set's word, edge-triggered).
    std::vector<char> may_accept;
    // The accept loop waits on this timer, which never expires, and the
    // ready set cancels it as the word that a listener had news.
    bool accept_waiting = false;
    asio::steady_timer accept_signal{io};
  };
  std::shared_ptr<ServerState> state = std::make_shared<ServerState>();
  ConnSlots slots;
  std::atomic<std::size_t> running{0};    // connections being served in full
  std::atomic<std::size_t> busy{0};       // connections answered "too many connections"
  std::atomic<std::size_t> lingering{0};  // answered, draining what the client still sends
  std::atomic<std::size_t> renders{0};    // running or waiting for a render thread
  std::unique_ptr<asio::thread_pool> pool;
  std::unique_ptr<asio::thread_pool> render_pool;
  // Last, so gone first: the connections they still hold use the members above.
  std::vector<std::unique_ptr<Loop>> loops;

  awaitable<void> accept_loop(Loop& loop);
  // How far `take_connections` got: the listener's queue is empty, a whole
  // batch was taken (more may wait), the listener is closed, an accept
  // failed (out of descriptors).
  enum class Taken { all, batch, closed, failed };
  // Takes up to `batch` connections from `listener` (the loop's `own` or
  // another's) and serves them on `loop`; a failed accept is logged only
  // from the loop's own listener.
  Taken take_connections(Loop& loop, int listener, int batch, bool own);
  // Gives the ready set's word to the connections and listeners that have news.
  static awaitable<void> watch_ready(Loop& loop);
  awaitable<void> serve(Loop& loop, std::shared_ptr<Conn> c);
  awaitable<void> answer_busy(Loop& loop, std::shared_ptr<Conn> c);
  // The request's head as far as the buffer holds it: `more` when it needs
  // more bytes, `refused` with the refusal in `out`, `dropped` when the
  // connection is to end without an answer.
  enum class HeadRead { more, whole, refused, dropped };
  HeadRead scan_head(Conn& c, HttpResponse& out) const;
  // Checks a whole head and answers it in `out` when that needs no
  // waiting (`answered`); `handler` sends it on to the handler pool.
  enum class Next { answered, handler, dropped };
  Next respond(Conn& c, HttpResponse& out);
  awaitable<void> run_handler(std::shared_ptr<Conn> c, HttpResponse& out);
  // The answer as the parts of the connection's write (arming its deadline).
  void stage_answer(Conn& c, const HttpResponse& r, bool head_only, bool keep) const;
  // One send of what is staged; true when nothing is left or it failed.
  // `more`: a file body follows, and the head waits for its first bytes.
  bool send_staged(Conn& c, std::error_code& ec, bool frees_before_last, bool& gave_back, bool more = false);
  // Stages and sends what the socket takes at once; true when that was all
  // (or the write failed), else `finish_answer` sends the rest.
  bool write_now(Conn& c, const HttpResponse& r, bool head_only, bool keep);
  awaitable<void> write_answer(std::shared_ptr<Conn> c, const HttpResponse& r, bool head_only, bool keep);
  awaitable<void> finish_answer(std::shared_ptr<Conn> c, const HttpResponse& r, bool head_only, bool keep);
  awaitable<void> close_gracefully(std::shared_ptr<Conn> c);
  // An idle kept connection's next request began: it reads a head again.
  bool wake(const std::shared_ptr<Conn>& c);
  bool host_allowed(Conn& c, std::string_view header) const;
  ConnSlots::Caps caps() const {
    const ServerLimits& l = state->limits;
    return {l.max_connections, l.max_per_address, l.max_large_per_address, l.stall_grace};
  }
};

bool LocalServer::Impl::host_allowed(Conn& c, std::string_view header) const {
  // The usual value, one of this server's names as it stands with a port
  // or none, needs no copy; any other is taken apart by host_of.
  for (const auto& name : state->host_names) {
    if (!header.starts_with(name)) continue;
    const std::string_view port = header.substr(name.size());
    if (port.empty() ||
        (port.size() > 1 && port[0] == ':' &&
         std::all_of(port.begin() + 1, port.end(), [](char d) { return d >= '0' && d <= '9'; })))
      return true;
  }
  const std::string host = host_of(header);
  if (host.empty()) return false;
  for (const auto& name : state->host_names)
    if (host == name) return true;
  sockaddr_storage sa{};
  socklen_t length = sizeof sa;
  if (::getsockname(conn_fd(c), reinterpret_cast<sockaddr*>(&sa), &length) != 0) return false;
  return host == address_host_name(endpoint_of(sa, length).address());
}

LocalServer::Impl::HeadRead LocalServer::Impl::scan_head(Conn& c, HttpResponse& out) const {
  const ServerLimits& limits = state->limits;
  // The head's lines stay where they were read, as offsets: views would
  // dangle when a later read grows the buffer, and copies cost an
  // allocation per line on the path every answer takes.
  auto& s = c.scan;
  bool more = false;
  if (!s.request_line_done) {
    drop_empty_lines(c);
    if (s.start == RequestStart::maybe) s.start = request_start(c.buffer);
    const LineStatus first = scan_line(c, s.from, limits.max_line_bytes, s.end, s.scanned, more);
    if (first == LineStatus::line && more && s.start != RequestStart::no) return HeadRead::more;
    if (s.start == RequestStart::no && !c.buffer.empty()) {
      c.error = "not an HTTP request";
      out = error_answer("400 Bad Request", "not an HTTP request");
      return HeadRead::refused;
    }
    // A kept connection the client closes between requests ends as agreed.
    if (first == LineStatus::end && c.served == 0) c.error = "closed before a request";
    if (first == LineStatus::end || first == LineStatus::failed) return HeadRead::dropped;
    if (first == LineStatus::too_long) {
      out = error_answer("414 URI Too Long", "request line too long");
      return HeadRead::refused;
    }
    const std::string_view line = std::string_view(c.buffer).substr(0, s.end);
    if (!base::is_valid_utf8(line)) {
      c.error = "request line is not UTF-8";
      return HeadRead::dropped;
    }
    if (line.find('\0') != std::string_view::npos) {
      out = error_answer("400 Bad Request", "NUL in the request head");
      return HeadRead::refused;
    }
    // Method, target and version one space apart: a reader that splits at
    // any blank and one that splits at spaces alone would read two targets.
    if (!single_spaced(line)) {
      out = error_answer("400 Bad Request", "request line not split by single spaces");
      return HeadRead::refused;
    }
    s.words = request_words(line);
    // A request line that names no HTTP version (the simple form) has no header lines.
    const std::string_view version = s.words.count > 2 ? s.words.word(c.buffer, 2) : std::string_view();
    s.has_headers = version.starts_with("HTTP/");
    if (s.has_headers && !is_served_version(version)) {
      out = error_answer("505 HTTP Version Not Supported", "only HTTP/1.1 and HTTP/1.0 are served");
      return HeadRead::refused;
    }
    // Offsets and lengths, kept by the connection: its requests reuse the room.
    c.header_at.clear();
    s.from = s.end;
    if (!s.has_headers) c.head_end = s.end;
    s.request_line_done = true;
  }
  while (s.has_headers && c.head_end == std::string::npos) {
    const LineStatus st = scan_line(c, s.from, limits.max_line_bytes, s.end, s.scanned, more);
    if (st == LineStatus::line && more) return HeadRead::more;
    if (st == LineStatus::failed) return HeadRead::dropped;
    if (st == LineStatus::end) break;
    if (st == LineStatus::too_long) {
      out = error_answer("431 Request Header Fields Too Large", "header line too long");
      return HeadRead::refused;
    }
    const std::string_view h = std::string_view(c.buffer).substr(s.from, s.end - s.from);
    if (!base::is_valid_utf8(h)) {
      c.error = "header line is not UTF-8";
      return HeadRead::dropped;
    }
    if (trim_ascii_blanks(h).empty()) {
      c.head_end = s.end;
      break;
    }
    if (h.find('\0') != std::string_view::npos) {
      out = error_answer("400 Bad Request", "NUL in the request head");
      return HeadRead::refused;
    }
    // A line that continues the one before (obsolete folding) would be
    // read as part of that header by one reader and as a header of its own
    // by another: a Host check could pass on one and route on the other.
    if (h.front() == ' ' || h.front() == '\t') {
      out = error_answer("400 Bad Request", "folded header line");
      return HeadRead::refused;
    }
    // A line without a colon names no header: one reader would skip it,
    // another take it for the end of the head or part of a line before.
    if (h.find(':') == std::string_view::npos) {
      out = error_answer("400 Bad Request", "header line without a colon");
      return HeadRead::refused;
    }
    // A line past the limit could be the Host line or another one the
    // checks must see: such a head is refused rather than read in part.
    if (c.header_at.size() == limits.max_header_lines) {
      out = error_answer("431 Request Header Fields Too Large", "too many header lines");
      return HeadRead::refused;
    }
    c.header_at.emplace_back(s.from, s.end - s.from);
    s.from = s.end;
  }
  // The request line is method, target and version; a word after the
  // version means the line is not what it seems.
  if (s.has_headers && s.words.count > 3) {
    out = error_answer("400 Bad Request", "words after the HTTP version");
    return HeadRead::refused;
  }
  return HeadRead::whole;
}

LocalServer::Impl::Next LocalServer::Impl::respond(Conn& c, HttpResponse& out) {
  const RequestWords& words = c.scan.words;
  // The words as they stand in the buffer now: a read may have moved it.
  const auto word = [&](std::size_t i) { return words.word(c.buffer, i); };
  const std::string_view method = words.count == 0 ? std::string_view("GET") : word(0);
  std::string_view target = words.count > 1 ? word(1) : std::string_view("/");
  // The absolute form ("http://host:port/path?query"), which a client
  // talking to a proxy sends: its host stands for the Host line.
  const std::optional<std::string_view> target_host = absolute_form_host(target);
  auto& headers = c.headers;
  headers.clear();
  for (const auto& [at, length] : c.header_at)
    headers.push_back(std::string_view(c.buffer).substr(at, length));
  // Looked at before any answer is chosen: an early refusal must not close
  // on a body still on its way.
  // A length of 0 announces no body: the connection stays as kept as without one.
  c.body_announced = std::any_of(headers.begin(), headers.end(), [](std::string_view h) {
    const std::size_t colon = h.find(':');
    const std::string_view name = trim_ascii_blanks(h.substr(0, colon));
    if (base::ascii_iequals(name, "transfer-encoding")) return true;
    return base::ascii_iequals(name, "content-length") && trim_ascii_blanks(h.substr(colon + 1)) != "0";
  });
  disarm(c);
  if (!slots.head_done(c)) return Next::dropped;
  if (conflicting_lengths(headers)) {
    out = error_answer("400 Bad Request", "conflicting Content-Length lines");
    return Next::answered;
  }
  // A body is never read: the connection closes after the answer rather
  // than take the body for the next request.
  c.keep_alive = c.scan.has_headers && !c.body_announced && keeps_alive(word(2), headers);

  ParsedRequest& request = c.request;
  const std::size_t q = target.find('?');
  if (q == 0)
    request.path.assign("/");
  else
    request.path.assign(target.substr(0, q));
  if (q != std::string_view::npos)
    request.query.assign(target.substr(q + 1));
  else
    request.query.clear();
  request.head = c.head_only = method == "HEAD";
  request.counted = false;

  // A page of another site that got its name to resolve to this machine
  // (DNS rebinding) still sends that name as Host: refuse it. A request
  // with two Host lines could pass the check with one and be read by the
  // other: refused outright.
  std::optional<std::string_view> host;
  for (const auto& h : headers) {
    const std::size_t colon = h.find(':');
    if (colon == std::string::npos ||
        !base::ascii_iequals(trim_ascii_blanks(std::string_view(h).substr(0, colon)), "host"))
      continue;
    if (host) {
      RouteCounter::count(RouteLabel::denied);
      out = error_answer("400 Bad Request", "more than one Host header");
      return Next::answered;
    }
    host = trim_ascii_blanks(std::string_view(h).substr(colon + 1));
  }
  // The target's host is the one asked for, whatever the Host line says.
  if (target_host) host = *target_host;
  if (target_host && target_host->empty()) {
    out = error_answer("400 Bad Request", "no host in the request target");
    return Next::answered;
  }
  if (host && !host_allowed(c, *host)) {
    RouteCounter::count(RouteLabel::denied);
    out = error_answer("421 Misdirected Request", "host not served here");
    return Next::answered;
  }
  if (!state->token.empty() && !token_presented(state->token, request.query, headers)) {
    RouteCounter::count(RouteLabel::denied);
    out = error_answer("401 Unauthorized", "missing or bad bearer token");
    return Next::answered;
  }
  if (method != "GET" && !request.head) {
    RouteCounter::count(RouteLabel::other);
    out = error_answer("405 Method Not Allowed", "method not allowed");
    out.extra_head = "Allow: GET, HEAD\r\n";
    return Next::answered;
  }
  if (auto quick = route_quickly(*state, request)) {
    out = std::move(*quick);
    return Next::answered;
  }
  c.static_lookup = request.static_path && c.statics;
  if (c.static_lookup) {
    if (const HttpResponse* kept = c.statics->find(request.path, coarse_now())) {
      RouteCounter::count(RouteLabel::other);
      out.status = kept->status;
      out.prepared = kept->prepared;
      out.file = kept->file;
      return Next::answered;
    }
  }
  return Next::handler;
}

awaitable<void> LocalServer::Impl::run_handler(std::shared_ptr<Conn> c, HttpResponse& out) {
  const ServerLimits& limits = state->limits;
  // The handler may block on a fetch: it runs on the pool, and the loop
  // resumes this connection when the answer is there. Only plain pointers
  // pass through the awaitable machinery (GCC 12 copies class-type captures
  // of such a call bitwise); the job itself lives in this frame, and the
  // request in the connection, which nothing else touches meanwhile.
  struct Job {
    ServerState* state;
    const ParsedRequest* request;
    HttpResponse response;
  };
  const bool render = renders_on_own_threads(*state, c->request);
  // Renders take seconds each, one at a time: past a few, a request waits
  // longer than anyone would, holding its slot all the while.
  if (render && renders.fetch_add(1) >= limits.max_renders) {
    --renders;
    RouteCounter::count(route_label(*state, c->request.path));
    co_return set_answer(
        out, error_answer("503 Service Unavailable", "too many images being drawn", kBusyMessage));
  }
  struct RenderCount {
    std::atomic<std::size_t>* n;
    ~RenderCount() {
      if (n) --*n;
    }
  } const render_count{render ? &renders : nullptr};
  Job job{state.get(), &c->request, {}};
  Job* const jp = &job;
  asio::thread_pool* const workers = render ? render_pool.get() : pool.get();
  const int fd = conn_fd(*c);
  co_await asio::async_initiate<decltype(asio::use_awaitable), void()>(
      [jp, workers, render, fd](auto handler) {
        asio::post(*workers, [jp, render, fd, handler = std::move(handler)]() mutable {
          if (render) yield_cores_to_answers();
          try {
            // A render queued for a client that has gone would take the
            // cores for nobody: the socket's end shows it (the connection
            // stays open while its request is being answered).
            pollfd p{fd, POLLRDHUP, 0};
            if (render && ::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR)))
              jp->response = HttpResponse{};
            else
              jp->response = route_request(*jp->state, *jp->request);
          } catch (const std::exception& e) {
            jp->response = error_response(base::exception_words(e));
          }
          auto ex = asio::get_associated_executor(handler);
          asio::dispatch(ex, [handler = std::move(handler)]() mutable { handler(); });
        });
      },
      asio::use_awaitable);
  if (job.response.status.empty()) c->error = "the client left before its image was drawn";
  co_return set_answer(out, std::move(job.response));
}

void LocalServer::Impl::stage_answer(Conn& c, const HttpResponse& r, bool head_only, bool keep) const {
  const std::uint64_t file_size = r.file ? r.file->size() : 0;
  arm(c, state->limits.write_timeout + std::chrono::milliseconds(file_size * 1000 / kMinFileBytesPerSecond));
  const std::string& now_end = head_end_now(keep);
  const std::size_t end_size = std::min(now_end.size(), c.out_end.size());
  std::memcpy(c.out_end.data(), now_end.data(), end_size);
  const asio::const_buffer end(c.out_end.data(), end_size);
  // The head up to its last lines, those lines, the body.
  if (r.prepared) {
    const std::string& bytes = r.prepared->bytes;
    const std::size_t body = head_only ? 0 : bytes.size() - r.prepared->head_size;
    c.out_parts = {asio::buffer(bytes.data(), r.prepared->head_size), end,
                   asio::buffer(bytes.data() + r.prepared->head_size, body)};
  } else {
    c.out_head = response_head(r);
    const bool memory_body = !head_only && !r.file;
    c.out_parts = {asio::buffer(c.out_head), end,
                   asio::buffer(r.body.data(), memory_body ? r.body.size() : 0)};
  }
}

bool LocalServer::Impl::send_staged(Conn& c, std::error_code& ec, bool frees_before_last, bool& gave_back,
                                    bool more) {
  gave_back = frees_before_last && slots.release(c);
  iovec io[3];
  msghdr m{};
  for (const auto& part : c.out_parts)
    if (part.size()) io[m.msg_iovlen++] = {const_cast<void*>(part.data()), part.size()};
  m.msg_iov = io;
  const ssize_t sent = ::sendmsg(conn_fd(c), &m, MSG_NOSIGNAL | (more ? MSG_MORE : 0));
  if (sent < 0 && !conn_would_block(errno)) ec = std::error_code(errno, std::system_category());
  std::size_t done = sent > 0 ? static_cast<std::size_t>(sent) : 0;
  for (auto& part : c.out_parts) {
    const std::size_t skip = std::min(done, part.size());
    part += skip;
    done -= skip;
  }
  return ec || staged_left(c) == 0;
}

bool LocalServer::Impl::write_now(Conn& c, const HttpResponse& r, bool head_only, bool keep) {
  stage_answer(c, r, head_only, keep);
  // A file is sent by the loop as the client takes it.
  if (r.file) return false;
  std::error_code ec;
  bool gave_back = false;
  if (!send_staged(c, ec, frees_before_last(c, r, keep), gave_back)) {
    if (gave_back) slots.retake(c);
    return false;
  }
  if (ec && c.error.empty()) c.error = c.timed_out ? "answer timed out" : ec.message();
  return true;
}

awaitable<void> LocalServer::Impl::write_answer(std::shared_ptr<Conn> c, const HttpResponse& r,
                                                bool head_only, bool keep) {
  stage_answer(*c, r, head_only, keep);
  co_await finish_answer(c, r, head_only, keep);
}

awaitable<void> LocalServer::Impl::finish_answer(std::shared_ptr<Conn> c, const HttpResponse& r,
                                                 bool head_only, bool keep) {
  const std::uint64_t file_size = r.file ? r.file->size() : 0;
  const bool file_body = r.file && !head_only && file_size > 0;
  std::error_code ec;
  const bool frees = frees_before_last(*c, r, keep);
  // Most answers fit the socket's buffer: one plain write, and the loop's
  // reactor only for the wait when they do not. A head before a file is
  // held back for the file's first bytes (MSG_MORE), so the two leave in
  // one segment rather than as a small one and the rest.
  while (!ec && staged_left(*c) > 0) {
    bool gave_back = false;
    if (send_staged(*c, ec, frees, gave_back, file_body)) break;
    if (gave_back) slots.retake(*c);
    // What waits for the client is marked so, so that a full house can
    // make room by closing an answer nobody takes.
    if (!conn_on_loop(*c, ec)) break;
    slots.waiting(*c, true);
    std::tie(ec) = co_await c->sock.async_wait(tcp::socket::wait_write, kTuple);
    slots.waiting(*c, false);
  }
  // A file goes out piece by piece as the client takes it: what is in
  // flight is the socket's buffer, never the file. Plain calls while the
  // socket takes them; the reactor only for a wait.
  off_t offset = 0;
  bool waited = false;
  while (!ec && file_body && static_cast<std::uint64_t>(offset) < file_size) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(file_size - offset, 1u << 20));
    const ssize_t n = ::sendfile(conn_fd(*c), r.file->fd(), &offset, want);
    if (n > 0) {
      if (waited) slots.waiting(*c, false);
      waited = false;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!conn_on_loop(*c, ec)) break;
      slots.waiting(*c, true);
      waited = true;
      std::tie(ec) = co_await c->sock.async_wait(tcp::socket::wait_write, kTuple);
      continue;
    }
    ec = n == 0 ? std::make_error_code(std::errc::io_error) : std::error_code(errno, std::generic_category());
  }
  if (ec && c->error.empty()) c->error = c->timed_out ? "answer timed out" : ec.message();
}

awaitable<void> LocalServer::Impl::close_gracefully(std::shared_ptr<Conn> c) {
  if (!c->error.empty()) base::log_debug(kServeTarget, "connection ended: {}", c->error);
  // The answer is out: the slot is free before the client even sees the
  // end, so a client that opens its next connection on the end of this one
  // always finds its slot.
  slots.release(*c);
  // Lingering close: stop sending, then read and drop what the client still
  // sends (a body, the rest of a long head) for a moment, so that closing
  // with unread bytes does not reset the connection before the client has
  // read the answer. Only so many linger at once. A client that sent one
  // whole head, announced no body and had nothing more when it was read
  // has nothing to drain: its socket is closed at once, which spares every
  // such answer a shutdown, a wait for the client's end and two reads.
  std::error_code ignored;
  const bool nothing_unread =
      c->eof || (c->head_end == c->buffer.size() && c->last_read_short && !c->body_announced);
  if (conn_open(*c) && !nothing_unread && lingering < state->limits.max_connections &&
      conn_on_loop(*c, ignored)) {
    const RunningCount counted(lingering);
    c->sock.shutdown(tcp::socket::shutdown_send, ignored);
    arm(*c, state->limits.linger_timeout);
    std::size_t drained = 0;
    // What is drained is dropped: the loop's connections share one place for it.
    static thread_local char dropped[8192];
    while (!c->eof && drained < state->limits.linger_bytes) {
      auto [ec, n] = co_await c->sock.async_read_some(asio::buffer(dropped), kTuple);
      if (ec) break;
      drained += n;
    }
  }
  disarm(*c);
  conn_close(*c);
}

awaitable<void> LocalServer::Impl::serve(Loop& loop, std::shared_ptr<Conn> c) {
  const RunningCount counted(running);
  const SlotGuard slot(slots, *c);
  const Watched watched(loop.watchdog, c);
  const ServerLimits& limits = state->limits;
  arm(*c, limits.head_timeout);
  // A request whose head is in and whose answer is ready on the loop and
  // fits the socket's buffer (most of a kept connection's) is read, answered
  // and sent by plain calls in this frame: only a wait for bytes, a handler
  // on the pool or a send the client does not take at once is awaited.
  // Written in place: the answer is not moved from frame to frame.
  HttpResponse r;
  for (;;) {
    r = HttpResponse{};
    HeadRead head;
    while ((head = scan_head(*c, r)) == HeadRead::more) {
      if (!co_await read_more(c)) break;
      // An idle kept connection's next request has begun: from here its head
      // has the head's deadline, and it may be closed as an unfinished head.
      // A stray line end is no beginning: the connection stays idle.
      if (c->idle) drop_empty_lines(*c);
      if (c->idle && !c->buffer.empty()) {
        if (!wake(c)) break;
        arm(*c, limits.head_timeout);
      }
    }
    if (head == HeadRead::whole) {
      const Next next = respond(*c, r);
      if (next == Next::handler) {
        co_await run_handler(c, r);
        if (c->static_lookup && r.reusable && r.prepared) c->statics->keep(c->request.path, r, coarse_now());
      }
    }
    if (r.status.empty()) break;
    // A client that never reads keeps a large answer's slot for as long as
    // the write may take: its address may hold only so many.
    const std::uint64_t size = r.prepared ? r.prepared->bytes.size() : r.body_size();
    if (!c->head_only && (r.file || size > limits.large_answer_bytes) && !slots.take_large(*c, caps()))
      r = error_answer("503 Service Unavailable", "too many large answers to this address", kBusyMessage);
    const bool keep = c->keep_alive && !c->eof && ++c->served < limits.max_requests_per_connection;
    if (!write_now(*c, r, c->head_only, keep)) co_await finish_answer(c, r, c->head_only, keep);
    if (!keep || !c->error.empty() || !conn_open(*c)) break;
    // What follows the head is the next request (pipelined) or nothing yet.
    c->buffer.erase(0, c->head_end);
    c->head_end = std::string::npos;
    c->scan = {};
    c->body_announced = c->head_only = c->keep_alive = false;
    if (!slots.rest(*c)) break;
    c->idle = true;
    drop_empty_lines(*c);
    if (!c->buffer.empty() && !wake(c)) break;
    arm(*c, c->idle ? limits.idle_timeout : limits.head_timeout);
  }
  co_await close_gracefully(c);
}

bool LocalServer::Impl::wake(const std::shared_ptr<Conn>& c) {
  c->idle = false;
  return slots.wake(*c);
}

awaitable<void> LocalServer::Impl::answer_busy(Loop& loop, std::shared_ptr<Conn> c) {
  const RunningCount counted(busy);
  const Watched watched(loop.watchdog, c);
  base::log_debug(kServeTarget, "too many connections: answered busy");
  co_await write_answer(c, error_answer("503 Service Unavailable", "too many connections", kBusyMessage),
                        false, false);
  co_await close_gracefully(c);
}

awaitable<void> LocalServer::Impl::watch_ready(Loop& loop) {
  std::array<epoll_event, 128> events;
  // Gives the word to what had news; how many did.
  const auto look = [&loop, &events] {
    int found = 0;
    for (;;) {
      const int n = ::epoll_wait(loop.ready.fd, events.data(), static_cast<int>(events.size()), 0);
      if (n < 0 && errno == EINTR) continue;
      // A connection in the set is alive: closing its socket takes it out.
      for (int i = 0; i < n; ++i) {
        if (const auto listener = tagged_listener(events[i].data.u64)) {
          loop.may_accept[*listener] = 1;
          if (loop.accept_waiting) loop.accept_signal.cancel();
          continue;
        }
        Conn& c = *static_cast<Conn*>(events[i].data.ptr);
        c.may_read = true;
        if (c.read_waiting) c.read_signal.cancel();
      }
      found += std::max(n, 0);
      if (n < static_cast<int>(events.size())) return found;
    }
  };
  for (;;) {
    auto [ec] = co_await loop.ready_watch.async_wait(asio::posix::descriptor_base::wait_read, kTuple);
    if (ec) co_return;
    // While the set keeps having news it is looked at again once those it
    // woke have had their turn, and only a look that finds none waits on
    // the reactor again: each such wait re-arms the set's descriptor (a
    // system call) and then waits for the reactor's own look.
    while (look() > 0) co_await asio::post(loop.io, asio::use_awaitable);
  }
}

LocalServer::Impl::Taken LocalServer::Impl::take_connections(Loop& loop, int listener, int batch, bool own) {
  for (int taken = 0; taken < batch; ++taken) {
    // The client's address comes with the accept: no call to ask for it after.
    sockaddr_storage peer{};
    socklen_t length = sizeof peer;
    const int fd =
        ::accept4(listener, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      const int error = errno;
      if (error == EAGAIN || error == EWOULDBLOCK) return Taken::all;
      if (error == EINTR || error == ECONNABORTED || error == EPROTO)
        continue;  // that client is gone; the next one may be waiting
      if (error == EBADF || error == EINVAL) return Taken::closed;
      if (own) base::log_warn(kServeTarget, "accept failed: {}", std::strerror(error));
      return Taken::failed;
    }
    auto c = std::make_shared<Conn>(loop.io, fd, loop.protocol, &loop.ready, &loop.statics);
    c->address = client_address(endpoint_of(peer, length).address());
    const ServerLimits& limits = state->limits;
    if (slots.admit(c, caps())) {
      asio::co_spawn(loop.io, serve(loop, std::move(c)), asio::detached);
    } else if (busy < limits.max_connections) {
      asio::co_spawn(loop.io, answer_busy(loop, std::move(c)), asio::detached);
    } else {
      conn_close(*c);
    }
  }
  return Taken::batch;
}

awaitable<void> LocalServer::Impl::accept_loop(Loop& loop) {
  asio::steady_timer pause(loop.io);
  // The listeners are edge-triggered: a queue is looked at again only once
  // its connections are all taken, and at most a batch is taken before the
  // loop's other connections get their turn.
  constexpr int kAcceptBatch = 64;
  // The kernel gives each connection to a loop by a hash of its addresses,
  // not to a loop that is free: a connection could wait in the queue of a
  // loop that is busy, or off its core while another process runs there,
  // while another loop has nothing to do. So every loop's ready set holds
  // every listener, and a loop that has emptied its own queue takes what
  // waits in the others': a loop that is idle wakes for a connection that
  // came to a busy one, as the workers of one shared queue would.
  std::size_t self = 0;
  while (loops[self].get() != &loop) ++self;
  for (;;) {
    bool more = false, failed = false;
    for (std::size_t k = 0; k < loops.size(); ++k) {
      const std::size_t i = (self + k) % loops.size();
      if (!loop.may_accept[i]) continue;
      // Another loop's queue only once this one's is empty.
      if (k > 0 && more) break;
      switch (take_connections(loop, loops[i]->listen_fd, kAcceptBatch, k == 0)) {
        case Taken::all:
          loop.may_accept[i] = 0;
          break;
        case Taken::batch:
          more = true;
          break;
        case Taken::closed:
          if (k == 0) co_return;
          loop.may_accept[i] = 0;
          break;
        case Taken::failed:
          failed = true;
          break;
      }
    }
    if (failed) {
      // Out of descriptors: give the open connections a moment to finish.
      pause.expires_after(std::chrono::milliseconds(100));
      co_await pause.async_wait(kTuple);
    } else if (more) {
      co_await asio::post(loop.io, asio::use_awaitable);
    } else {
      loop.accept_waiting = true;
      loop.accept_signal.expires_at(Clock::time_point::max());
      co_await loop.accept_signal.async_wait(kTuple);
      loop.accept_waiting = false;
    }
  }
}

base::Result<std::unique_ptr<LocalServer>> LocalServer::start_bare(ServerConfig config) {
  note_server_start();
  auto impl = std::make_unique<Impl>();
  ServerState& st = *impl->state;
  const std::size_t loop_count = config.limits.io_threads ? config.limits.io_threads : usable_cores();
  // Deadlines are looked at often enough to hold the shortest of them to within a quarter.
  const auto shortest =
      std::min({config.limits.head_timeout, config.limits.write_timeout, config.limits.linger_timeout});
  const auto tick = std::clamp(shortest / 4, std::chrono::milliseconds(10), std::chrono::milliseconds(250));
  for (std::size_t i = 0; i < loop_count; ++i) {
    impl->loops.push_back(std::make_unique<Impl::Loop>(tick));
    Impl::Loop& loop = *impl->loops.back();
    loop.may_accept.assign(loop_count, 0);
    const int set = ::epoll_create1(EPOLL_CLOEXEC);
    if (set < 0) return base::fail(fmt::format("cannot create an event set: {}", std::strerror(errno)));
    std::error_code e;
    loop.ready_watch.assign(set, e);
    if (e) {
      ::close(set);
      return base::fail(fmt::format("cannot watch an event set: {}", e.message()));
    }
    loop.ready.fd = set;
  }

  std::error_code ec;
  tcp::resolver resolver(impl->loops[0]->io);
  const auto results = resolver.resolve(config.bind, std::to_string(config.port),
                                        tcp::resolver::passive | tcp::resolver::numeric_service, ec);
  if (ec) return base::fail(fmt::format("cannot resolve {}: {}", config.bind, ec.message()));
  std::error_code last = asio::error::host_not_found;
  bool bound = false;
  for (const auto& entry : results) {
    std::error_code e;
    tcp::endpoint at = entry.endpoint();
    // Every loop listens on a socket of its own on the port (SO_REUSEPORT):
    // the kernel hands each connection to one loop, so no loop wakes for a
    // connection another one takes and the loops share no accept queue. The
    // option would let a second server join the port unseen: a plain bind
    // first, which fails while anyone holds the port, keeps it ours alone.
    {
      tcp::acceptor probe(impl->loops[0]->io);
      probe.open(at.protocol(), e);
      if (!e) probe.set_option(tcp::acceptor::reuse_address(true), e);
      if (!e) probe.bind(at, e);
      if (!e) at = probe.local_endpoint(e);  // the system's choice for port 0
    }
    for (auto& loop : impl->loops) {
      if (!e) open_loop_listener(loop->acceptor, at, e);
      loop->protocol = at.protocol();
    }
    if (!e) {
      bound = true;
      break;
    }
    last = e;
    std::error_code ignored;
    for (auto& loop : impl->loops) loop->acceptor.close(ignored);
  }
  if (!bound)
    return base::fail(fmt::format("cannot listen on {}:{}: {}", config.bind, config.port, last.message()));
  const auto local = impl->loops[0]->acceptor.local_endpoint(ec);
  if (ec)
    return base::fail(fmt::format("cannot listen on {}:{}: {}", config.bind, config.port, ec.message()));
  // The listeners leave the reactor, which would wake for their news too,
  // and join every loop's ready set: a loop's own queue and the others'
  // wake it alike.
  for (auto& loop : impl->loops) {
    loop->listen_fd = loop->acceptor.release(ec);
    if (ec)
      return base::fail(fmt::format("cannot listen on {}:{}: {}", config.bind, config.port, ec.message()));
  }
  for (auto& loop : impl->loops)
    for (std::size_t i = 0; i < impl->loops.size(); ++i) {
      epoll_event ev{};
      ev.events = EPOLLIN | EPOLLET;
      ev.data.u64 = listener_tag(i);
      if (::epoll_ctl(loop->ready.fd, EPOLL_CTL_ADD, impl->loops[i]->listen_fd, &ev) != 0)
        return base::fail(fmt::format("cannot listen on {}:{}: {}", config.bind, config.port, std::strerror(errno)));
    }
  // Beyond this machine anyone on the network could read the user's places:
  // only with a token.
  if (!local.address().is_loopback() && config.token.empty())
    return base::fail(
        fmt::format("{} is reachable from other machines: a bearer token is required (--serve-token or the "
                    "serve_token setting)",
                    config.bind));
  st.places = std::move(config.places);
  st.token = std::move(config.token);
  st.web_root = std::move(config.web_root);
  st.client = std::make_unique<base::HttpClient>();
  st.proxy_client = std::make_unique<base::HttpClient>(proxy_client_options());
  if (config.sources) st.sources = std::move(*config.sources);
  st.limits = config.limits;
  st.traversal_refusals =
      std::make_unique<base::RefusalLog>(st.limits.refusal_lines, st.limits.refusal_interval, config.cache_clock);
  st.proxy_refusals =
      std::make_unique<base::RefusalLog>(st.limits.refusal_lines, st.limits.refusal_interval, config.cache_clock);
  if (config.cache_clock) st.cache.set_clock(std::move(config.cache_clock));
  st.port = local.port();
  st.basemap = config.basemap;
  st.tile_deadline = config.tile_deadline;
  st.host_names = server_host_names(config.bind);
  st.routes = std::move(config.extra_routes);
  impl->pool = std::make_unique<asio::thread_pool>(std::max<std::size_t>(st.limits.handler_threads, 1));
  impl->render_pool = std::make_unique<asio::thread_pool>(std::max<std::size_t>(st.limits.render_threads, 1));
  st.background = [pool = impl->pool.get()](std::function<void()> work) { asio::post(*pool, std::move(work)); };

  base::log_info(kServeTarget, "serving on http://{}:{}", config.bind, st.port);
  if (config.bind == "0.0.0.0")
    base::log_info(kServeTarget, "bound to all interfaces, bearer token required");
  return std::unique_ptr<LocalServer>(new LocalServer(std::move(impl)));
}

LocalServer::LocalServer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

LocalServer::~LocalServer() {
  for (auto& loop : impl_->loops) loop->io.stop();
  impl_->pool->stop();
  impl_->render_pool->stop();
  impl_->pool->join();
  impl_->render_pool->join();
}

std::uint16_t LocalServer::port() const {
  return impl_->state->port;
}

ServerState& LocalServer::state() {
  return *impl_->state;
}

void LocalServer::run() {
  std::vector<std::thread> others;
  for (std::size_t i = 0; i < impl_->loops.size(); ++i) {
    Impl::Loop& loop = *impl_->loops[i];
    asio::co_spawn(loop.io, impl_->accept_loop(loop), asio::detached);
    asio::co_spawn(loop.io, loop.watchdog.run(loop.tick, loop.tick_every), asio::detached);
    asio::co_spawn(loop.io, Impl::watch_ready(loop), asio::detached);
    if (i > 0)
      others.emplace_back([&loop] {
        ::pthread_setname_np(::pthread_self(), "serve-loop");
        loop.io.run();
      });
  }
  impl_->loops[0]->io.run();
  for (auto& loop : impl_->loops) loop->io.stop();
  for (auto& t : others) t.join();
}

void LocalServer::stop() {
  for (auto& loop : impl_->loops) loop->io.stop();
}

std::size_t LocalServer::open_connections() const {
  return impl_->running + impl_->busy;
}

std::size_t LocalServer::resting_connections() const {
  return impl_->slots.resting();
}

std::uint64_t LocalServer::slot_lock_takes() const {
  return impl_->slots.lock_takes();
}

}  // namespace gustline
