#pragma once
// The rendered-image routes of the local server.

#include "app/serve/server.hpp"

namespace gustline {

void add_image_routes(RouteTable& table);

}  // namespace gustline
