/*
 * Turns fields of a saved player compound into typed values, and builds the compound for a player
 * without a save. The tag converters carry the rest: to_f32 narrows what to_f64 gives, and the
 * 16-bit and integer flag readers go through to_i32_floor. A missing or non-numeric scalar becomes
 * a default or none, whereas a non-finite float or a malformed position, rotation or dimension can
 * fail the read. The functions keep no state and may be called in any order.
 */
#include "session/residency/player_data.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/saturating.h"
#include "session/residency/attributes.h"
#include "session/residency/nbt_read.h"

namespace loam::player_data {

namespace {

// Saturation, air and food level repeat the member defaults of HealthAndFood, so change both
// together. The two speeds are also what new_player_compound writes.
constexpr float kDefaultSaturation = 5.0f;
constexpr std::int32_t kDefaultAir = 300;
constexpr std::int32_t kDefaultFoodLevel = 20;
constexpr float kDefaultFlySpeed = 0.05f;
constexpr float kDefaultWalkSpeed = 0.1f;

// Keeps integer tags apart from floating ones, so to_i32_floor gets a 64-bit value exactly; a
// double is exact only up to 2^53.
std::optional<std::int64_t> integer(const NbtTag& tag) {
  if (const auto* b = tag.get_if<std::int8_t>()) return *b;
  if (const auto* s = tag.get_if<std::int16_t>()) return *s;
  if (const auto* i = tag.get_if<std::int32_t>()) return *i;
  if (const auto* l = tag.get_if<std::int64_t>()) return *l;
  return std::nullopt;
}

// Round to nearest as an IEEE narrowing does, without the undefined cast of an out-of-range double.
float narrow(double value) {
  constexpr double kMax = std::numeric_limits<float>::max();
  // NaN must be let through by name, since its comparison with kMax is false. Infinity fails the
  // test as well and comes back as infinity from the lines below.
  if (std::isnan(value) || std::fabs(value) <= kMax) return static_cast<float>(value);
  // Halfway between the largest float and the next power of two rounds to infinity.
  constexpr double kOverflow = 0x1.ffffffp127;
  // A double slightly too large, such as 0x1.fffffe8p127, rounds down to the largest float, while
  // 1e39 becomes infinity.
  const float magnitude =
      std::fabs(value) >= kOverflow ? std::numeric_limits<float>::infinity() : std::numeric_limits<float>::max();
  return value < 0 ? -magnitude : magnitude;
}

// Gives null both for a missing abilities compound and for a missing key inside it, so callers
// have a single case to default.
const NbtTag* abilities_get(const NbtTag& player, std::string_view key) {
  const NbtTag* abilities = player.compound_get("abilities");
  return abilities ? abilities->compound_get(key) : nullptr;
}

// The finite test runs after narrowing, so a saved double of 1e39, finite on disk but infinite as
// a float, is refused too. A missing or non-numeric tag takes the fallback instead of failing.
Result<float> finite_f32(const NbtTag& player, std::string_view key, float fallback, std::string_view message) {
  const float value = to_f32(player.compound_get(key)).value_or(fallback);
  if (!std::isfinite(value)) return fail(std::string(message));
  return value;
}

// Follows the rules of finite_f32, with the key looked up inside the abilities compound.
Result<float> ability_speed(const NbtTag& player, std::string_view key, float fallback, std::string_view message) {
  const float value = to_f32(abilities_get(player, key)).value_or(fallback);
  if (!std::isfinite(value)) return fail(std::string(message));
  return value;
}

}  // namespace

std::optional<double> to_f64(const NbtTag* tag) {
  if (!tag) return std::nullopt;
  if (const auto value = integer(*tag)) return static_cast<double>(*value);
  if (const auto* f = tag->get_if<float>()) return static_cast<double>(*f);
  if (const auto* d = tag->get_if<double>()) return *d;
  return std::nullopt;
}

std::optional<float> to_f32(const NbtTag* tag) {
  if (const auto value = to_f64(tag)) return narrow(*value);
  return std::nullopt;
}

// Integers keep their low 32 bits, so a Long of 4294967297 gives 1. Floating values are floored
// and saturate instead: -1.5 gives -2 and 1e12 gives 2147483647.
std::optional<std::int32_t> to_i32_floor(const NbtTag* tag) {
  if (!tag) return std::nullopt;
  if (const auto value = integer(*tag)) return static_cast<std::int32_t>(*value);
  if (const auto value = to_f64(tag)) return saturating_floor<std::int32_t>(*value);
  return std::nullopt;
}

// The null test lets callers pass the result of compound_get directly; the conversion itself is
// left to the tag.
std::optional<std::int32_t> to_i32_trunc(const NbtTag* tag) {
  if (!tag) return std::nullopt;
  return tag->as_i32();
}

// Wraps at 16 bits after the 32-bit step, so 40000 gives -25536.
std::optional<std::int16_t> to_i16(const NbtTag* tag) {
  if (const auto value = to_i32_floor(tag)) return static_cast<std::int16_t>(*value);
  return std::nullopt;
}

// A value of 256 reads as false and -1 as true, because the upper bits are masked away. A float of
// 0.5 floors to 0 and reads as false.
std::optional<bool> byte_flag(const NbtTag* tag) {
  if (const auto value = to_i32_floor(tag)) return (*value & 0xFF) != 0;
  return std::nullopt;
}

// Looks at all 32 bits, so 256 is set here although byte_flag reads it as unset.
std::optional<bool> i32_flag(const NbtTag* tag) {
  if (const auto value = to_i32_floor(tag)) return *value != 0;
  return std::nullopt;
}

std::optional<bool> f64_flag(const NbtTag* tag) {
  if (const auto value = to_f64(tag)) return *value != 0.0;
  return std::nullopt;
}

Result<std::optional<std::array<double, 3>>> read_position(const NbtTag& player) {
  const NbtTag* pos = player.compound_get("Pos");
  if (!pos) return std::nullopt;
  auto values = nbt_read::vec3(*pos);
  if (!values) return fail("saved player Pos must contain three numbers");
  // NaN has to be refused before the clamps, which would return it unchanged because its
  // comparisons are false. An infinity passes this test and ends up on the limit.
  if (std::ranges::any_of(*values, [](double v) { return std::isnan(v); })) {
    return fail("saved player position is not finite");
  }
  // The names are references into the array, so the clamps change the value that is returned.
  auto& [x, y, z] = *values;
  x = std::clamp(x, -kPlayerHorizontalLimit, kPlayerHorizontalLimit);
  y = std::clamp(y, -kPlayerVerticalLimit, kPlayerVerticalLimit);
  z = std::clamp(z, -kPlayerHorizontalLimit, kPlayerHorizontalLimit);
  return values;
}

// Unusable motion data does not fail the read; it leaves the vector at zero. Only a non-finite
// fall distance is an error.
Result<PlayerMotion> read_motion(const NbtTag& player) {
  PlayerMotion out;
  if (const NbtTag* motion = player.compound_get("Motion")) {
    if (const auto values = nbt_read::vec3(*motion)) {
      for (std::size_t i = 0; i < 3; ++i) {
        const double v = (*values)[i];
        // Each component is judged alone and zeroed, not clamped: (12, -3, 0.5) becomes (0, -3,
        // 0.5), while exactly 10 or -10 is kept.
        out.motion[i] = std::isfinite(v) && std::fabs(v) <= kMaxSavedMotion ? v : 0.0;
      }
    }
  }
  out.fall_distance = to_f64(player.compound_get("fall_distance")).value_or(0.0);
  if (!std::isfinite(out.fall_distance)) return fail("saved fall distance is not finite");
  out.on_ground = byte_flag(player.compound_get("OnGround")).value_or(false);
  return out;
}

Result<HealthAndFood> read_health_and_food(const NbtTag& player, std::uint8_t hardcore) {
  constexpr std::string_view kNotFinite = "saved health or food value is not finite";
  HealthAndFood out;
  // Must come first, because the maximum is both the default for a missing Health and the upper
  // bound of its clamp: a saved health of 50 with a maximum of 20 gives 20.
  out.max_health = static_cast<float>(LOAM_TRY(read_max_health(player)));
  out.health = std::clamp(LOAM_TRY(finite_f32(player, "Health", out.max_health, kNotFinite)), 0.0f, out.max_health);
  out.absorption = std::max(0.0f, LOAM_TRY(finite_f32(player, "AbsorptionAmount", 0.0f, kNotFinite)));
  // Saturation and exhaustion need only be finite; neither they nor the integer counters below are
  // held to a range.
  out.saturation = LOAM_TRY(finite_f32(player, "foodSaturationLevel", kDefaultSaturation, kNotFinite));
  out.exhaustion = LOAM_TRY(finite_f32(player, "foodExhaustionLevel", 0.0f, kNotFinite));
  out.air = to_i32_floor(player.compound_get("Air")).value_or(kDefaultAir);
  out.food_level = to_i32_floor(player.compound_get("foodLevel")).value_or(kDefaultFoodLevel);
  out.food_tick_timer = to_i32_floor(player.compound_get("foodTickTimer")).value_or(0);
  out.hardcore = hardcore;
  return out;
}

// Each field falls back on its own, so one missing key does not reset the other two.
PlayerExperience read_experience(const NbtTag& player) {
  return PlayerExperience{to_f32(player.compound_get("XpP")).value_or(0.0f),
                          to_i32_floor(player.compound_get("XpLevel")).value_or(0),
                          to_i32_floor(player.compound_get("XpTotal")).value_or(0)};
}

std::optional<GameMode> read_game_type(const NbtTag& player) {
  const auto mode = to_i32_trunc(player.compound_get("playerGameType"));
  if (!mode) return std::nullopt;
  return game_mode::from_saved(*mode);
}

Result<float> read_flight_speed(const NbtTag& player) {
  return ability_speed(player, "flySpeed", kDefaultFlySpeed, "saved flight speed is not finite");
}

Result<float> read_walk_speed(const NbtTag& player) {
  return ability_speed(player, "walkSpeed", kDefaultWalkSpeed, "saved walking speed is not finite");
}

// Tests the number as a double, so 0.5 counts as flying, whereas read_no_gravity floors it first
// and gives false.
bool read_flying(const NbtTag& player) { return f64_flag(abilities_get(player, "flying")).value_or(false); }

bool read_no_gravity(const NbtTag& player) { return byte_flag(player.compound_get("NoGravity")).value_or(false); }

Result<std::pair<float, float>> read_rotation(const NbtTag& player) {
  const NbtTag* rotation = player.compound_get("Rotation");
  if (!rotation) return std::pair{0.0f, 0.0f};
  const NbtList* list = rotation->list();
  if (!list) return fail("player Rotation must be a list");
  // Stricter than the numeric converters: an element must be a Float tag, so a list of ints or
  // doubles fails instead of being converted.
  const auto finite_float = [](const NbtTag& tag) {
    const auto* f = tag.get_if<float>();
    return f && std::isfinite(*f);
  };
  if (list->elements.size() != 2 || !std::ranges::all_of(list->elements, finite_float)) {
    return fail("player Rotation must contain two finite floats");
  }
  // The test above has proved the size and the type of both elements, which these dereferences
  // rely on.
  return std::pair{*list->elements[0].get_if<float>(), *list->elements[1].get_if<float>()};
}

// A present but unusable value fails, so none means only that the key is absent.
Result<std::optional<std::string>> read_dimension(const NbtTag& player) {
  const NbtTag* dimension = player.compound_get("Dimension");
  if (!dimension) return std::nullopt;
  const TarnString* units = dimension->string();
  if (!units) return fail("player Dimension must be a string");
  auto text = tarn::to_utf8(*units);
  if (!text) return fail("player dimension contains invalid UTF-16");
  return text;
}

std::int32_t read_score(const NbtTag& player) { return to_i32_trunc(player.compound_get("Score")).value_or(0); }

Result<NbtRoot> new_player_compound(const SavedUuid& uuid, std::int32_t xp_seed, GameMode mode, bool flying) {
  const bool creative = mode == GameMode::Creative;
  const bool spectator = mode == GameMode::Spectator;
  // A spectator must fly, a creative player may, and in other modes flying is refused: Survival
  // with flying and Spectator without it both fail.
  if (spectator ? !flying : (!creative && flying)) return fail("flight state is inconsistent with the game mode");
  // NBT has no boolean type, so a flag is stored as a Byte of 0 or 1.
  const auto byte = [](bool value) { return NbtTag(static_cast<std::int8_t>(value ? 1 : 0)); };
  const auto entry = [](std::string_view name, NbtTag value) {
    return NbtEntry{tarn::from_str(name), std::move(value)};
  };
  NbtCompound abilities;
  abilities.entries.push_back(entry("invulnerable", byte(creative || spectator)));
  abilities.entries.push_back(entry("flying", byte(flying)));
  abilities.entries.push_back(entry("mayfly", byte(creative || spectator)));
  abilities.entries.push_back(entry("instabuild", byte(creative)));
  abilities.entries.push_back(entry("mayBuild", byte(mode == GameMode::Survival || creative)));
  abilities.entries.push_back(entry("flySpeed", NbtTag(kDefaultFlySpeed)));
  abilities.entries.push_back(entry("walkSpeed", NbtTag(kDefaultWalkSpeed)));
  NbtCompound root;
  root.entries.push_back(entry("DataVersion", NbtTag(kNewPlayerDataVersion)));
  root.entries.push_back(entry("UUID", NbtTag(NbtIntArray(uuid.begin(), uuid.end()))));
  root.entries.push_back(entry("XpSeed", NbtTag(xp_seed)));
  root.entries.push_back(entry("playerGameType", NbtTag(static_cast<std::int32_t>(game_mode::code(mode)))));
  root.entries.push_back(entry("abilities", NbtTag(std::move(abilities))));
  return NbtRoot{TarnString{}, NbtTag(std::move(root))};
}

}  // namespace loam::player_data
