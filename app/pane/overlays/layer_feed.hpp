#pragma once

#include <memory>
#include <utility>

namespace gustline {

// A feed's store as the intake leaves it: each answer is handed over whole
// and never changed after, so every reader (the feed's map layer, and the
// click cascade, the cards or a window that read the same store) sees the
// same object, and its identity is what each of them keys on: a new answer
// is a new identity, the same answer keeps it. A build off the frame holds
// the answer it read while the next one arrives; a reader that keeps one
// keeps its address from being taken by a later answer.
template <class T>
class LayerFeed {
 public:
  using value_type = T;

  void hand(T answer) { answer_ = std::make_shared<const T>(std::move(answer)); }
  void clear() { answer_.reset(); }
  const std::shared_ptr<const T>& answer() const { return answer_; }
  explicit operator bool() const { return answer_ != nullptr; }
  // The answer, or an empty one before any came: for readers that take a
  // list whole and draw nothing of an empty one.
  const T& current() const {
    static const T kNone{};
    return answer_ ? *answer_ : kNone;
  }

 private:
  std::shared_ptr<const T> answer_;
};

}  // namespace gustline
