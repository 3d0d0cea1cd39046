#include "app/frame/drawn_frame.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace gustline {
namespace {

// A vertex is two positions, two texture coordinates and a colour: no
// padding, so equal bytes are equal vertices.
static_assert(sizeof(ImDrawVert) == 4 * sizeof(float) + sizeof(ImU32));

bool same_vertex(const ImDrawVert& a, const ImDrawVert& b) {
  return std::memcmp(&a, &b, sizeof(ImDrawVert)) == 0;
}

void grow(std::optional<DrawnArea>& into, const DrawnArea& a) {
  if (!(a.max_x > a.min_x && a.max_y > a.min_y)) return;
  if (!into) {
    into = a;
    return;
  }
  into->min_x = std::min(into->min_x, a.min_x);
  into->min_y = std::min(into->min_y, a.min_y);
  into->max_x = std::max(into->max_x, a.max_x);
  into->max_y = std::max(into->max_y, a.max_y);
}

}  // namespace

bool DrawnFrame::same_list(const List& kept, const ImDrawList& in) {
  const auto same_bytes = [](const auto& x, const auto& y) {
    return x.size() == static_cast<std::size_t>(y.Size) &&
           (x.empty() || std::memcmp(x.data(), y.Data, x.size() * sizeof x[0]) == 0);
  };
  if (kept.commands.size() != static_cast<std::size_t>(in.CmdBuffer.Size) || !same_bytes(kept.indices, in.IdxBuffer) ||
      !same_bytes(kept.vertices, in.VtxBuffer))
    return false;
  for (std::size_t k = 0; k < kept.commands.size(); ++k) {
    const Command& x = kept.commands[k];
    const ImDrawCmd& y = in.CmdBuffer[static_cast<int>(k)];
    if (std::memcmp(&x.clip, &y.ClipRect, sizeof x.clip) != 0 || x.texture != y.TextureId ||
        x.vtx_offset != y.VtxOffset || x.idx_offset != y.IdxOffset || x.elements != y.ElemCount ||
        x.callback != y.UserCallback)
      return false;
  }
  return true;
}

void DrawnFrame::keep_list(List& out, const ImDrawList& in) {
  out.vertices.assign(in.VtxBuffer.Data, in.VtxBuffer.Data + in.VtxBuffer.Size);
  out.indices.assign(in.IdxBuffer.Data, in.IdxBuffer.Data + in.IdxBuffer.Size);
  out.commands.clear();
  for (const ImDrawCmd& c : in.CmdBuffer)
    out.commands.push_back({c.ClipRect, c.TextureId, c.VtxOffset, c.IdxOffset, c.ElemCount, c.UserCallback});
}

std::optional<DrawnArea> DrawnFrame::changed_area(const ImDrawData& data) {
  Frame& f = last_;
  const std::size_t count = static_cast<std::size_t>(std::max(data.CmdListsCount, 0));
  const DrawnArea whole{data.DisplayPos.x, data.DisplayPos.y, data.DisplayPos.x + data.DisplaySize.x,
                        data.DisplayPos.y + data.DisplaySize.y};
  if (!kept_ || f.valid != data.Valid || f.pos.x != data.DisplayPos.x || f.pos.y != data.DisplayPos.y ||
      f.size.x != data.DisplaySize.x || f.size.y != data.DisplaySize.y || f.scale.x != data.FramebufferScale.x ||
      f.scale.y != data.FramebufferScale.y || f.lists.size() != count) {
    f.valid = data.Valid;
    f.pos = data.DisplayPos;
    f.size = data.DisplaySize;
    f.scale = data.FramebufferScale;
    f.lists.resize(count);
    for (std::size_t i = 0; i < count; ++i) keep_list(f.lists[i], *data.CmdLists[i]);
    kept_ = true;
    return whole;
  }
  std::optional<DrawnArea> changed;
  for (std::size_t i = 0; i < count; ++i) {
    const ImDrawList& in = *data.CmdLists[i];
    // Most lists of a frame are the last frame's byte for byte (the
    // pointer's readout is a window of its own): one pass over the toolkit's
    // buffers against the kept copy, which stays as it is, with no copy of
    // the map's big list every frame nor a look at every triangle.
    if (same_list(f.lists[i], in)) continue;
    keep_list(scratch_, in);
    compare_lists(f.lists[i], scratch_, changed);
    // The new list is kept; the old one's buffers take the next one that differs.
    std::swap(f.lists[i], scratch_);
  }
  return changed;
}

void DrawnFrame::compare_lists(const List& was, const List& is, std::optional<DrawnArea>& changed) {
  // The vertex of a command's k-th index; none past its buffers.
  const auto vertex = [](const List& l, const Command& c, std::size_t k) -> const ImDrawVert* {
    const std::size_t at = c.idx_offset + k;
    if (at >= l.indices.size()) return nullptr;
    const std::size_t v = c.vtx_offset + l.indices[at];
    return v < l.vertices.size() ? &l.vertices[v] : nullptr;
  };
  // Where triangles [first, last) of a command paint: their box (with a
  // pixel of anti-aliasing around), within the command's clip; a callback
  // paints its whole clip.
  const auto triangles_area = [&](const List& l, const Command& c, std::size_t first, std::size_t last) {
    const DrawnArea clip{c.clip.x, c.clip.y, c.clip.z, c.clip.w};
    if (c.callback) return clip;
    float x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    for (std::size_t k = first * 3; k < last * 3; ++k) {
      const ImDrawVert* v = vertex(l, c, k);
      if (!v) return clip;
      x0 = std::min(x0, v->pos.x);
      y0 = std::min(y0, v->pos.y);
      x1 = std::max(x1, v->pos.x);
      y1 = std::max(y1, v->pos.y);
    }
    return DrawnArea{std::max(clip.min_x, x0 - 1), std::max(clip.min_y, y0 - 1), std::min(clip.max_x, x1 + 1),
                     std::min(clip.max_y, y1 + 1)};
  };
  const auto same_triangle = [&](const List& la, const Command& a, std::size_t ta, const List& lb,
                                 const Command& b, std::size_t tb) {
    for (std::size_t i = 0; i < 3; ++i) {
      const ImDrawVert* va = vertex(la, a, ta * 3 + i);
      const ImDrawVert* vb = vertex(lb, b, tb * 3 + i);
      if (!va || !vb || !same_vertex(*va, *vb)) return false;
    }
    return true;
  };
  // Commands are compared by their place in their list, and within two
  // commands of the same clip and texture the triangles that differ lie
  // between the longest run the same from the start and the longest run
  // the same from the end: a pixel outside every differing triangle sees
  // the same triangles in the same order.
  const std::size_t n = std::max(was.commands.size(), is.commands.size());
  for (std::size_t k = 0; k < n; ++k) {
    const Command* ca = k < was.commands.size() ? &was.commands[k] : nullptr;
    const Command* cb = k < is.commands.size() ? &is.commands[k] : nullptr;
    if (ca && cb && std::memcmp(&ca->clip, &cb->clip, sizeof ca->clip) == 0 && ca->texture == cb->texture &&
        ca->callback == cb->callback) {
      if (ca->callback) continue;  // its data is new every frame; the shell knows when it paints anew
      const std::size_t na = ca->elements / 3, nb = cb->elements / 3;
      std::size_t head = 0, tail = 0;
      while (head < std::min(na, nb) && same_triangle(was, *ca, head, is, *cb, head)) ++head;
      while (tail < std::min(na, nb) - head && same_triangle(was, *ca, na - 1 - tail, is, *cb, nb - 1 - tail))
        ++tail;
      if (head == na && na == nb) continue;
      if (head + tail < na) grow(changed, triangles_area(was, *ca, head, na - tail));
      if (head + tail < nb) grow(changed, triangles_area(is, *cb, head, nb - tail));
      continue;
    }
    if (ca) grow(changed, triangles_area(was, *ca, 0, ca->elements / 3));
    if (cb) grow(changed, triangles_area(is, *cb, 0, cb->elements / 3));
  }
}

void DrawnFrame::forget() {
  kept_ = false;
}

std::optional<DrawnArea> drawn_area_in_display(const DrawnArea& area, const ImDrawData& data) {
  const float sx = data.FramebufferScale.x > 0 ? data.FramebufferScale.x : 1;
  const float sy = data.FramebufferScale.y > 0 ? data.FramebufferScale.y : 1;
  const float ox = data.DisplayPos.x, oy = data.DisplayPos.y;
  DrawnArea a{std::floor((area.min_x - ox) * sx) / sx + ox, std::floor((area.min_y - oy) * sy) / sy + oy,
              std::ceil((area.max_x - ox) * sx) / sx + ox, std::ceil((area.max_y - oy) * sy) / sy + oy};
  a.min_x = std::max(a.min_x, ox);
  a.min_y = std::max(a.min_y, oy);
  a.max_x = std::min(a.max_x, ox + data.DisplaySize.x);
  a.max_y = std::min(a.max_y, oy + data.DisplaySize.y);
  if (!(a.max_x > a.min_x && a.max_y > a.min_y)) return std::nullopt;
  return a;
}

void clip_draw_data(ImDrawData& data, const DrawnArea& area) {
  for (int i = 0; i < data.CmdListsCount; ++i) {
    ImDrawList& list = *data.CmdLists[i];
    for (ImDrawCmd& c : list.CmdBuffer) {
      c.ClipRect.x = std::max(c.ClipRect.x, area.min_x);
      c.ClipRect.y = std::max(c.ClipRect.y, area.min_y);
      c.ClipRect.z = std::min(c.ClipRect.z, area.max_x);
      c.ClipRect.w = std::min(c.ClipRect.w, area.max_y);
      if (c.UserCallback || c.ElemCount == 0) continue;
      if (!(c.ClipRect.z > c.ClipRect.x && c.ClipRect.w > c.ClipRect.y)) {
        c.ElemCount = 0;
        continue;
      }
      // Triangles wholly outside the clip paint nothing: they are left out,
      // so a software rasteriser neither shades their vertices nor sets them
      // up (the map's list holds every shape over the map). A pixel of
      // slack keeps any whose edge touches the clip.
      const ImVec4 clip{c.ClipRect.x - 1, c.ClipRect.y - 1, c.ClipRect.z + 1, c.ClipRect.w + 1};
      const std::size_t first = c.IdxOffset, end = std::min<std::size_t>(first + c.ElemCount, std::size_t(list.IdxBuffer.Size));
      std::size_t kept = first;
      for (std::size_t k = first; k + 3 <= end; k += 3) {
        float x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
        bool known = true;
        for (std::size_t j = 0; j < 3; ++j) {
          const std::size_t v = c.VtxOffset + list.IdxBuffer[int(k + j)];
          if (v >= std::size_t(list.VtxBuffer.Size)) {
            known = false;
            break;
          }
          const ImVec2 p = list.VtxBuffer[int(v)].pos;
          x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
        }
        if (known && (x1 < clip.x || x0 > clip.z || y1 < clip.y || y0 > clip.w)) continue;
        for (std::size_t j = 0; j < 3; ++j) list.IdxBuffer[int(kept + j)] = list.IdxBuffer[int(k + j)];
        kept += 3;
      }
      c.ElemCount = static_cast<unsigned int>(kept - first);
    }
  }
}

}  // namespace gustline
