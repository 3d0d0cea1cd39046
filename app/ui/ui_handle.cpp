/*
 * Creates, moves and destroys the handle's UiState here, where that type is complete.
 */
#include "app/state/ui_handle.hpp"

#include "app/ui/first_run/first_run_state.hpp"
#include "app/ui/ui_state.hpp"

namespace gustline {

UiHandle::UiHandle(bool setup_done) : state_(std::make_unique<UiState>()) {
  // With setup_done false, first_run starts open.
  state_->first_run->open = !setup_done;
}
UiHandle::UiHandle(UiHandle&&) noexcept = default;
UiHandle& UiHandle::operator=(UiHandle&&) noexcept = default;
UiHandle::~UiHandle() = default;

}  // namespace gustline
