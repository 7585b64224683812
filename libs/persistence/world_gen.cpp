/*
 * Reads the seed, the dimension types and the dimension generators out of a world's generation
 * settings document. The readers that take a WorldHandle go through read_settings, which loads the
 * document and checks its data version, and they return none when there is no document. The two
 * dimension readers share read_dimensions, which walks the entries and leaves the decoding of each
 * value to a callback. Malformed content ends a read with an error, never with a partial map.
 */
#include "persistence/world_gen.h"

#include <fmt/format.h>

#include "persistence/data_documents.h"
#include "persistence/nbt_numbers.h"
#include "persistence/world.h"

namespace loam::world_gen {
namespace {

// `message` becomes the context of a failed UTF-8 conversion; DimensionId::parse reports its own
// errors.
Result<DimensionId> parse_units(const TarnString& units, std::string_view message) {
  auto text = tarn::to_utf8(units);
  if (!text)
    return std::unexpected(Error::msg("string holds an unpaired UTF-16 surrogate").context(std::string(message)));
  return DimensionId::parse(*text);
}

// The returned pointer leads into `root`, so it is valid only while that root lives and stays
// unchanged.
Result<const NbtCompound*> dimensions_of(const NbtRoot& root) {
  const NbtTag* data = root.tag.compound_get("data");
  const NbtTag* dimensions = data ? data->compound_get("dimensions") : nullptr;
  if (dimensions == nullptr) return fail("world generation data is missing dimensions");
  if (dimensions->compound() == nullptr) return fail("world generation dimensions must be a compound");
  return dimensions->compound();
}

// Reads every dimension entry with `read_entry`, refusing identifiers that occur twice.
template <typename Value, typename ReadEntry>
Result<std::optional<std::map<DimensionId, Value>>> read_dimensions(const WorldHandle& world, ReadEntry read_entry) {
  std::optional<NbtRoot> root = LOAM_TRY(read_settings(world.path));
  if (!root) return std::nullopt;
  const NbtCompound* dimensions = LOAM_TRY(dimensions_of(*root));
  std::map<DimensionId, Value> out;
  for (const NbtEntry& entry : dimensions->entries) {
    DimensionId id = LOAM_TRY(parse_units(entry.name, "invalid dimension identifier"));
    Value value = LOAM_TRY(read_entry(entry.value));
    // emplace reports false for a key already present, so no entry silently wins over another with
    // the same parsed identifier.
    if (!out.emplace(std::move(id), std::move(value)).second) return fail("duplicate dimension identifier");
  }
  return out;
}

}  // namespace

Result<std::optional<NbtRoot>> read_settings(const std::filesystem::path& world_folder) {
  const std::filesystem::path file = world_folder / data_document::kWorldGenSettingsPath;
  std::optional<NbtRoot> root = LOAM_TRY(data_document::read(file));
  if (root) LOAM_TRY(data_document::check_data_version(*root, file, "world generation"));
  return root;
}

Result<std::optional<std::int64_t>> read_seed(const WorldHandle& world) {
  std::optional<NbtRoot> root = LOAM_TRY(read_settings(world.path));
  if (!root) return std::nullopt;
  return LOAM_TRY(decode_seed(*root));
}

// Takes any root, so it checks the version itself instead of relying on read_settings having run.
// Entries are counted, not just looked up, because a compound can hold the same name twice and a
// plain lookup would hide that.
Result<std::int64_t> decode_seed(const NbtRoot& root) {
  const NbtCompound* fields = root.tag.compound();
  if (fields == nullptr) return fail("world generation root must be a compound");
  const auto version = nbt_numbers::count_entries(*fields, "DataVersion");
  if (version.count != 1) return fail("missing or duplicate world generation DataVersion");
  const auto data = nbt_numbers::count_entries(*fields, "data");
  if (data.count != 1) return fail("missing or duplicate world generation data");
  const auto* version_int = version.value->get_if<std::int32_t>();
  if (version_int == nullptr || *version_int != data_document::kDataVersion)
    return fail("unsupported world generation DataVersion");
  const NbtCompound* settings = data.value->compound();
  if (settings == nullptr) return fail("world generation data must be a compound");
  const auto seed = nbt_numbers::count_entries(*settings, "seed");
  if (seed.count == 0) return fail("world generation data is missing seed");
  // The type is checked before the duplicate count, so a value here that is not an integer is
  // reported as such even when there are two seeds.
  const auto value = nbt_numbers::as_integer(*seed.value);
  if (!value) return fail("world seed must be an integer");
  if (seed.count > 1) return fail("duplicate world seeds");
  return *value;
}

Result<std::optional<std::map<DimensionId, SavedDimensionType>>> read_dimension_types(const WorldHandle& world) {
  return read_dimensions<SavedDimensionType>(world, [](const NbtTag& value) -> Result<SavedDimensionType> {
    if (value.compound() == nullptr) return fail("dimension definition must be a compound");
    // The generator is not part of the result, yet an entry without a valid one fails the whole
    // read.
    const NbtTag* generator = value.compound_get("generator");
    if (generator == nullptr || generator->compound() == nullptr)
      return fail("dimension generator is missing or invalid");
    const NbtTag* type = value.compound_get("type");
    if (type != nullptr && type->string() != nullptr)
      return SavedDimensionType(LOAM_TRY(parse_units(*type->string(), "invalid dimension type identifier")));
    // The root is local to read_dimensions and gone once the map is returned, so an inline
    // definition leaves as a clone.
    if (type != nullptr && type->compound() != nullptr) return SavedDimensionType(type->clone());
    return fail("dimension type is missing or invalid");
  });
}

// Looks at the generator alone: an entry with a missing type, which read_dimension_types refuses,
// passes here.
Result<std::optional<std::map<DimensionId, NbtTag>>> read_dimension_generators(const WorldHandle& world) {
  return read_dimensions<NbtTag>(world, [](const NbtTag& value) -> Result<NbtTag> {
    const NbtTag* generator = value.compound_get("generator");
    if (generator == nullptr) return fail("dimension generator is missing");
    if (generator->compound() == nullptr) return fail("dimension generator must be a compound");
    return generator->clone();
  });
}

}  // namespace loam::world_gen
