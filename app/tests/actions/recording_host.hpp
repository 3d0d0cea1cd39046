#pragma once
// An action host that records what the actions asked of the window.

#include <string>
#include <utility>
#include <vector>

#include "app/actions/action_host.hpp"

namespace gustline {

struct RecordingActionHost final : ActionHost {
  std::vector<std::string> copied;
  std::vector<std::string> opened;
  int warning_refreshes = 0;
  std::vector<std::pair<std::size_t, std::string>> newest_volumes;

  void copy_text(std::string text) override { copied.push_back(std::move(text)); }
  void open_address(std::string address) override { opened.push_back(std::move(address)); }
  void refresh_visible_warnings() override { ++warning_refreshes; }
  void start_newest_volume(std::size_t pane, std::string site) override {
    newest_volumes.emplace_back(pane, std::move(site));
  }
};

}  // namespace gustline
