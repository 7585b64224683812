/*
 * Finds out how a dimension's terrain is generated: the kind of the overworld's generator, and the
 * sea level of a given dimension. Both look for a dimension document in the resources first and
 * turn to the saved generators only when there is none. The two sources, JSON and NBT, are reduced
 * to the same type text and settings value, so the decisions that follow are shared. A settings
 * value is either an inline sea level or the id of a noise settings document, which is read only
 * once the type is known to be noise.
 */
#include "gamedata/dimensions/dimension_preset.h"

#include <fmt/format.h>

#include "gamedata/documents/data_document.h"

namespace loam::dimension_preset {
namespace {

std::string dimension_path(const DimensionId& id) {
  return fmt::format("data/{}/dimension/{}.json", id.namespace_, id.path);
}

// Saved strings are UTF-16 and may hold text that has no UTF-8 form; that is a failure, not a
// silent replacement.
Result<std::string> text_of(const TarnString& units) {
  std::optional<std::string> text = tarn::to_utf8(units);
  if (!text) return fail("string holds an unpaired UTF-16 surrogate");
  return std::move(*text);
}

// Compares the raw text, before it is parsed as an id, and decides whether the generator's
// settings are looked at.
bool is_noise(std::string_view type) { return type == "noise" || type == "voxelmoor:noise"; }

// A saved generator's type text; none when it is no string.
Result<std::optional<std::string>> saved_type(const NbtTag& generator) {
  const NbtTag* type = generator.compound_get("type");
  // Absent and non-string types both come back as none, and the callers turn that into their own
  // error.
  if (type == nullptr || type->string() == nullptr) return std::optional<std::string>{};
  return std::optional(LOAM_TRY(text_of(*type->string())));
}

// Gives none when there are no settings, the id when they are a string, and the sea level when
// they are a compound. Anything else fails, as does a compound without a usable sea level.
Result<std::optional<NoiseSettingsValue>> saved_noise_settings(const NbtTag& generator) {
  const NbtTag* settings = generator.compound_get("settings");
  if (settings == nullptr) return std::optional<NoiseSettingsValue>{};
  if (const TarnString* id = settings->string()) return std::optional<NoiseSettingsValue>(LOAM_TRY(text_of(*id)));
  if (settings->compound() != nullptr) {
    const NbtTag* sea_level = settings->compound_get("sea_level");
    const std::optional<std::int32_t> level = sea_level ? sea_level->as_i32() : std::nullopt;
    if (!level) return fail("inline noise settings have no sea level");
    return std::optional<NoiseSettingsValue>(*level);
  }
  return fail("invalid generator settings");
}

// An inline level is returned at once without touching the resources. An id such as "a:b" leads to
// data/a/worldgen/noise_settings/b.json, and a missing file is a failure that names this path.
Result<std::int32_t> sea_level_of(const GameResources& resources, const std::optional<NoiseSettingsValue>& settings) {
  if (!settings) return fail("noise generator has no settings");
  if (const std::int32_t* inline_level = std::get_if<std::int32_t>(&*settings)) return *inline_level;
  const ResourceId id = LOAM_TRY(ResourceId::parse(std::get<std::string>(*settings)));
  const std::string path = fmt::format("data/{}/worldgen/noise_settings/{}.json", id.ns, id.path);
  const std::optional<Bytes> bytes = LOAM_TRY(resources.read_data(path));
  if (!bytes) return fail(fmt::format("missing {}", path));
  const auto parsed = LOAM_TRY(resources.parse_data(*bytes));
  // `document` refers into what `parsed` holds, so `parsed` has to stay in scope while it is used.
  const nlohmann::json& document = *parsed;
  const nlohmann::json* sea_level = data_document::member(document, "sea_level");
  const std::optional<std::int64_t> level = sea_level ? data_document::as_i64(*sea_level) : std::nullopt;
  if (!level) return fail("noise settings have no sea level");
  return data_document::narrow<std::int32_t>(*level);
}

}  // namespace

// `saved` may be null. With neither a document nor a saved entry the answer is `Other`, but an
// entry that exists without a type text is a failure.
Result<GeneratorKind> load_overworld(const GameResources& resources, const SavedGenerators* saved) {
  const DimensionId overworld = LOAM_TRY(DimensionId::parse("voxelmoor:overworld"));
  const std::optional<Bytes> bytes = LOAM_TRY(resources.read_data(dimension_path(overworld)));
  std::string type_text;
  if (bytes) {
    const auto parsed = LOAM_TRY(resources.parse_data(*bytes));
    const nlohmann::json& document = *parsed;
    const nlohmann::json* generator = data_document::member(document, "generator");
    const nlohmann::json* type = generator ? data_document::member(*generator, "type") : nullptr;
    // A document that is present but incomplete ends the call here; the saved generators are not
    // tried as a second chance.
    if (type == nullptr || !type->is_string()) return fail("overworld generator type is missing");
    type_text = type->get<std::string>();
  } else {
    if (saved == nullptr) return GeneratorKind::Other;
    const auto entry = saved->find(overworld);
    if (entry == saved->end()) return GeneratorKind::Other;
    std::optional<std::string> type = LOAM_TRY(saved_type(entry->second));
    if (!type) return fail("overworld generator type is missing");
    type_text = std::move(*type);
  }
  const ResourceId type = LOAM_TRY(ResourceId::parse(type_text));
  // The namespace is checked before the path, so a foreign "flat" or "noise" is `Other`.
  if (type.ns != kDefaultNamespace) return GeneratorKind::Other;
  // The debug generator counts as normal here, though `generator_settings` gives it a sea level of
  // its own.
  if (type.path == "noise" || type.path == "debug") return GeneratorKind::Normal;
  if (type.path == "flat") return GeneratorKind::Flat;
  return GeneratorKind::Other;
}

// The JSON counterpart of `saved_noise_settings`. A string is passed on unresolved, so a bad id
// shows up only in `sea_level_of`; other values must carry an integer sea level that fits 32 bits.
Result<NoiseSettingsValue> noise_settings_value(const nlohmann::json& settings) {
  if (settings.is_string()) return settings.get<std::string>();
  const nlohmann::json* sea_level = data_document::member(settings, "sea_level");
  const std::optional<std::int64_t> level = sea_level ? data_document::as_i64(*sea_level) : std::nullopt;
  if (!level) return fail("unsupported inline noise settings");
  return NoiseSettingsValue(LOAM_TRY(data_document::narrow<std::int32_t>(*level)));
}

// The sea level of a dimension, or none when nothing defines the dimension or its generator type
// is not one handled below. None is therefore an ordinary answer, distinct from a failure to read
// a definition that exists.
Result<std::optional<std::int32_t>> generator_settings(const GameResources& resources, const DimensionId& dimension,
                                                       const SavedGenerators* saved) {
  const std::optional<Bytes> bytes = LOAM_TRY(resources.read_data(dimension_path(dimension)));
  std::string type_text;
  std::optional<NoiseSettingsValue> settings;
  if (bytes) {
    const auto parsed = LOAM_TRY(resources.parse_data(*bytes));
    const nlohmann::json& document = *parsed;
    const nlohmann::json* generator = data_document::member(document, "generator");
    if (generator == nullptr) return fail("missing generator");
    const nlohmann::json* type = data_document::member(*generator, "type");
    if (type == nullptr || !type->is_string()) return fail("missing generator type");
    type_text = type->get<std::string>();
    // Settings of other generator types are never read, so their shape cannot cause a failure.
    // Absent settings stay empty and are refused later by `sea_level_of`.
    if (is_noise(type_text)) {
      if (const nlohmann::json* value = data_document::member(*generator, "settings"))
        settings = LOAM_TRY(noise_settings_value(*value));
    }
  } else {
    if (saved == nullptr) return std::optional<std::int32_t>{};
    const auto entry = saved->find(dimension);
    if (entry == saved->end()) return std::optional<std::int32_t>{};
    std::optional<std::string> type = LOAM_TRY(saved_type(entry->second));
    if (!type) return fail("missing generator type");
    type_text = std::move(*type);
    if (is_noise(type_text)) settings = LOAM_TRY(saved_noise_settings(entry->second));
  }
  const ResourceId type = LOAM_TRY(ResourceId::parse(type_text));
  if (type.ns != kDefaultNamespace) return std::optional<std::int32_t>{};
  // Flat and debug generators have fixed levels and need no settings document.
  if (type.path == "flat") return std::optional(kFlatSeaLevel);
  if (type.path == "debug") return std::optional(kDebugSeaLevel);
  if (type.path != "noise") return std::optional<std::int32_t>{};
  return std::optional(LOAM_TRY(sea_level_of(resources, settings)));
}

}  // namespace loam::dimension_preset
