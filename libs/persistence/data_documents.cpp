/*
 * Loads the world border, game rules and weather documents from their NBT files and checks them.
 * The readers build a path, have data_document::read load and parse the file, and hand the root to
 * their own decode, which checks the data version before it converts the fields under "data". An
 * absent file is no error: border and rules give their defaults, weather gives none. In a file
 * that is there, the first failing check ends the decode, so no half-filled struct gets out.
 */
#include "persistence/data_documents.h"

#include <fmt/format.h>

#include <cmath>

#include "persistence/input_file.h"
#include "persistence/nbt.h"
#include "persistence/nbt_file.h"
#include "persistence/nbt_numbers.h"
#include "persistence/world.h"
#include "platform/fs.h"

namespace loam {
namespace {

std::string shown(const std::filesystem::path& path) { return path.string(); }

}  // namespace

Result<std::optional<NbtRoot>> data_document::read(const std::filesystem::path& file) {
  auto opened = InputFile::open(file);
  if (!opened) {
    // Absent only when nothing is there; a denied or otherwise failing open is reported.
    auto attributes = platform::entry_attributes_no_follow(file);
    // The outer result tells whether the lookup worked, the inner optional whether an entry was
    // found. If the lookup itself fails, nothing proves the file absent, so the open error is
    // returned.
    if (attributes && !attributes->has_value()) return std::nullopt;
    return std::unexpected(std::move(opened).error().context(fmt::format("cannot open {}", shown(file))));
  }
  auto bytes = nbt_file::read_capped(std::move(*opened));
  if (!bytes) return std::unexpected(std::move(bytes).error().context(fmt::format("cannot read {}", shown(file))));
  // 0x1F 0x8B is the gzip signature; anything else is parsed as plain NBT. The size test comes
  // first so that a file of zero or one byte is not indexed past its end.
  const bool gzip = bytes->size() >= 2 && (*bytes)[0] == 0x1F && (*bytes)[1] == 0x8B;
  auto root = gzip ? nbt_file::read_gzip_bytes(*bytes) : nbt::read_root(*bytes);
  if (!root) return std::unexpected(std::move(root).error().context(fmt::format("invalid {}", shown(file))));
  return std::move(*root);
}

Result<void> data_document::check_data_version(const NbtRoot& root, const std::filesystem::path& file,
                                               std::string_view document) {
  const NbtTag* version = root.tag.compound() ? root.tag.compound_get("DataVersion") : nullptr;
  // get_if asks for the Int type itself, so a Long or Short holding 5023 is refused with the same
  // message as a missing field or a root that is no compound.
  const auto* version_int = version ? version->get_if<std::int32_t>() : nullptr;
  if (version_int == nullptr) return fail(fmt::format("{} is missing integer DataVersion", shown(file)));
  if (*version_int != kDataVersion)
    return fail(fmt::format("unsupported {} DataVersion {}; expected {}", document, *version_int, kDataVersion));
  return {};
}

Result<double> world_border::required_number(const NbtTag& data, std::string_view key) {
  const NbtTag* tag = data.compound_get(key);
  const auto value = tag ? nbt_numbers::as_f64(*tag) : std::nullopt;
  if (!value) return fail(fmt::format("world border {} must be a number", key));
  // The range test in decode depends on this: a NaN compares false with every limit, so it would
  // pass as a valid center.
  if (!std::isfinite(*value)) return fail(fmt::format("world border {} must be finite", key));
  return *value;
}

Result<std::int32_t> world_border::required_int(const NbtTag& data, std::string_view key) {
  const NbtTag* tag = data.compound_get(key);
  const auto value = tag ? tag->as_i32() : std::nullopt;
  if (!value) return fail(fmt::format("world border {} must be an integer", key));
  return *value;
}

std::filesystem::path world_border::document_path(const WorldHandle& world) {
  // For namespace "voxelmoor" and path "a/b" this gives
  // dimensions/voxelmoor/a/b/data/voxelmoor/world_border.dat below the world folder, so a
  // dimension has a border of its own.
  return world.path / "dimensions" / world.dimension.namespace_ / world.dimension.path /
         data_document::kWorldBorderPath;
}

Result<WorldBorder> world_border::read_document(const WorldHandle& world) { return read_file(document_path(world)); }

Result<WorldBorder> world_border::read_file(const std::filesystem::path& file) {
  const std::optional<NbtRoot> root = LOAM_TRY(data_document::read(file));
  // The defaults stand in only for an absent file; once one exists, decode requires each field,
  // and a single missing one is an error.
  if (!root) return WorldBorder{};
  return decode(*root, file);
}

Result<WorldBorder> world_border::decode(const NbtRoot& root, const std::filesystem::path& file) {
  LOAM_TRY(data_document::check_data_version(root, file, "world border"));
  const NbtTag* data = root.tag.compound_get("data");
  if (data == nullptr) return fail("world border is missing data");
  if (data->compound() == nullptr) return fail("world border data must be a compound");

  WorldBorder border;
  border.center_x = LOAM_TRY(required_number(*data, "center_x"));
  border.center_z = LOAM_TRY(required_number(*data, "center_z"));
  // The limit is inclusive on both sides: 29999984 and -29999984 pass, 29999985 fails.
  if (std::fabs(border.center_x) > kMaxCenter || std::fabs(border.center_z) > kMaxCenter)
    return fail("world border center is out of range");
  border.damage_per_block = LOAM_TRY(required_number(*data, "damage_per_block"));
  border.safe_zone = LOAM_TRY(required_number(*data, "safe_zone"));
  border.warning_blocks = LOAM_TRY(required_int(*data, "warning_blocks"));
  border.warning_time = LOAM_TRY(required_int(*data, "warning_time"));
  border.size = LOAM_TRY(required_number(*data, "size"));
  const NbtTag* lerp_time = data->compound_get("lerp_time");
  const auto lerp_ticks = lerp_time ? nbt_numbers::as_i64(*lerp_time) : std::nullopt;
  if (!lerp_ticks) return fail("world border lerp_time must be a number");
  border.lerp_time = *lerp_ticks;
  border.lerp_target = LOAM_TRY(required_number(*data, "lerp_target"));
  return border;
}

namespace game_rules {
namespace {

// The namespaced key wins whenever it is there, whatever the plain key holds.
const NbtTag* rule_value(const NbtTag& data, std::string_view rule) {
  // A namespaced value of the wrong type is therefore an error in the callers, even when a valid
  // plain key stands beside it. Null means neither key is there, which the callers answer with
  // their fallback.
  if (const NbtTag* namespaced = data.compound_get(fmt::format("voxelmoor:{}", rule))) return namespaced;
  return data.compound_get(rule);
}

Result<std::int32_t> read_count(const NbtTag& data, std::string_view rule, std::int32_t fallback) {
  const NbtTag* tag = rule_value(data, rule);
  if (tag == nullptr) return fallback;
  const auto value = tag->as_i32();
  if (!value) return fail(fmt::format("{} must be a number", rule));
  // Zero passes, so a random_tick_speed of 0 is kept and not replaced by the default 3.
  if (*value < 0) return fail(fmt::format("{} must not be negative", rule));
  return *value;
}

}  // namespace

Result<bool> read_flag(const NbtTag& data, std::string_view rule, bool fallback) {
  const NbtTag* tag = rule_value(data, rule);
  if (tag == nullptr) return fallback;
  const auto value = nbt_numbers::as_flag(*tag);
  if (!value) return fail(fmt::format("game rule {} must be a boolean", rule));
  return *value;
}

Result<GameRules> read_document(const WorldHandle& world) { return read_file(world.path); }

Result<GameRules> read_file(const std::filesystem::path& world_folder) {
  const std::filesystem::path file = world_folder / data_document::kGameRulesPath;
  const std::optional<NbtRoot> root = LOAM_TRY(data_document::read(file));
  if (!root) return GameRules{};
  return decode(*root, file);
}

Result<GameRules> decode(const NbtRoot& root, const std::filesystem::path& file) {
  LOAM_TRY(data_document::check_data_version(root, file, "game rules"));
  const NbtTag* data = root.tag.compound_get("data");
  if (data == nullptr) return fail("game_rules.dat is missing data");
  if (data->compound() == nullptr) return fail("game_rules.dat data must be a compound");

  // Starts from the defaults, and each read gets the field's present value as its fallback. A
  // document holding only random_tick_speed 0 gives 0 there and leaves respawn_radius at 10 and
  // fall_damage at true.
  GameRules rules;
  rules.respawn_radius = LOAM_TRY(read_count(*data, "respawn_radius", rules.respawn_radius));
  rules.random_tick_speed = LOAM_TRY(read_count(*data, "random_tick_speed", rules.random_tick_speed));
  // Pairs a rule's key with the member it fills. A flag added to GameRules needs a row in the
  // table below, or it keeps its default whatever the document says.
  struct Flag {
    std::string_view name;
    bool GameRules::*field;
  };
  static constexpr Flag kFlags[] = {
      {"spawn_mobs", &GameRules::spawn_mobs},
      {"advance_time", &GameRules::advance_time},
      {"advance_weather", &GameRules::advance_weather},
      {"water_source_conversion", &GameRules::water_source_conversion},
      {"lava_source_conversion", &GameRules::lava_source_conversion},
      {"block_drops", &GameRules::block_drops},
      {"entity_drops", &GameRules::entity_drops},
      {"natural_health_regeneration", &GameRules::natural_health_regeneration},
      {"fall_damage", &GameRules::fall_damage},
      {"keep_inventory", &GameRules::keep_inventory},
      {"immediate_respawn", &GameRules::immediate_respawn},
      {"show_death_messages", &GameRules::show_death_messages},
  };
  for (const Flag& flag : kFlags) rules.*flag.field = LOAM_TRY(read_flag(*data, flag.name, rules.*flag.field));
  return rules;
}

}  // namespace game_rules

Result<std::optional<NbtRoot>> weather::read_document(const WorldHandle& world) { return read_file(world.path); }

Result<std::optional<NbtRoot>> weather::read_file(const std::filesystem::path& world_folder) {
  std::optional<NbtRoot> root = LOAM_TRY(data_document::read(world_folder / data_document::kWeatherPath));
  // Decoding serves as a check here: the WeatherState is dropped and the untouched root returned,
  // so a caller that wants the fields calls decode itself.
  if (root) LOAM_TRY(decode(*root));
  return root;
}

Result<WeatherState> weather::decode(const NbtRoot& root) {
  const NbtCompound* fields = root.tag.compound();
  if (fields == nullptr) return fail("weather root must be a compound");
  // Stricter than the version check the other documents share, which takes the last of several
  // entries: here a repeated key is refused. The count of one also lets the lookups below
  // dereference value without a null test.
  for (std::string_view key : {"DataVersion", "data"})
    if (nbt_numbers::count_entries(*fields, key).count != 1)
      return fail(fmt::format("weather document must contain exactly one {}", key));
  const auto* version = nbt_numbers::count_entries(*fields, "DataVersion").value->get_if<std::int32_t>();
  if (version == nullptr) return fail("weather document is missing integer DataVersion");
  if (*version != data_document::kDataVersion)
    return fail(fmt::format("unsupported weather DataVersion {}; expected {}", *version, data_document::kDataVersion));
  const NbtCompound* data = nbt_numbers::count_entries(*fields, "data").value->compound();
  if (data == nullptr) return fail("weather data must be a compound");

  static constexpr std::string_view kTimes[] = {"clear_weather_time", "rain_time", "thunder_time"};
  static constexpr std::string_view kFlags[] = {"raining", "thundering"};
  // Spans let one loop walk two arrays of different length. All five keys are counted before any
  // value is converted, so a repeated rain_time is reported ahead of a clear_weather_time of the
  // wrong type.
  for (std::span<const std::string_view> keys :
       {std::span<const std::string_view>(kTimes), std::span<const std::string_view>(kFlags)})
    for (std::string_view key : keys)
      if (nbt_numbers::count_entries(*data, key).count != 1)
        return fail(fmt::format("weather data must contain exactly one {}", key));

  std::int32_t times[3];
  for (std::size_t i = 0; i < 3; ++i) {
    const auto value = nbt_numbers::count_entries(*data, kTimes[i]).value->as_i32();
    if (!value) return fail(fmt::format("weather {} must be a number", kTimes[i]));
    times[i] = *value;
  }
  bool flags[2];
  for (std::size_t i = 0; i < 2; ++i) {
    const auto value = nbt_numbers::as_flag(*nbt_numbers::count_entries(*data, kFlags[i]).value);
    if (!value) return fail(fmt::format("weather {} must be a boolean", kFlags[i]));
    flags[i] = *value;
  }
  // Filled by position: the order of kTimes and kFlags must match the order of the members in
  // WeatherState, or values would be swapped without a compile error.
  return WeatherState{times[0], times[1], times[2], flags[0], flags[1]};
}

}  // namespace loam
