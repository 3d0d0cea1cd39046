#pragma once
// Identity of layer requests. Every request the window starts gets a ticket:
// a request id, the slot its answer lands in (the store it fills) and the
// slot's generation. The record keeps one in-flight table; the frame's pass
// over the layer channel asks it whether an answer is still wanted, so the
// answer of an older request that arrives after a newer one was started is
// dropped instead of overwriting what the newer one brings. A request that
// is superseded or cancelled has its stop requested: a fetch still queued is
// never run, one that is running sends nothing.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

#include "app/tasks/layer_request.hpp"
#include "base/fetch_backoff.hpp"

namespace gustline {

// The store an answer fills, as a key: the request kind's number, or where
// one kind fills several places, the place ("grid/33", "outlook/2",
// "placefile/<source>", "plugin/<name>", an archive slot).
using LayerSlot = std::string;
LayerSlot layer_slot_of(const LayerRequest& request);
// The slot of the gridded field whose overlay byte is `overlay`, whichever
// request kind fills it.
LayerSlot grid_layer_slot(std::uint8_t overlay);

// What an answer carries back. Id 0 is no tracked request (a payload sent
// by hand, a test's): such answers are always applied.
struct LayerRequestId {
  std::uint64_t id = 0;
  LayerSlot slot;
  std::uint64_t generation = 0;  // the slot's count of requests when this one started
};

// One answer on the layer channel.
struct LayerAnswer {
  // Implicit, so a payload sent by hand is an untracked answer.
  LayerAnswer(LayerPayload p) : payload(std::move(p)) {}
  LayerAnswer(LayerRequestId r, LayerPayload p) : request(std::move(r)), payload(std::move(p)) {}
  LayerRequestId request;
  LayerPayload payload;
};

// Shared between the table and the task: the stop of a request no longer
// wanted, and whether the task has ended (answered or failed).
struct LayerRequestCell {
  std::stop_source stop;
  // Why the fetch failed, written by the task before it ends (none: it
  // answered, or was not wanted any more).
  std::optional<std::string> failure;
  std::atomic<bool> ended{false};
};

// What a task is given with its request; an empty ticket is an untracked request.
struct LayerTicket {
  LayerRequestId id;
  std::shared_ptr<LayerRequestCell> cell;

  bool cancelled() const { return cell && cell->stop.stop_requested(); }
  void end() const {
    if (cell) cell->ended.store(true);
  }
  // The fetch failed; `end` follows.
  void fail(std::string why) const {
    if (cell) cell->failure = std::move(why);
  }
};

// The record's in-flight table: at most one request per slot is wanted, the
// newest. Main thread only (tasks see their cell, never the table).
class LayerInFlight {
 public:
  // A ticket for a new request to `slot`: a fresh id and the slot's next
  // generation. The slot's earlier request, if still in flight, is
  // superseded: its stop is requested and its answer will be dropped.
  // `name`: the feed as the user knows it ("Warnings"), for the log where
  // the slot is only a number ("kind/0").
  LayerTicket issue(const LayerSlot& slot, std::string_view name = {});

  // The staleness check of one answer: true when it answers the newest
  // request of its slot (which then leaves the table) or is untracked; false
  // for the answer of a superseded or cancelled request.
  bool accept(const LayerRequestId& answer);
  // The same check without taking the answer: a failure is reported by an
  // answer that leaves the slot's request counted as failed.
  bool wants(const LayerRequestId& answer) const;

  // The runtime no longer wants the slot's request (its layer was switched
  // off): its stop is requested and its answer will be dropped. False when
  // nothing of the slot was in flight.
  bool cancel(const LayerSlot& slot);
  // Every request in flight, as when the record goes.
  void cancel_all();

  // A request of the slot was started and has neither answered nor ended.
  bool in_flight(const LayerSlot& slot) const;
  // The slot's newest request ended without an answer: it failed. (A task
  // sends its answer before it ends, so an ended request whose answer is
  // still in the channel reads as failed only until the frame takes it.)
  bool failed(const LayerSlot& slot) const;
  std::uint64_t generation(const LayerSlot& slot) const;

  // The one fetch policy (base/fetch_backoff.hpp) per slot: a slot whose
  // newest request failed is not asked again before its back-off has
  // passed; its answer ends that.
  bool due(const LayerSlot& slot, std::chrono::steady_clock::time_point now);
  // Every failure not yet noted starts its back-off at `now` (the frame's
  // pass over the layer channel, so the wait counts from about when it failed).
  void note_failures(std::chrono::steady_clock::time_point now);
  const base::FetchBackoff& backoff() const { return backoff_; }

 private:
  struct Slot {
    std::uint64_t generation = 0;
    std::uint64_t wanted = 0;  // the id whose answer is wanted; 0 for none
    std::shared_ptr<LayerRequestCell> cell;
    bool failure_noted = false;
    std::string name;  // the feed's, as the log names it
  };
  std::map<LayerSlot, Slot, std::less<>> slots_;
  std::uint64_t next_id_ = 1;
  base::FetchBackoff backoff_{"gustline::app"};

  void note_failure(const LayerSlot& key, Slot& slot, std::chrono::steady_clock::time_point now);
};

}  // namespace gustline
