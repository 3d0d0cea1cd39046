#pragma once
// The cloud sign-in and settings sync: include this one header.

#include "app/sync/cloud.hpp"          // IWYU pragma: export
#include "app/sync/session.hpp"        // IWYU pragma: export
#include "app/sync/settings_sync.hpp"  // IWYU pragma: export
#include "app/sync/sign_in.hpp"        // IWYU pragma: export
#include "app/sync/siphash.hpp"        // IWYU pragma: export
