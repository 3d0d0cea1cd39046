#include "app/frame/drawn_frame.hpp"

#include <cstring>
#include <type_traits>

#include <imgui.h>

namespace gustline {
namespace {

template <class T>
void put(std::vector<std::byte>& out, const T& v) {
  static_assert(std::is_trivially_copyable_v<T>);
  const auto* p = reinterpret_cast<const std::byte*>(&v);
  out.insert(out.end(), p, p + sizeof(T));
}

void put_bytes(std::vector<std::byte>& out, const void* data, std::size_t size) {
  const auto* p = static_cast<const std::byte*>(data);
  out.insert(out.end(), p, p + size);
}

}  // namespace

bool DrawnFrame::same_as_last(const ImDrawData& data) {
  next_.clear();
  put(next_, data.Valid);
  put(next_, data.DisplayPos.x);
  put(next_, data.DisplayPos.y);
  put(next_, data.DisplaySize.x);
  put(next_, data.DisplaySize.y);
  put(next_, data.FramebufferScale.x);
  put(next_, data.FramebufferScale.y);
  put(next_, data.CmdListsCount);
  for (int i = 0; i < data.CmdListsCount; ++i) {
    const ImDrawList& list = *data.CmdLists[i];
    put(next_, list.VtxBuffer.Size);
    // A vertex is two positions, two texture coordinates and a colour: no padding.
    static_assert(sizeof(ImDrawVert) == 4 * sizeof(float) + sizeof(ImU32));
    put_bytes(next_, list.VtxBuffer.Data, static_cast<std::size_t>(list.VtxBuffer.Size) * sizeof(ImDrawVert));
    put(next_, list.IdxBuffer.Size);
    put_bytes(next_, list.IdxBuffer.Data, static_cast<std::size_t>(list.IdxBuffer.Size) * sizeof(ImDrawIdx));
    put(next_, list.CmdBuffer.Size);
    for (const ImDrawCmd& cmd : list.CmdBuffer) {
      put(next_, cmd.ClipRect.x);
      put(next_, cmd.ClipRect.y);
      put(next_, cmd.ClipRect.z);
      put(next_, cmd.ClipRect.w);
      put(next_, cmd.TextureId);
      put(next_, cmd.VtxOffset);
      put(next_, cmd.IdxOffset);
      put(next_, cmd.ElemCount);
      put(next_, cmd.UserCallback);
    }
  }
  const bool same = next_ == last_;
  last_.swap(next_);
  return same;
}

void DrawnFrame::forget() {
  last_.clear();
}

}  // namespace gustline
