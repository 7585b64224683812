/*
 * Reads the saved random sequence states and answers which state a named sequence is in. decode
 * fills stored from the document, or leaves the defaults when there is none; store and apply_entry
 * then change just the overlay. state_for looks in the overlay first, then in stored, and derives
 * a state from the seed settings when neither has the name. find returns an overlay entry in the
 * form that apply_entry takes, so a change found before a store can be applied later to put the
 * overlay back.
 */
#include "persistence/random_sequences.h"

#include <fmt/format.h>

#include "core/seeded_random.h"
#include "persistence/data_documents.h"
#include "persistence/world.h"

namespace loam {

Result<const NbtTag*> nbt_unique_field(const NbtTag& value, std::string_view key) {
  const NbtCompound* compound = value.compound();
  if (compound == nullptr) return fail("random sequence value is not a compound");
  const NbtTag* found = nullptr;
  for (const NbtEntry& entry : compound->entries) {
    if (!tarn::eq_str(entry.name, key)) continue;
    // The scan goes on after a match so that a second entry of the same name fails instead of
    // being ignored.
    if (found != nullptr) return fail(fmt::format("duplicate {} field", key));
    found = &entry.value;
  }
  return found;
}

Result<bool> nbt_flag_field(const NbtTag* value, std::string_view name) {
  if (value == nullptr) return true;
  const auto* byte = value->get_if<std::int8_t>();
  // A Byte such as 2, or a 1 of another number type, is refused rather than read as set.
  if (byte != nullptr && (*byte == 0 || *byte == 1)) return *byte == 1;
  return fail(fmt::format("invalid {} flag", name));
}

Result<DimensionId> RandomSequences::parse_identifier(std::string_view text) {
  return with_context(DimensionId::parse(text), "invalid random sequence identifier");
}

Result<RandomSequences> RandomSequences::decode(std::optional<NbtRoot> root) {
  RandomSequences sequences;
  // A world without the document starts with empty maps, salt 0 and both flags true.
  if (!root) return sequences;
  const NbtTag& value = root->tag;
  if (value.compound() == nullptr) return fail("random sequence value is not a compound");

  const NbtTag* version = LOAM_TRY(nbt_unique_field(value, "DataVersion"));
  const auto* version_int = version ? version->get_if<std::int32_t>() : nullptr;
  if (version_int == nullptr || *version_int != data_document::kDataVersion)
    return fail("unsupported random sequence DataVersion");
  const NbtTag* data = LOAM_TRY(nbt_unique_field(value, "data"));
  if (data == nullptr) return fail("random sequence data is missing");
  if (data->compound() == nullptr) return fail("random sequence value is not a compound");

  const NbtTag* salt = LOAM_TRY(nbt_unique_field(*data, "salt"));
  const auto* salt_int = salt ? salt->get_if<std::int32_t>() : nullptr;
  if (salt_int == nullptr) return fail("invalid random sequence salt");
  sequences.salt = *salt_int;
  sequences.include_world_seed =
      LOAM_TRY(nbt_flag_field(LOAM_TRY(nbt_unique_field(*data, "include_world_seed")), "include_world_seed"));
  sequences.include_sequence_id =
      LOAM_TRY(nbt_flag_field(LOAM_TRY(nbt_unique_field(*data, "include_sequence_id")), "include_sequence_id"));

  const NbtTag* map = LOAM_TRY(nbt_unique_field(*data, "sequences"));
  if (map == nullptr || map->compound() == nullptr) return fail("invalid random sequences map");
  for (const NbtEntry& entry : map->compound()->entries) {
    auto name = tarn::to_utf8(entry.name);
    if (!name)
      return std::unexpected(
          Error::msg("string holds an unpaired UTF-16 surrogate").context("invalid random sequence name"));
    DimensionId id = LOAM_TRY(parse_identifier(*name));
    const NbtTag* source = LOAM_TRY(nbt_unique_field(entry.value, "source"));
    const auto* longs = source ? source->get_if<NbtLongArray>() : nullptr;
    if (longs == nullptr) return fail("invalid random sequence source");
    if (longs->size() != 2) return fail("random sequence source must contain two longs");
    // The document holds signed longs; the cast keeps their bits, so -1 becomes
    // 0xFFFFFFFFFFFFFFFF.
    const SequenceState state{static_cast<std::uint64_t>((*longs)[0]), static_cast<std::uint64_t>((*longs)[1])};
    // The parsed identifiers are compared, not the raw names, so two names that parse to the same
    // identifier are duplicates as well.
    if (!sequences.stored.emplace(std::move(id), state).second) return fail("duplicate random sequence identifier");
  }
  // value, data and map refer into root, so it is moved after the last read.
  sequences.source = std::move(root);
  return sequences;
}

Result<SequenceState> RandomSequences::state_for(std::string_view identifier, std::int64_t world_seed) const {
  const DimensionId id = LOAM_TRY(parse_identifier(identifier));
  const SequenceState* known = nullptr;
  if (auto it = overlay.find(id); it != overlay.end())
    known = &it->second;
  else if (auto stored_it = stored.find(id); stored_it != stored.end())
    known = &stored_it->second;
  // The replacement happens on reading; the map entry itself keeps its two zero words.
  if (known != nullptr) return known->low == 0 && known->high == 0 ? random_sequences::kZeroStateReplacement : *known;

  // text owns the characters that the view in the call below refers to, so it has to live until
  // that call returns.
  std::optional<std::string> text;
  if (include_sequence_id) text = id.to_string();
  return random_sequence_seed(world_seed, salt, include_world_seed,
                              text ? std::optional<std::string_view>(*text) : std::nullopt);
}

Result<void> RandomSequences::store(std::string_view identifier, SequenceState state) {
  DimensionId id = LOAM_TRY(parse_identifier(identifier));
  // Storing the state that the document already holds drops the overlay entry. With stored A,
  // storing B adds an entry and storing A again removes it.
  if (auto it = stored.find(id); it != stored.end() && it->second == state)
    overlay.erase(id);
  else
    overlay.insert_or_assign(std::move(id), state);
  return {};
}

Result<SequenceChange> RandomSequences::find(std::string_view identifier) const {
  DimensionId id = LOAM_TRY(parse_identifier(identifier));
  const auto it = overlay.find(id);
  // An empty state means that the overlay has no entry, even when stored has one; applying such a
  // change erases the overlay entry.
  std::optional<SequenceState> state;
  if (it != overlay.end()) state = it->second;
  return SequenceChange{std::move(id), state};
}

// Skips the comparison with stored that store makes, so the overlay takes exactly the change
// given. Erasing a name that is not there does nothing.
void RandomSequences::apply_entry(SequenceChange change) {
  if (change.state)
    overlay.insert_or_assign(std::move(change.id), *change.state);
  else
    overlay.erase(change.id);
}

Result<RandomSequences> random_sequences::read_document(const WorldHandle& world) {
  std::optional<NbtRoot> root = LOAM_TRY(data_document::read(world.path / data_document::kRandomSequencesPath));
  return RandomSequences::decode(std::move(root));
}

}  // namespace loam
