#pragma once

// Small queries of the running game that the presentation code asks on its own thread.

#include <cstdint>

#include "resources/resource_id.h"

namespace loam {

struct LoadedGame;

namespace shared_ops {

struct SessionIdEntry {
  bool found = false;
  std::int64_t total_ticks = 0;  // meaningful only when found

  friend bool operator==(const SessionIdEntry&, const SessionIdEntry&) = default;
};

// Whether the game keeps the world clock `clock`, and its total tick count; a clock it does not know
// is simply not found.
SessionIdEntry lookup_session_id_entry(const LoadedGame& game, ResourceIdView clock);

}  // namespace shared_ops
}  // namespace loam
