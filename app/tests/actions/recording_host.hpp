/*
 * Takes the place of the window in action tests: each call is written down and nothing is carried
 * out. Background starts go into one list in call order, so a test can check both what was started
 * and in which order. Where a caller waits for an answer, the channel is kept, and the test itself
 * sends the answer or closes the channel.
 */
#pragma once
// An action host that records what the actions asked of the window.

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/actions/action_host.hpp"

namespace gustline {

struct RecordingActionHost final : ActionHost {
  std::vector<std::string> copied;
  std::vector<std::string> opened;
  int warning_refreshes = 0;
  struct Started {
    std::string task;  // "newest", "list", "volume", "prefetch", "live", "cells", "volume3d"
    std::size_t pane = 0;
    std::string what;  // the site, or the key
    // Lets a test compare a whole entry, or the whole list, at once.
    bool operator==(const Started&) const = default;
  };
  std::vector<Started> started;
  // Grows only with "newest" entries, so index i belongs to the i-th of those and not to
  // started[i].
  std::vector<std::optional<std::string>> known_keys;
  // The live streams' generations and the 3D builds' answer channels, in order.
  std::vector<std::uint64_t> live_generations;
  std::vector<std::shared_ptr<base::Channel<Volume3dBuilt>>> volume3d_jobs;

  void copy_text(std::string text) override { copied.push_back(std::move(text)); }
  void open_address(std::string address) override { opened.push_back(std::move(address)); }
  // Addresses whose caller waits for the opener's answer, with its channel.
  std::vector<std::pair<std::string, std::shared_ptr<base::Channel<std::optional<std::string>>>>> answered;
  // Goes to its own list and not to opened. The caller stays without an answer until the test uses
  // the channel.
  void open_address_answered(std::string address,
                             std::shared_ptr<base::Channel<std::optional<std::string>>> answer) override {
    answered.emplace_back(std::move(address), std::move(answer));
  }
  void refresh_visible_warnings() override { ++warning_refreshes; }
  void start_newest_volume(std::size_t pane, std::string site, std::optional<std::string> known) override {
    started.push_back({"newest", pane, std::move(site)});
    known_keys.push_back(std::move(known));
  }
  void start_frame_list(std::size_t pane, std::string site, std::chrono::sys_days) override {
    started.push_back({"list", pane, std::move(site)});
  }
  void start_archive_volume(std::size_t pane, std::string key, std::string) override {
    started.push_back({"volume", pane, std::move(key)});
  }
  void start_prefetch_volume(std::size_t pane, std::string key, std::string) override {
    started.push_back({"prefetch", pane, std::move(key)});
  }
  void start_live_stream(std::size_t pane, std::string site, radar_archive::SharedScan,
                         std::shared_ptr<LiveStreamCancel>, std::uint64_t generation) override {
    started.push_back({"live", pane, std::move(site)});
    // Pairs with the "live" entries only, in the same way as known_keys with the "newest" ones.
    live_generations.push_back(generation);
  }
  // This task has no pane, so the 0 is only a filler. The same holds for "volume3d".
  void start_storm_cells(std::string site) override { started.push_back({"cells", 0, std::move(site)}); }
  void start_volume3d_build(radar_archive::SharedScan, ColorTable,
                            std::shared_ptr<base::Channel<Volume3dBuilt>> job) override {
    started.push_back({"volume3d", 0, ""});
    volume3d_jobs.push_back(std::move(job));
  }
};

}  // namespace gustline
