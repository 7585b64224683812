/*
 * Reads the world clocks document into a map of clock states and puts states back into such a
 * document in memory. decode holds the rules for a valid document, and the other public functions
 * rely on it: read_document to check a file, apply_states to check both its input and its result.
 * document_from_states builds an empty document and hands it to apply_states. Nothing here writes
 * to disk.
 */
#include "persistence/world_clocks.h"

#include <fmt/format.h>

#include "persistence/data_documents.h"
#include "persistence/nbt_numbers.h"
#include "persistence/world.h"

namespace loam::world_clocks {
namespace {

// The fields that apply_states rewrites and refuses to find twice; keep the list in step with its
// `replace_entries` calls.
constexpr std::string_view kClockFields[] = {"total_ticks", "partial_tick", "rate", "paused"};

Result<DimensionId> clock_identifier(const TarnString& name) {
  auto text = tarn::to_utf8(name);
  if (!text)
    return std::unexpected(Error::msg("string holds an unpaired UTF-16 surrogate").context("invalid clock identifier"));
  return with_context(DimensionId::parse(*text), "invalid clock identifier");
}

// Only total_ticks is required. An absent optional field keeps the default of ClockState, but one
// that is present with an unusable value is an error and does not fall back to it.
Result<ClockState> decode_clock(const NbtTag& value, const std::string& shown) {
  if (value.compound() == nullptr) return fail(fmt::format("clock {} must be a compound", shown));
  ClockState state;
  const NbtTag* total = value.compound_get("total_ticks");
  const auto ticks = total ? nbt_numbers::as_i64(*total) : std::nullopt;
  if (!ticks) return fail(fmt::format("clock {} is missing total_ticks", shown));
  state.total_ticks = *ticks;
  if (const NbtTag* partial = value.compound_get("partial_tick")) {
    const auto v = nbt_numbers::as_f32(*partial);
    if (!v) return fail("invalid partial_tick");
    state.partial_tick = *v;
  }
  if (const NbtTag* rate = value.compound_get("rate")) {
    const auto v = nbt_numbers::as_f32(*rate);
    if (!v) return fail("invalid clock rate");
    // Written as a negated comparison so that NaN is refused along with 0 and negative rates; `*v
    // <= 0.0f` would let NaN through.
    if (!(*v > 0.0f)) return fail(fmt::format("clock {} rate must be positive", shown));
    state.rate = *v;
  }
  if (const NbtTag* paused = value.compound_get("paused")) {
    const auto v = nbt_numbers::as_flag(*paused);
    if (!v) return fail("invalid clock paused state");
    state.paused = *v;
  }
  return state;
}

// Removes every entry of that name and appends one, so the name is unique afterwards but its entry
// moves to the end. The other entries keep their order.
void replace_entries(NbtCompound& compound, std::string_view name, NbtTag value) {
  std::erase_if(compound.entries, [&](const NbtEntry& e) { return tarn::eq_str(e.name, name); });
  compound.entries.push_back(NbtEntry{tarn::from_str(name), std::move(value)});
}

// The last entry of that name, for writing.
NbtTag* last_entry(NbtCompound& compound, std::string_view name) {
  // The pointer leads into `entries` and must not be used after entries are added or removed.
  for (auto it = compound.entries.rbegin(); it != compound.entries.rend(); ++it)
    if (tarn::eq_str(it->name, name)) return &it->value;
  return nullptr;
}

}  // namespace

Result<std::optional<NbtRoot>> read_document(const WorldHandle& world) {
  std::optional<NbtRoot> root = LOAM_TRY(data_document::read(world.path / data_document::kWorldClocksPath));
  // The decoded states are dropped: the call only makes sure that a document handed out is valid.
  // When there is no document, the empty optional is passed on.
  if (root) LOAM_TRY(decode(*root));
  return root;
}

Result<ClockStates> decode(const NbtRoot& root) {
  const NbtTag* version = root.tag.compound() ? root.tag.compound_get("DataVersion") : nullptr;
  const auto* version_int = version ? version->get_if<std::int32_t>() : nullptr;
  if (version_int == nullptr) return fail("world clocks document is missing integer DataVersion");
  if (*version_int != data_document::kDataVersion)
    return fail(
        fmt::format("unsupported world clocks DataVersion {}; expected {}", *version_int, data_document::kDataVersion));
  // The root is known to be a compound here, since a version was found in it.
  const NbtTag* data = root.tag.compound_get("data");
  if (data == nullptr || data->compound() == nullptr) return fail("world clocks data must be a compound");

  ClockStates clocks;
  for (const NbtEntry& entry : data->compound()->entries) {
    DimensionId id = LOAM_TRY(clock_identifier(entry.name));
    const std::string shown = tarn::to_string_lossy(entry.name);
    ClockState state = LOAM_TRY(decode_clock(entry.value, shown));
    // The map is keyed by the parsed id, so a repeated name is refused, and so are two different
    // names that parse to the same id.
    if (!clocks.emplace(std::move(id), state).second) return fail(fmt::format("duplicate clock {}", shown));
  }
  return clocks;
}

// Going through apply_states gives new documents the same checks and field layout as updated ones.
// With no states the result has an empty "data" compound.
Result<NbtRoot> document_from_states(const ClockStates& states) {
  NbtCompound root;
  root.entries.push_back(NbtEntry{u"DataVersion", NbtTag(data_document::kDataVersion)});
  root.entries.push_back(NbtEntry{u"data", NbtTag(NbtCompound{})});
  return apply_states(NbtRoot{TarnString(), NbtTag(std::move(root))}, states);
}

Result<NbtRoot> apply_states(const NbtRoot& document, const ClockStates& states) {
  // This must come first: the dereferences of the root and of "data" below rely on decode having
  // found compounds there.
  LOAM_TRY(decode(document));
  const NbtCompound& fields = *document.tag.compound();
  // A name given twice is refused because an update could otherwise read one entry and silently
  // discard the other.
  for (std::string_view name : {"DataVersion", "data"})
    if (nbt_numbers::count_entries(fields, name).count >= 2)
      return fail(fmt::format("duplicate world clocks {}", name));
  // Every clock in the document is checked, also those that `states` does not mention.
  for (const NbtEntry& clock : document.tag.compound_get("data")->compound()->entries) {
    const NbtCompound* clock_fields = clock.value.compound();
    for (std::string_view name : kClockFields)
      if (clock_fields && nbt_numbers::count_entries(*clock_fields, name).count >= 2)
        return fail(fmt::format("duplicate world clock {}", name));
  }

  // The changes go into a copy, so the caller's document stays as it was when a later step fails.
  NbtRoot result = document;
  NbtCompound* root = result.tag.get_if<NbtCompound>();
  if (root == nullptr) return fail("world clocks document must be a compound");
  NbtTag* data_tag = last_entry(*root, "data");
  if (data_tag == nullptr) return fail("world clocks data is missing");
  NbtCompound* data = data_tag->get_if<NbtCompound>();
  if (data == nullptr) return fail("world clocks data must be a compound");

  // Clocks that are not in `states` stay in the document untouched.
  for (const auto& [id, state] : states) {
    if (!(state.rate > 0.0f)) return fail("clock rate must be positive");
    const std::string key = id.to_string();
    NbtCompound clock;
    if (const NbtTag* existing = last_entry(*data, key)) {
      if (existing->compound() == nullptr) return fail(fmt::format("clock {} must be a compound", key));
      // Starting from the existing clock keeps fields this code does not know. It is a copy,
      // because replacing the entry in `data` below destroys the one `existing` points at.
      clock = *existing->compound();
    }
    // The four fields end up last, in this order: a clock holding rate, extra, total_ticks becomes
    // extra, total_ticks, partial_tick, rate, paused.
    replace_entries(clock, "total_ticks", NbtTag(state.total_ticks));
    replace_entries(clock, "partial_tick", NbtTag(state.partial_tick));
    replace_entries(clock, "rate", NbtTag(state.rate));
    replace_entries(clock, "paused", NbtTag(static_cast<std::int8_t>(state.paused ? 1 : 0)));
    replace_entries(*data, key, NbtTag(std::move(clock)));
  }
  // Makes sure the result can be read back. If the document spelled an id differently from
  // `to_string`, the lookup missed it and a second entry was added; decode then refuses the pair
  // as a duplicate clock.
  LOAM_TRY(decode(result));
  return result;
}

}  // namespace loam::world_clocks
