#pragma once
// The async runtime: an Asio io_context served by worker threads (several for
// the window, one for a command-line job) and a separate blocking pool for CPU
// work and blocking calls. Asio itself stays out of this header; code that
// needs sockets includes <asio.hpp> and uses io().

#include <chrono>
#include <cstddef>
#include <functional>
#include <future>
#include <memory>
#include <stop_token>
#include <string>
#include <type_traits>

namespace asio {
class io_context;
}

namespace base {

struct RuntimeOptions {
  int worker_threads = 1;    // threads running the io_context
  int blocking_threads = 4;  // threads of the blocking pool
};

class TimerHandle;

class Runtime {
 public:
  explicit Runtime(RuntimeOptions options = {});
  ~Runtime();  // shutdown()
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // Queues a short, non-blocking task on the workers.
  void spawn(std::function<void()> task);

  // Queues work on the blocking pool; the future carries its result or exception.
  template <class F>
  auto spawn_blocking(F&& f) -> std::future<std::invoke_result_t<F>> {
    using R = std::invoke_result_t<F>;
    auto task = std::make_shared<std::packaged_task<R()>>(std::forward<F>(f));
    auto fut = task->get_future();
    post_blocking([task] { (*task)(); });
    return fut;
  }

  // Runs `job` on a thread of its own, for work that blocks for seconds and
  // would hold a pool thread from the fetches meanwhile (a sound playing to
  // its end, a speech program, a stream reader). The token is the runtime's:
  // shutdown requests it, then joins the thread. After shutdown began the job
  // is dropped. Throws std::system_error when no thread can be made.
  void spawn_thread(std::function<void(std::stop_token)> job);

  // Runs `task` on a worker after `delay`, unless the handle is cancelled first.
  std::shared_ptr<TimerHandle> after(std::chrono::milliseconds delay, std::function<void()> task);

  // Requested when shutdown starts: long blocking jobs poll it or hand it to Clock::sleep_until.
  std::stop_token stop_token() const;

  // Stops taking work, waits for running and queued blocking jobs and the
  // threads of spawn_thread to finish, cancels timers and joins every thread.
  // Idempotent.
  void shutdown();

  // For sockets and other Asio objects of servers and clients.
  asio::io_context& io();

  int worker_threads() const;

 private:
  void post_blocking(std::function<void()> job);
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

class TimerHandle {
 public:
  virtual ~TimerHandle() = default;
  virtual void cancel() = 0;
};

// A share of the blocking pool for jobs that may hang on the network for
// long (the window's neighbour-frame downloads): at most `width` of them
// hold pool threads at once, the others wait in the lane holding none, so
// however many stall, the rest of the pool still serves every other fetch.
// A job whose key is already waiting or running is dropped: asking again for
// a download under way adds nothing. Once the runtime's shutdown began,
// waiting jobs are dropped. The lane may go before its jobs end.
//
// A background lane runs its jobs on threads of its own, made for the jobs
// that run at once and gone when the lane has none left, at a lower
// priority than the rest of the process: work nobody waits on yet (the
// decode of a loop's next frames) then gives way to the frame thread and its
// painting on a machine with few cores, yet still gets a share of a busy one.
enum class LanePriority { Normal, Background };
class BlockingLane {
 public:
  BlockingLane(Runtime& runtime, std::size_t width, LanePriority priority = LanePriority::Normal);
  // False when the key was already waiting or running (the job is dropped).
  bool spawn(std::string key, std::function<void()> job);
  // Jobs waiting or running: a job that has sent its answer still counts
  // until it returns (a test waits for none before it asks again).
  std::size_t pending() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace base
