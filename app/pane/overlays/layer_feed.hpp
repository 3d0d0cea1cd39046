#pragma once

#include <memory>
#include <utility>

namespace gustline {

// A feed whose only reader is its layer: the intake hands each answer over
// whole, and the answer's identity is what the layer's key and snapshot
// hold (a new answer is a new identity; the data of one never changes, so a
// build off the frame reads it while the next answer arrives).
template <class T>
class LayerFeed {
 public:
  void hand(T answer) { answer_ = std::make_shared<const T>(std::move(answer)); }
  void clear() { answer_.reset(); }
  const std::shared_ptr<const T>& answer() const { return answer_; }
  explicit operator bool() const { return answer_ != nullptr; }

 private:
  std::shared_ptr<const T> answer_;
};

}  // namespace gustline
