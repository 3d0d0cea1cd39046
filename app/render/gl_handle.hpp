#pragma once
// Owned OpenGL object names. This header stays free of the GL headers so the
// renderer's records can be included anywhere; the GL calls live in gl.cpp.

#include <cstdint>
#include <utility>

namespace gustline::gl {

void note_created();

enum class Kind : std::uint8_t { buffer, texture, vertex_array, framebuffer, program, shader, sampler };

// Deletes its name when dropped; needs the context that made it to be current then.
class Handle {
 public:
  Handle() = default;
  Handle(Kind kind, std::uint32_t id) : kind_(kind), id_(id) {
    if (id_ != 0) note_created();
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  Handle(Handle&& o) noexcept : kind_(o.kind_), id_(std::exchange(o.id_, 0)) {}
  Handle& operator=(Handle&& o) noexcept {
    if (this != &o) {
      reset();
      kind_ = o.kind_;
      id_ = std::exchange(o.id_, 0);
    }
    return *this;
  }
  ~Handle() { reset(); }

  std::uint32_t id() const { return id_; }
  explicit operator bool() const { return id_ != 0; }
  void reset();

 private:
  Kind kind_ = Kind::buffer;
  std::uint32_t id_ = 0;
};

// How many names were taken and deleted, for tests that check every object is released once.
std::uint64_t created_handle_count();
std::uint64_t deleted_handle_count();

}  // namespace gustline::gl
