/*
 * Turns a parsed level record into typed settings. The tolerant readers fetch Data through
 * find_data and pick fields from it, while read_level_data and decode_data_packs count entries by
 * name themselves, so that a repeated one is refused. RespawnPoint::read decodes both the world
 * spawn and the respawn entry of a player document, such as the one read_player returns. The
 * readers keep no state between calls, so their order is free, and only read_player opens a file.
 */
#include "persistence/level_dat.h"

#include <fmt/format.h>

#include <cmath>

#include "persistence/input_file.h"
#include "persistence/nbt_file.h"
#include "persistence/nbt_numbers.h"
#include "persistence/world.h"

namespace loam {

// Every part is required: a dimension name, a three-number position, a yaw and a pitch. The first
// one that fails decides the error, and no partly filled point is returned.
Result<RespawnPoint> RespawnPoint::read(const NbtTag& value) {
  if (value.compound() == nullptr) return fail("respawn data must be a compound");
  const NbtTag* dimension = value.compound_get("dimension");
  const TarnString* dimension_units = dimension ? dimension->string() : nullptr;
  if (dimension_units == nullptr) return fail("respawn dimension must be a string");
  auto dimension_text = tarn::to_utf8(*dimension_units);
  if (!dimension_text)
    return std::unexpected(
        Error::msg("string holds an unpaired UTF-16 surrogate").context("invalid respawn dimension"));

  const NbtTag* pos = value.compound_get("pos");
  std::vector<std::int32_t> coordinates;
  if (pos == nullptr) return fail("respawn position must be an integer sequence");
  // Four encodings of the position are accepted and brought to one vector, so the length test
  // below covers them all.
  if (const auto* ints = pos->get_if<NbtIntArray>()) {
    coordinates.assign(ints->begin(), ints->end());
  } else if (const auto* bytes = pos->get_if<NbtByteArray>()) {
    // The bytes are signed, so a stored 0xFF widens to -1 and not to 255.
    coordinates.assign(bytes->begin(), bytes->end());
  } else if (const auto* longs = pos->get_if<NbtLongArray>()) {
    // Only the low 32 bits of each long are kept, without a range error: 4294967301 becomes 5, and
    // -1 stays -1.
    for (std::int64_t v : *longs) coordinates.push_back(static_cast<std::int32_t>(static_cast<std::uint32_t>(v)));
  } else if (const NbtList* list = pos->list()) {
    coordinates = LOAM_TRY(NbtTag::i32_list(list->elements, "respawn position must contain numbers"));
  } else {
    return fail("respawn position must be an integer sequence");
  }
  if (coordinates.size() != 3) return fail("respawn position must contain three numbers");

  DimensionId dimension_id = LOAM_TRY(DimensionId::parse(*dimension_text));
  RespawnPoint point{std::move(dimension_id), coordinates[0], coordinates[1], coordinates[2]};
  const auto angle = [&](std::string_view key, float limit) -> Result<float> {
    const NbtTag* tag = value.compound_get(key);
    const auto number = tag ? nbt_numbers::as_f32(*tag) : std::nullopt;
    if (!number) return fail(fmt::format("respawn {} must be a number", key));
    // The finite test is needed for NaN, whose comparison with the limit is false and would let it
    // through. The limits themselves pass: a yaw of 180 or -180 is accepted, 180.5 is not.
    if (!std::isfinite(*number) || std::fabs(*number) > limit)
      return fail(fmt::format("respawn {} is out of range", key));
    return *number;
  };
  point.yaw = LOAM_TRY(angle("yaw", kMaxYaw));
  point.pitch = LOAM_TRY(angle("pitch", kMaxPitch));
  return point;
}

}  // namespace loam

namespace loam::level_dat {
namespace {

using nbt_numbers::count_entries;

// The `Data` value of the level root. A `Data` that is no compound reads as one without fields.
Result<const NbtTag*> find_data(const NbtRoot& level) {
  const NbtCompound* root = level.tag.compound();
  if (root == nullptr || root->entries.empty()) return fail("level.dat is missing Data");
  const NbtTag* data = level.tag.compound_get("Data");
  if (data == nullptr) return fail("level.dat is missing Data");
  return data;
}

// Gives a null pointer when the world records no player, and an error when the id is malformed.
// The pointer leads into the tree of the level, so it is good only while that tree lives
// unchanged.
Result<const NbtIntArray*> uuid_ints(const NbtRoot& level) {
  const NbtTag* data = LOAM_TRY(find_data(level));
  const NbtTag* uuid = data->compound_get("singleplayer_uuid");
  if (uuid == nullptr) return nullptr;
  const auto* ints = uuid->get_if<NbtIntArray>();
  // Both public id readers rely on exactly four integers: one indexes 0 to 3, the other cuts 32
  // hexadecimal digits at fixed places.
  if (ints == nullptr || ints->size() != 4) return fail("singleplayer_uuid must contain four integers");
  return ints;
}

std::int32_t game_type_of(const NbtTag& data) {
  const NbtTag* game_type = data.compound_get("GameType");
  return game_type ? game_type->as_i32().value_or(0) : 0;
}

// The index of the name in the table is cast to the enum, so normal at index 2 gives
// Difficulty::Normal, and the table must keep the enum's order. An unknown name or a tag that is
// no string gives no value.
std::optional<Difficulty> difficulty_of(const NbtTag& tag) {
  const TarnString* name = tag.string();
  if (name == nullptr) return std::nullopt;
  constexpr std::array<std::string_view, 4> kNames = {"peaceful", "easy", "normal", "hard"};
  for (std::size_t i = 0; i < kNames.size(); ++i)
    if (tarn::eq_str(*name, kNames[i])) return static_cast<Difficulty>(i);
  return std::nullopt;
}

Result<std::vector<std::string>> read_string_list(const NbtTag& tag, std::string_view path) {
  const NbtList* list = tag.list();
  // An empty list may carry the end type in place of the string type, but an empty list declared
  // as integers is still refused.
  const bool accepted = list != nullptr && (list->element_type == TagId::String ||
                                            (list->element_type == TagId::End && list->elements.empty()));
  if (!accepted) return fail(fmt::format("{} must be a list of strings", path));
  std::vector<std::string> out;
  out.reserve(list->elements.size());
  for (const NbtTag& element : list->elements) {
    const TarnString* units = element.string();
    if (units == nullptr) return fail(fmt::format("{} must contain strings", path));
    auto text = tarn::to_utf8(*units);
    if (!text)
      return std::unexpected(Error::msg("string holds an unpaired UTF-16 surrogate")
                                 .context(fmt::format("{} contains invalid UTF-16", path)));
    out.push_back(std::move(*text));
  }
  return out;
}

}  // namespace

// Each integer gives eight hexadecimal digits, padded with zeros, and the 32 digits are cut
// 8-4-4-4-12. The integers 1, 2, 3, -1 give 00000001-0000-0002-0000-0003ffffffff.
Result<std::optional<std::string>> read_singleplayer_uuid(const NbtRoot& level) {
  const NbtIntArray* ints = LOAM_TRY(uuid_ints(level));
  if (ints == nullptr) return std::nullopt;
  std::string hex;
  // Without the cast a negative integer would be printed with a minus sign and shift the cuts
  // after it.
  for (std::int32_t v : *ints) hex += fmt::format("{:08x}", static_cast<std::uint32_t>(v));
  return fmt::format("{}-{}-{}-{}-{}", hex.substr(0, 8), hex.substr(8, 4), hex.substr(12, 4), hex.substr(16, 4),
                     hex.substr(20));
}

Result<std::optional<std::array<std::int32_t, 4>>> read_singleplayer_uuid_ints(const NbtRoot& level) {
  const NbtIntArray* ints = LOAM_TRY(uuid_ints(level));
  if (ints == nullptr) return std::nullopt;
  return std::array<std::int32_t, 4>{(*ints)[0], (*ints)[1], (*ints)[2], (*ints)[3]};
}

// Once an id is recorded, a file that cannot be opened or decoded is an error, not an absent
// player. The file name is the dashed id, so changing that text form changes which file is looked
// for.
Result<std::optional<NbtRoot>> read_player(const NbtRoot& level, const std::filesystem::path& world_folder) {
  const std::optional<std::string> uuid = LOAM_TRY(read_singleplayer_uuid(level));
  if (!uuid) return std::nullopt;
  const std::filesystem::path file = world_folder / "players" / "data" / (*uuid + ".dat");
  auto opened = InputFile::open(file);
  if (!opened)
    return std::unexpected(std::move(opened).error().context(fmt::format("cannot open player data {}", file.string())));
  auto root = nbt_file::read_gzip_file(std::move(*opened));
  if (!root)
    return std::unexpected(std::move(root).error().context(fmt::format("invalid player data {}", file.string())));
  return std::move(*root);
}

Result<std::int32_t> read_game_type(const NbtRoot& level) {
  const NbtTag* data = LOAM_TRY(find_data(level));
  return game_type_of(*data);
}

Result<bool> read_allow_commands(const NbtRoot& level) {
  const NbtTag* data = LOAM_TRY(find_data(level));
  // The game type sets the default, and a readable flag overrides it in either direction. GameType
  // 1 without a flag gives true; an unreadable flag leaves the default in place.
  bool allowed = game_type_of(*data) == 1;
  if (const NbtTag* flag = data->compound_get("allowCommands")) allowed = nbt_numbers::as_flag(*flag).value_or(allowed);
  return allowed;
}

// The group is taken whole or not at all. If hardcore is set but locked is missing, the result is
// the full default, with hardcore false and normal difficulty.
Result<DifficultySettings> read_difficulty_settings(const NbtRoot& level) {
  const NbtTag* data = LOAM_TRY(find_data(level));
  const NbtTag* settings = data->compound_get("difficulty_settings");
  if (settings == nullptr || settings->compound() == nullptr || settings->compound()->entries.empty())
    return DifficultySettings{};
  const NbtTag* difficulty = settings->compound_get("difficulty");
  const NbtTag* hardcore = settings->compound_get("hardcore");
  const NbtTag* locked = settings->compound_get("locked");
  const auto level_number = difficulty ? difficulty_of(*difficulty) : std::nullopt;
  const auto hardcore_flag = hardcore ? nbt_numbers::as_flag(*hardcore) : std::nullopt;
  const auto locked_flag = locked ? nbt_numbers::as_flag(*locked) : std::nullopt;
  if (!level_number || !hardcore_flag || !locked_flag) return DifficultySettings{};
  return DifficultySettings{*hardcore_flag, *locked_flag, *level_number};
}

Result<std::int64_t> read_time(const NbtRoot& level) {
  const NbtTag* data = LOAM_TRY(find_data(level));
  const NbtTag* time = data->compound_get("Time");
  return time ? nbt_numbers::as_i64(*time).value_or(0) : 0;
}

Result<std::int64_t> read_level_data(const NbtRoot& level) {
  const NbtCompound* root = level.tag.compound();
  if (root == nullptr) return fail("level root must be a compound");
  const auto data = count_entries(*root, "Data");
  if (data.count != 1) return fail("level must contain exactly one Data compound");
  const NbtCompound* fields = data.value->compound();
  if (fields == nullptr) return fail("level Data must be a compound");
  const auto version = count_entries(*fields, "DataVersion");
  if (version.count != 1) return fail("level must contain exactly one DataVersion");
  // The tag must be an Int: the same number saved as a Long is refused, with the same message as a
  // different version.
  const auto* version_int = version.value->get_if<std::int32_t>();
  if (version_int == nullptr || *version_int != kDataVersion) return fail("unsupported level DataVersion");
  const auto time = count_entries(*fields, "Time");
  if (time.count > 1) return fail("duplicate level Time");
  // An absent Time is allowed and means 0; only a repeated or non-numeric one is an error.
  if (time.count == 0) return 0;
  auto value = nbt_numbers::as_i64(*time.value);
  if (!value) return fail("level Time must be numeric");
  return *value;
}

DataPackSelection default_data_packs() { return {{"vanilla"}, {}, {"voxelmoor:vanilla"}}; }

Result<DataPackSelection> decode_data_packs(const NbtRoot& level) {
  const NbtCompound* root = level.tag.compound();
  if (root == nullptr) return fail("level.dat root must be a compound");
  const auto data = count_entries(*root, "Data");
  if (data.count != 1) return fail("level.dat must contain exactly one Data compound");
  const NbtCompound* fields = data.value->compound();
  if (fields == nullptr) return fail("level.dat Data must be a compound");
  const auto packs = count_entries(*fields, "DataPacks");
  if (packs.count > 1) return fail("duplicate DataPacks in level.dat");
  const auto features = count_entries(*fields, "enabled_features");
  if (features.count > 1) return fail("duplicate enabled_features in level.dat");

  // Starts from the defaults and replaces only what the record holds. DataPacks without
  // enabled_features keeps the default features, and enabled_features without DataPacks keeps
  // vanilla as the enabled pack.
  DataPackSelection selection = default_data_packs();
  if (packs.value != nullptr) {
    const NbtCompound* packs_compound = packs.value->compound();
    if (packs_compound == nullptr) return fail("DataPacks must be a compound");
    // Once DataPacks exists both lists must be in it, so a saved list is not paired with a default
    // one.
    const auto enabled = count_entries(*packs_compound, "Enabled");
    if (enabled.count != 1) return fail("DataPacks must contain exactly one Enabled");
    const auto disabled = count_entries(*packs_compound, "Disabled");
    if (disabled.count != 1) return fail("DataPacks must contain exactly one Disabled");
    selection.enabled = LOAM_TRY(read_string_list(*enabled.value, "DataPacks.Enabled"));
    selection.disabled = LOAM_TRY(read_string_list(*disabled.value, "DataPacks.Disabled"));
  }
  if (features.value != nullptr)
    selection.enabled_features = LOAM_TRY(read_string_list(*features.value, "enabled_features"));
  return selection;
}

// Without a spawn entry the point is the overworld at 0, 0, 0 with both angles 0. An entry that is
// there but malformed is an error and does not fall back to that.
Result<RespawnPoint> read_world_spawn(const NbtRoot& level) {
  const NbtTag* data = LOAM_TRY(find_data(level));
  const NbtTag* spawn = data->compound_get("spawn");
  if (spawn == nullptr) return RespawnPoint{DimensionId{"voxelmoor", "overworld"}};
  return with_context(RespawnPoint::read(*spawn), "invalid world spawn");
}

Result<std::optional<std::pair<RespawnPoint, bool>>> read_respawn_forced(const NbtRoot& player) {
  const NbtTag* respawn = player.tag.compound_get("respawn");
  if (respawn == nullptr) return std::nullopt;
  RespawnPoint point = LOAM_TRY(RespawnPoint::read(*respawn));
  bool forced = false;
  // An absent flag means false, but one that cannot be read is an error, unlike allowCommands,
  // which falls back to its default.
  if (const NbtTag* flag = respawn->compound_get("forced")) {
    const auto value = nbt_numbers::as_flag(*flag);
    if (!value) return fail("respawn forced must be a boolean");
    forced = *value;
  }
  return std::pair{std::move(point), forced};
}

// The overloads from here on dereference world.level, so the handle must hold a level record when
// they are called.
Result<std::optional<std::string>> read_singleplayer_uuid(const WorldHandle& world) {
  return read_singleplayer_uuid(*world.level);
}
Result<std::optional<std::array<std::int32_t, 4>>> read_singleplayer_uuid_ints(const WorldHandle& world) {
  return read_singleplayer_uuid_ints(*world.level);
}
Result<std::optional<NbtRoot>> read_player(const WorldHandle& world) { return read_player(*world.level, world.path); }
Result<RespawnPoint> read_world_spawn(const WorldHandle& world) { return read_world_spawn(*world.level); }
Result<std::int32_t> read_game_type(const WorldHandle& world) { return read_game_type(*world.level); }
Result<bool> read_allow_commands(const WorldHandle& world) { return read_allow_commands(*world.level); }
Result<DifficultySettings> read_difficulty_settings(const WorldHandle& world) {
  return read_difficulty_settings(*world.level);
}
Result<std::int64_t> read_time(const WorldHandle& world) { return read_time(*world.level); }
Result<DataPackSelection> read_data_packs(const WorldHandle& world) { return decode_data_packs(*world.level); }

}  // namespace loam::level_dat
