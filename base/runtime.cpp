#include "base/runtime.hpp"

#include <asio.hpp>

#include <semaphore.h>

#if defined(__linux__)
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <deque>
#include <list>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "base/log.hpp"
#include "base/thread_turns.hpp"

namespace base {

namespace {
// A job that throws is logged and ends there; the thread goes on.
void runtime_run_guarded(const std::function<void()>& job) {
  try {
    job();
  } catch (const std::exception& e) {
    log_error("base::runtime", "task failed: {}", e.what());
  } catch (...) {
    log_error("base::runtime", "task failed with an unknown exception");
  }
}

// The pool's count of queued jobs. Not a condition variable: glibc's
// signal may wait for a waiter it woke earlier to get a core, so the frame
// thread queueing a sweep build on a busy machine stood still for 10-30 ms.
// A semaphore's post never waits.
class JobCount {
 public:
  JobCount() { ::sem_init(&sem_, 0, 0); }
  ~JobCount() { ::sem_destroy(&sem_); }
  JobCount(const JobCount&) = delete;
  JobCount& operator=(const JobCount&) = delete;
  void release(std::size_t n = 1) {
    for (std::size_t i = 0; i < n; ++i) ::sem_post(&sem_);
  }
  void acquire() {
    while (::sem_wait(&sem_) != 0 && errno == EINTR) {
    }
  }

 private:
  sem_t sem_{};
};
}  // namespace

struct Runtime::Impl {
  explicit Impl(RuntimeOptions o) : options(o), work(asio::make_work_guard(io)) {}

  RuntimeOptions options;
  asio::io_context io;
  asio::executor_work_guard<asio::io_context::executor_type> work;
  std::vector<std::thread> workers;

  std::mutex mutex;
  // One count per queued job (and one per pool thread at shutdown).
  JobCount queued;
  std::deque<std::function<void()>> jobs;
  std::vector<std::thread> pool;
  bool stopping = false;
  bool stopped = false;
  std::stop_source stop;

  // The threads of spawn_thread; a finished one is joined by the next spawn
  // or by shutdown, so the list holds only what may still run.
  struct Dedicated {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  std::list<Dedicated> dedicated;

  void reap_dedicated_locked() {
    for (auto it = dedicated.begin(); it != dedicated.end();) {
      if (it->done->load()) {
        it->thread.join();
        it = dedicated.erase(it);
      } else {
        ++it;
      }
    }
  }

  void run_pool() {
    for (;;) {
      queued.acquire();
      std::function<void()> job;
      {
        std::lock_guard lock(mutex);
        // Queued jobs still run after shutdown began: their futures are
        // awaited. A count whose job another thread took (one taken with a
        // shutdown's count) finds the queue empty only once stopping.
        if (jobs.empty()) {
          if (stopping) return;
          continue;
        }
        job = std::move(jobs.front());
        jobs.pop_front();
      }
      run_guarded(job);
    }
  }

  static void run_guarded(const std::function<void()>& job) { runtime_run_guarded(job); }
};

namespace {
class AsioTimer final : public TimerHandle {
 public:
  explicit AsioTimer(asio::io_context& io) : timer(io) {}
  void cancel() override {
    // The flag settles a race the asio cancel alone cannot: the timer may
    // already have fired with its handler queued behind a busy worker.
    cancelled.store(true);
    // Cancel on the timer's own executor: asio timers are not thread-safe.
    asio::post(timer.get_executor(), [this, keep = self.lock()] { timer.cancel(); });
  }
  std::atomic<bool> cancelled{false};
  asio::steady_timer timer;
  std::weak_ptr<AsioTimer> self;
};
}  // namespace

Runtime::Runtime(RuntimeOptions options) : impl_(std::make_unique<Impl>(options)) {
  const int workers = std::max(1, options.worker_threads);
  const int blocking = std::max(1, options.blocking_threads);
  for (int i = 0; i < workers; ++i) {
    impl_->workers.emplace_back([this] {
      for (;;) {
        try {
          impl_->io.run();
          return;
        } catch (const std::exception& e) {
          // A throwing handler must not take the worker down with it.
          log_error("base::runtime", "task failed: {}", e.what());
        }
      }
    });
  }
  for (int i = 0; i < blocking; ++i) impl_->pool.emplace_back([this] { impl_->run_pool(); });
}

Runtime::~Runtime() {
  shutdown();
}

void Runtime::spawn(std::function<void()> task) {
  asio::post(impl_->io, [t = std::move(task)] { Impl::run_guarded(t); });
}

void Runtime::post_blocking(std::function<void()> job) {
  {
    std::lock_guard lock(impl_->mutex);
    if (impl_->stopping) {
      // Too late to run; the packaged task is dropped, so its future reports a broken promise.
      return;
    }
    impl_->jobs.push_back(std::move(job));
  }
  impl_->queued.release();
}

void Runtime::spawn_thread(std::function<void(std::stop_token)> job) {
  std::lock_guard lock(impl_->mutex);
  if (impl_->stopping) return;
  impl_->reap_dedicated_locked();
  auto& d = impl_->dedicated.emplace_back();
  d.done = std::make_shared<std::atomic<bool>>(false);
  try {
    d.thread = std::thread([job = std::move(job), token = impl_->stop.get_token(), done = d.done] {
      Impl::run_guarded([&] { job(token); });
      done->store(true);
    });
  } catch (...) {
    impl_->dedicated.pop_back();
    throw;
  }
}

std::shared_ptr<TimerHandle> Runtime::after(std::chrono::milliseconds delay, std::function<void()> task) {
  auto t = std::make_shared<AsioTimer>(impl_->io);
  t->self = t;
  t->timer.expires_after(delay);
  t->timer.async_wait([t, task = std::move(task)](const std::error_code& ec) {
    if (!ec && !t->cancelled.load()) Impl::run_guarded(task);
  });
  return t;
}

std::stop_token Runtime::stop_token() const {
  return impl_->stop.get_token();
}

void Runtime::shutdown() {
  {
    std::lock_guard lock(impl_->mutex);
    if (impl_->stopped) return;
    impl_->stopping = true;
    impl_->stopped = true;
  }
  impl_->stop.request_stop();
  impl_->queued.release(impl_->pool.size());
  for (auto& t : impl_->pool) t.join();
  // No thread is added once stopping is set, so the list is ours now.
  for (auto& d : impl_->dedicated) d.thread.join();
  impl_->dedicated.clear();
  impl_->work.reset();
  impl_->io.stop();
  for (auto& t : impl_->workers) t.join();
}

asio::io_context& Runtime::io() {
  return impl_->io;
}

int Runtime::worker_threads() const {
  return static_cast<int>(impl_->workers.size());
}

namespace {
// How far a background lane's threads stand below the process: far enough
// that a frame thread waking beside one is run first, not so far that the
// lane stops moving on a machine whose every core is busy.
constexpr int kBackgroundLaneNiceStep = 10;

// Lowers the calling thread alone (on Linux a thread has its own nice
// value), from wherever the process stands; it cannot be raised again
// without privilege, hence threads of the lane's own.
void lower_this_thread() {
#if defined(__linux__)
  const auto self = static_cast<id_t>(::gettid());
  errno = 0;
  const int now = ::getpriority(PRIO_PROCESS, self);
  if (errno == 0) ::setpriority(PRIO_PROCESS, self, std::min(19, now + kBackgroundLaneNiceStep));
#endif
}
#if defined(__linux__)
// The kernel's sched_attr as of its first size (glibc wraps these calls only
// lately).
struct SchedAttr {
  std::uint32_t size = sizeof(SchedAttr);
  std::uint32_t policy = 0;  // SCHED_OTHER
  std::uint64_t flags = 0;
  std::int32_t nice = 0;
  std::uint32_t priority = 0;
  std::uint64_t runtime = 0;  // for a fair thread, its slice (ns)
  std::uint64_t deadline = 0;
  std::uint64_t period = 0;
};
static_assert(sizeof(SchedAttr) == 48);
constexpr std::uint64_t kResetOnFork = 0x01;
#endif
}  // namespace

std::optional<std::chrono::microseconds> this_threads_slice() {
#if defined(__linux__) && defined(SYS_sched_getattr)
  SchedAttr a;
  if (::syscall(SYS_sched_getattr, 0, &a, sizeof a, 0) != 0 || a.policy != 0 || a.runtime == 0)
    return std::nullopt;
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::nanoseconds(a.runtime));
#else
  return std::nullopt;
#endif
}

ThreadSwitches this_threads_switches() {
  ThreadSwitches out;
#if defined(__linux__)
  rusage u{};
  if (::getrusage(RUSAGE_THREAD, &u) == 0) {
    out.preempted = u.ru_nivcsw;
    out.waited = u.ru_nvcsw;
  }
#endif
  return out;
}

bool ask_short_turns_for_this_thread(std::chrono::microseconds slice) {
#if defined(__linux__) && defined(SYS_sched_setattr)
  SchedAttr a;
  if (::syscall(SYS_sched_getattr, 0, &a, sizeof a, 0) != 0 || a.policy != 0) return false;
  a.size = sizeof a;
  // The thread's own nice value kept (a lower one needs privilege); threads
  // it starts later begin with the usual slice.
  a.flags = kResetOnFork;
  a.runtime = static_cast<std::uint64_t>(std::chrono::nanoseconds(slice).count());
  if (::syscall(SYS_sched_setattr, 0, &a, 0) != 0) return false;
  // An older kernel takes the call, leaves a fair thread's slice alone and
  // tells none.
  const auto now = this_threads_slice();
  return now && *now == slice;
#else
  (void)slice;
  return false;
#endif
}

struct BlockingLane::State {
  Runtime* runtime = nullptr;
  std::size_t width = 1;
  LanePriority priority = LanePriority::Normal;
  std::mutex mutex;
  std::deque<std::pair<std::string, std::function<void()>>> waiting;
  std::set<std::string> keys;  // waiting or running
  std::size_t running = 0;

  // One pool thread of the lane: its job, then the lane's waiting ones in
  // turn until none is left, so a lane job never queues behind other work twice.
  static void serve(const std::shared_ptr<State>& self, std::string key, std::function<void()> job) {
    const std::stop_token stop = self->runtime->stop_token();
    for (;;) {
      runtime_run_guarded(job);
      std::lock_guard lock(self->mutex);
      self->keys.erase(key);
      if (stop.stop_requested()) {
        for (const auto& w : self->waiting) self->keys.erase(w.first);
        self->waiting.clear();
      }
      if (self->waiting.empty()) {
        --self->running;
        return;
      }
      key = std::move(self->waiting.front().first);
      job = std::move(self->waiting.front().second);
      self->waiting.pop_front();
    }
  }
};

BlockingLane::BlockingLane(Runtime& runtime, std::size_t width, LanePriority priority)
    : state_(std::make_shared<State>()) {
  state_->runtime = &runtime;
  state_->width = std::max<std::size_t>(1, width);
  state_->priority = priority;
}

std::size_t BlockingLane::pending() const {
  std::lock_guard lock(state_->mutex);
  return state_->keys.size();
}

bool BlockingLane::spawn(std::string key, std::function<void()> job) {
  {
    std::lock_guard lock(state_->mutex);
    if (!state_->keys.insert(key).second) return false;
    if (state_->running >= state_->width) {
      state_->waiting.emplace_back(std::move(key), std::move(job));
      return true;
    }
    ++state_->running;
  }
  if (state_->priority == LanePriority::Background) {
    // The job is moved into the thread only once one exists, so a machine
    // out of threads still runs it, on the pool at the usual priority.
    auto pending =
        std::make_shared<std::pair<std::string, std::function<void()>>>(std::move(key), std::move(job));
    try {
      state_->runtime->spawn_thread([self = state_, pending](std::stop_token) {
        lower_this_thread();
        State::serve(self, std::move(pending->first), std::move(pending->second));
      });
      return true;
    } catch (const std::system_error& e) {
      log_warn("base::runtime", "background lane thread not made ({}); the job runs on the pool", e.what());
      key = std::move(pending->first);
      job = std::move(pending->second);
    }
  }
  (void)state_->runtime->spawn_blocking(
      [self = state_, key = std::move(key), job = std::move(job)]() mutable {
        State::serve(self, std::move(key), std::move(job));
      });
  return true;
}

}  // namespace base
