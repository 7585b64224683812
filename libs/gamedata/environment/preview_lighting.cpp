/*
 * Reads a colour from either JSON form by reducing it to one packed number, which unpack_rgb
 * splits into channels.
 */
#include "gamedata/environment/preview_lighting.h"

#include "gamedata/environment/sky_background_values.h"

namespace loam::preview_lighting {

RgbColor unpack_rgb(std::uint32_t packed) {
  const ArgbColor c = sky_background::unpack_argb(packed);
  return {c.r, c.g, c.b};
}

Result<RgbColor> parse_rgb(const nlohmann::json& value) {
  if (value.is_number_unsigned()) {
    const std::uint64_t packed = value.get<std::uint64_t>();
    // Checked in 64 bits before the cast, which would cut 0x1000000FF down to 0xFF and accept it.
    if (packed > kMaxPackedRgb) return fail("RGB color is out of range");
    return unpack_rgb(static_cast<std::uint32_t>(packed));
  }
  if (value.is_string()) {
    const std::string& text = value.get_ref<const std::string&>();
    if (text.size() != 7 || text[0] != '#') return fail("color must be #RRGGBB");
    const std::optional<std::uint32_t> packed = sky_background::parse_hex(std::string_view(text).substr(1));
    if (!packed) return fail("invalid RGB color");
    return unpack_rgb(*packed);
  }
  // Negative and fractional numbers also end here, as neither is stored as unsigned.
  return fail("RGB color must be a string or integer");
}

}  // namespace loam::preview_lighting
