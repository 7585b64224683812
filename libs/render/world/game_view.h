#pragma once

// The renderer's read-only input of one frame: the game's newest published view and the constants
// of the play session, both held by shared handle. A play window builds one per redraw by copying
// the handles, never their contents, so taking a view costs two reference counts.

#include <cstdint>
#include <vector>

#include "core/shared.h"
#include "render/world/sky_frame_view.h"
#include "session/entities/published_view.h"

namespace loam {

// What stays fixed for a play session: the dimension's sky and height range, and whether weather
// can fall in it.
struct PlaySessionConstants {
  bool has_sky_light = true;
  std::uint8_t sky_light_kind = 1;
  std::uint32_t weather_topology = kWeatherTopologyUnavailable;  // otherwise bit 0: precipitation can fall
  std::int32_t sea_level = 63;
  std::int32_t min_y = 0;
  std::int32_t max_y = 256;  // exclusive
};

struct GameView {
  Shared<PublishedView> published;
  Shared<PlaySessionConstants> constants;
  // The game's per-chunk heightmaps, which the weather columns read; none in the demo window.
  Shared<HeightmapMap> heightmaps;

  const PublishedView& view() const { return *published; }
  // The demo world, or none when the view holds a saved world.
  const DemoWorldView* demo_world() const { return std::get_if<DemoWorldView>(&published->world); }
};

}  // namespace loam
