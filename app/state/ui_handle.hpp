#pragma once
// The record's hold on the windows' own state. UiState is only declared
// here, so nothing under app/state depends on what draws it; the code that
// reads or writes a window's state (the window units and the frame) includes
// app/ui/ui_state.hpp beside this.

#include <memory>

namespace gustline {

struct UiState;

class UiHandle {
 public:
  // The first-run window opens on a start before the setup was done.
  explicit UiHandle(bool setup_done = true);
  UiHandle(UiHandle&&) noexcept;
  UiHandle& operator=(UiHandle&&) noexcept;
  UiHandle(const UiHandle&) = delete;
  UiHandle& operator=(const UiHandle&) = delete;
  ~UiHandle();

  // Constness reaches through: a const record shows a const window state.
  UiState* operator->() { return state_.get(); }
  const UiState* operator->() const { return state_.get(); }
  UiState& operator*() { return *state_; }
  const UiState& operator*() const { return *state_; }

 private:
  std::unique_ptr<UiState> state_;
};

}  // namespace gustline
