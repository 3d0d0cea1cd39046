#pragma once
// The shapes of one kind in a shape list, in order.

#include <vector>

#include "app/pane/shape_list.hpp"

namespace test_support {

template <class T>
std::vector<T> shapes_of(const gustline::ShapeList& shapes) {
  std::vector<T> out;
  for (const auto& s : shapes) {
    if (const auto* t = std::get_if<T>(&s)) out.push_back(*t);
  }
  return out;
}

}  // namespace test_support
