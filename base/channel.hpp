#pragma once
// Multi-producer queue between background work and its consumer (the frame,
// or a job's main loop). Background tasks send; the frame drains with try_recv.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>

namespace base {

template <class T>
class Channel {
 public:
  // False when the channel is closed: the receiver is gone and the value is dropped.
  bool send(T value) {
    {
      std::lock_guard lock(mutex_);
      if (closed_) return false;
      queue_.push_back(std::move(value));
    }
    ready_.notify_one();
    return true;
  }

  // Never blocks.
  std::optional<T> try_recv() {
    std::lock_guard lock(mutex_);
    return pop_locked();
  }

  // Blocks until a value arrives; nothing once the channel is closed and empty.
  std::optional<T> recv() {
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [&] { return !queue_.empty() || closed_; });
    return pop_locked();
  }

  template <class Rep, class Period>
  std::optional<T> recv_for(std::chrono::duration<Rep, Period> timeout) {
    std::unique_lock lock(mutex_);
    ready_.wait_for(lock, timeout, [&] { return !queue_.empty() || closed_; });
    return pop_locked();
  }

  // Later sends fail; values already queued can still be received.
  void close() {
    {
      std::lock_guard lock(mutex_);
      closed_ = true;
    }
    ready_.notify_all();
  }

  bool closed() const {
    std::lock_guard lock(mutex_);
    return closed_;
  }

  std::size_t size() const {
    std::lock_guard lock(mutex_);
    return queue_.size();
  }

 private:
  // One named result and one return: with a second `return std::nullopt`
  // GCC 12 copies the result's storage on that path and, at -O2, warns that the
  // moved payload (an optional or variant inside T) is read uninitialised.
  std::optional<T> pop_locked() {
    std::optional<T> v;
    if (!queue_.empty()) {
      v.emplace(std::move(queue_.front()));
      queue_.pop_front();
    }
    return v;
  }

  mutable std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<T> queue_;
  bool closed_ = false;
};

// Both ends share one channel; the sender side is copied into each task.
template <class T>
std::shared_ptr<Channel<T>> make_channel() {
  return std::make_shared<Channel<T>>();
}

}  // namespace base
