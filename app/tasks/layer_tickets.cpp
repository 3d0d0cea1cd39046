/*
 * Turns a layer request into the text key of the store it fills, and records per key which request
 * id may still deliver. Issuing a ticket stores a new id and a shared cell in the slot; the task
 * reports through that cell, while accepting or cancelling clears the id, so later answers no
 * longer match. Slot entries are never erased, so generation and name outlast the request. A
 * failure reaches the back-off only when a pass over the slots or a due check finds it in the
 * cell.
 */
#include "app/tasks/layer_tickets.hpp"

#include <fmt/core.h>

namespace gustline {
namespace {

namespace rq = layer_request;

// The slot keys of the kinds that fill more than one place; every other
// kind fills one store, named by its number.
struct LayerSlotKey {
  // The index of the request's alternative in the variant, so reordering LayerRequest changes
  // these keys.
  std::size_t kind;

  LayerSlot grid(std::uint8_t overlay) const { return grid_layer_slot(overlay); }

  LayerSlot operator()(const rq::SpcOutlook& r) const { return fmt::format("outlook/{}", r.day); }
  LayerSlot operator()(const rq::Placefile& r) const { return "placefile/" + r.source; }
  LayerSlot operator()(const rq::Plugin& r) const { return "plugin/" + r.invocation.name; }
  LayerSlot operator()(const rq::Mrms& r) const { return grid(r.overlay); }
  LayerSlot operator()(const rq::RegionalField& r) const { return grid(r.overlay); }
  LayerSlot operator()(const rq::HrrrProduct& r) const { return grid(r.overlay); }
  LayerSlot operator()(const rq::GlobalField& r) const { return grid(r.overlay); }
  LayerSlot operator()(const rq::Level3Grid& r) const { return grid(r.overlay); }
  LayerSlot operator()(const rq::ArchivedWarnings& r) const {
    return fmt::format("archived-warnings/{}", r.slot);
  }
  LayerSlot operator()(const rq::StormReports& r) const {
    return r.slot ? fmt::format("storm-reports/{}", *r.slot) : LayerSlot("storm-reports/live");
  }
  // An exact non-template overload wins over this one, so it catches just the kinds without their
  // own: at index 4 such a kind gets "kind/4".
  template <class R>
  LayerSlot operator()(const R&) const {
    return fmt::format("kind/{}", kind);
  }
};

}  // namespace

// fmt prints the byte as a number, not a character. Different kinds with the same overlay get the
// same key and so supersede each other.
LayerSlot grid_layer_slot(std::uint8_t overlay) {
  return fmt::format("grid/{}", overlay);
}

LayerSlot layer_slot_of(const LayerRequest& request) {
  return std::visit(LayerSlotKey{request.index()}, request);
}

LayerTicket LayerInFlight::issue(const LayerSlot& slot, std::string_view name) {
  Slot& s = slots_[slot];
  // The slots made of a kind's or an overlay's number say nothing to a
  // reader; the others already name their source ("placefile/<address>").
  if (!name.empty() && (slot.starts_with("kind/") || slot.starts_with("grid/"))) s.name = std::string(name);
  if (s.cell) s.cell->stop.request_stop();  // superseded: not run, or its answer not sent
  // A requested stop cannot be taken back, so the new request needs its own cell; the older task
  // keeps the old one alive through its ticket.
  s.cell = std::make_shared<LayerRequestCell>();
  s.failure_noted = false;
  // Ids start at 1 and are shared by all slots, which leaves 0 free to mean that nothing is
  // wanted.
  s.wanted = next_id_++;
  ++s.generation;
  return LayerTicket{LayerRequestId{s.wanted, slot, s.generation}, s.cell};
}

// With ids 7 and then 8 issued to one slot, answer 7 is refused because 8 is wanted. Answer 8 is
// taken and sets wanted to 0, so a second delivery of it is refused too.
bool LayerInFlight::accept(const LayerRequestId& answer) {
  if (answer.id == 0) return true;
  const auto it = slots_.find(answer.slot);
  if (it == slots_.end() || it->second.wanted != answer.id) return false;
  it->second.wanted = 0;
  it->second.cell.reset();
  backoff_.succeeded(answer.slot, it->second.name);
  return true;
}

bool LayerInFlight::wants(const LayerRequestId& answer) const {
  if (answer.id == 0) return true;
  const auto it = slots_.find(answer.slot);
  return it != slots_.end() && it->second.wanted == answer.id;
}

void LayerInFlight::note_failure(const LayerSlot& key, Slot& s, std::chrono::steady_clock::time_point now) {
  // Ended is stored after the failure is written, so it is read whole here.
  if (s.cell && s.wanted != 0 && !s.failure_noted && s.cell->ended.load() && s.cell->failure) {
    backoff_.failed(key, *s.cell->failure, now, s.name);
    // Keeps one failure from being counted again on each pass; the next issue clears it.
    s.failure_noted = true;
  }
}

void LayerInFlight::note_failures(std::chrono::steady_clock::time_point now) {
  for (auto& [key, s] : slots_) note_failure(key, s, now);
}

bool LayerInFlight::due(const LayerSlot& slot, std::chrono::steady_clock::time_point now) {
  // Noted before asking, so a failure since the last pass already holds the slot back.
  if (const auto it = slots_.find(slot); it != slots_.end()) note_failure(slot, it->second, now);
  return backoff_.due(slot, now);
}

bool LayerInFlight::cancel(const LayerSlot& slot) {
  const auto it = slots_.find(slot);
  // An accepted answer has cleared the cell, but a failed request still has its own, so cancelling
  // that returns true.
  if (it == slots_.end() || !it->second.cell) return false;
  it->second.cell->stop.request_stop();
  it->second.cell.reset();
  it->second.wanted = 0;
  return true;
}

void LayerInFlight::cancel_all() {
  for (auto& [slot, s] : slots_) {
    if (s.cell) s.cell->stop.request_stop();
    s.cell.reset();
    s.wanted = 0;
  }
}

bool LayerInFlight::failed(const LayerSlot& slot) const {
  const auto it = slots_.find(slot);
  return it != slots_.end() && it->second.cell && it->second.wanted != 0 && it->second.cell->ended.load();
}

bool LayerInFlight::in_flight(const LayerSlot& slot) const {
  const auto it = slots_.find(slot);
  return it != slots_.end() && it->second.cell && !it->second.cell->ended.load();
}

std::uint64_t LayerInFlight::generation(const LayerSlot& slot) const {
  const auto it = slots_.find(slot);
  return it == slots_.end() ? 0 : it->second.generation;
}

}  // namespace gustline
