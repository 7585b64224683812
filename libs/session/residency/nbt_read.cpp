/*
 * Turns loosely typed NBT tags into typed values. The readers differ in how they treat bad input:
 * some use a fallback, some return none and some fail with a message. Numeric readers share
 * private helpers that widen integers or floor floating values, then narrow the result themselves.
 * Status effects are read recursively into an owning chain of hidden effects, whose copying and
 * comparison are defined here too. Returned tag pointers refer into the caller's tag, which has to
 * outlive them.
 */
#include "session/residency/nbt_read.h"

#include <fmt/format.h>


#include "core/saturating.h"
#include "persistence/snbt.h"
#include "resources/resource_id.h"

namespace loam {

// Clones the whole chain of hidden effects, one recursive call per level, because each effect owns
// the next one alone.
SavedEffectInstance::SavedEffectInstance(const SavedEffectInstance& other)
    : hidden(other.hidden ? std::make_unique<SavedEffectInstance>(*other.hidden) : nullptr),
      duration(other.duration),
      amplifier(other.amplifier),
      ambient(other.ambient),
      show_particles(other.show_particles),
      show_icon(other.show_icon) {}

SavedEffectInstance& SavedEffectInstance::operator=(const SavedEffectInstance& other) {
  // The temporary is complete before this object changes, so assigning from an effect inside its
  // own hidden chain works.
  if (this != &other) *this = SavedEffectInstance(other);
  return *this;
}

SavedEffectInstance::~SavedEffectInstance() = default;

bool operator==(const SavedEffectInstance& a, const SavedEffectInstance& b) {
  if (a.duration != b.duration || a.amplifier != b.amplifier || a.ambient != b.ambient ||
      a.show_particles != b.show_particles || a.show_icon != b.show_icon) {
    return false;
  }
  // Two chains that both end here are equal; if only one ends, they differ.
  if (!a.hidden || !b.hidden) return !a.hidden && !b.hidden;
  return *a.hidden == *b.hidden;
}

namespace nbt_read {

namespace {

// A floating payload floored, or none for a tag that is no Float or Double.
std::optional<std::int32_t> floored(const NbtTag& tag) {
  if (const auto* f = tag.get_if<float>()) return saturating_floor<std::int32_t>(static_cast<double>(*f));
  if (const auto* d = tag.get_if<double>()) return saturating_floor<std::int32_t>(*d);
  return std::nullopt;
}

// Every integer payload widened to 64 bits, so the callers cut their own low bits.
std::optional<std::int64_t> integer(const NbtTag& tag) {
  if (const auto* b = tag.get_if<std::int8_t>()) return *b;
  if (const auto* s = tag.get_if<std::int16_t>()) return *s;
  if (const auto* i = tag.get_if<std::int32_t>()) return *i;
  if (const auto* l = tag.get_if<std::int64_t>()) return *l;
  return std::nullopt;
}

std::optional<double> as_double(const NbtTag& tag) {
  // A Long beyond 2^53 may be rounded here.
  if (const auto value = integer(tag)) return static_cast<double>(*value);
  if (const auto* f = tag.get_if<float>()) return static_cast<double>(*f);
  if (const auto* d = tag.get_if<double>()) return *d;
  return std::nullopt;
}

template <typename Array>
std::optional<std::array<double, 3>> first_three(const Array& values) {
  if (values.size() < 3) return std::nullopt;
  return std::array<double, 3>{static_cast<double>(values[0]), static_cast<double>(values[1]),
                               static_cast<double>(values[2])};
}

Result<bool> flag(const NbtTag& compound, std::string_view key, std::int32_t fallback) {
  return LOAM_TRY(int_or_default(compound, key, fallback)) != 0;
}

}  // namespace

std::int16_t short_or_default(const NbtTag* tag, std::int16_t fallback) {
  if (!tag) return fallback;
  // Keeps the low 16 bits: an Int of 70000 becomes 4464.
  if (const auto value = integer(*tag)) return static_cast<std::int16_t>(*value);
  // Floors first and cuts afterwards: 40000.7 becomes 40000 and then -25536.
  if (const auto value = floored(*tag)) return static_cast<std::int16_t>(*value);
  return fallback;
}

std::optional<std::int32_t> as_int(const NbtTag& tag) {
  // Keeps the low 32 bits of a Long, so 4294967297 becomes 1. Floating values are floored instead,
  // so -1.5 becomes -2.
  if (const auto value = integer(tag)) return static_cast<std::int32_t>(*value);
  return floored(tag);
}

std::optional<std::int32_t> as_int_second(const NbtTag& tag) { return as_int(tag); }

std::optional<std::uint8_t> as_byte(const NbtTag& tag) {
  // Goes through the 32-bit value and keeps its low 8 bits: 300 becomes 44 and -1 becomes 255.
  if (const auto value = as_int(tag)) return static_cast<std::uint8_t>(*value);
  return std::nullopt;
}

Result<std::int32_t> int_or_default(const NbtTag& compound, std::string_view key, std::int32_t fallback) {
  const NbtTag* tag = compound.compound_get(key);
  // Only an absent key takes the fallback; a present tag that does not convert is an error.
  if (!tag) return fallback;
  // Byte to Int as they are, Long by its low bits, floats truncated: the landed conversion.
  if (const auto value = tag->as_i32()) return *value;
  return fail(fmt::format("invalid {}", key));
}

std::optional<std::array<double, 3>> vec3(const NbtTag& tag) {
  if (const NbtList* list = tag.list()) {
    if (list->elements.size() < 3) return std::nullopt;
    std::array<double, 3> out{};
    // Visits all elements although only three are kept, so a list with a non-number in fourth
    // place is rejected.
    for (std::size_t i = 0; i < list->elements.size(); ++i) {
      const auto value = as_double(list->elements[i]);
      if (!value) return std::nullopt;
      if (i < 3) out[i] = *value;
    }
    return out;
  }
  if (const auto* bytes = tag.get_if<NbtByteArray>()) return first_three(*bytes);
  if (const auto* ints = tag.get_if<NbtIntArray>()) return first_three(*ints);
  if (const auto* longs = tag.get_if<NbtLongArray>()) return first_three(*longs);
  return std::nullopt;
}

std::optional<std::string> string_text(const NbtTag* tag) {
  const TarnString* units = tag ? tag->string() : nullptr;
  if (!units) return std::nullopt;
  return tarn::to_utf8(*units);
}

// An absent key is a success holding null, so callers must check the pointer as well as the
// result. The loop runs to the end to detect a second field of the same name.
Result<const NbtTag*> unique_child(const NbtTag& tag, std::string_view key) {
  const NbtCompound* compound = tag.compound();
  if (!compound) return fail(fmt::format("{} parent is not a compound", key));
  const NbtTag* found = nullptr;
  for (const NbtEntry& entry : compound->entries) {
    if (!tarn::eq_str(entry.name, key)) continue;
    if (found) return fail(fmt::format("duplicate {} fields cannot be saved safely", key));
    found = &entry.value;
  }
  return found;
}

Result<SavedEffectInstance> effect_instance(const NbtTag& tag, std::uint32_t depth) {
  // Each hidden effect raises the depth by one, which bounds the recursion on deeply nested data.
  if (depth > kMaxEffectNesting) return fail("status effect nesting is too deep");
  if (!tag.compound()) return fail("status effect is not a compound");
  SavedEffectInstance out;
  // Only the low 8 bits are kept, so a saved -1 reads as 255.
  out.amplifier = static_cast<std::uint8_t>(LOAM_TRY(int_or_default(tag, "amplifier", 0)));
  out.duration = LOAM_TRY(int_or_default(tag, "duration", 0));
  out.ambient = LOAM_TRY(flag(tag, "ambient", 0));
  out.show_particles = LOAM_TRY(flag(tag, "show_particles", 1));
  // The icon follows the particles when its own key is absent, so show_particles has to be read
  // first.
  out.show_icon = LOAM_TRY(flag(tag, "show_icon", out.show_particles ? 1 : 0));
  if (const NbtTag* hidden = tag.compound_get("hidden_effect")) {
    out.hidden = std::make_unique<SavedEffectInstance>(LOAM_TRY(effect_instance(*hidden, depth + 1)));
  }
  return out;
}

bool is_unit_fraction(const NbtTag& tag) {
  // The widest 64-bit values that round to -0.0 and to 1.0 as 32-bit floats.
  constexpr double kLowest = -7.006492321624085e-46;
  constexpr double kHighest = 1.0000000596046448;
  if (const auto* f = tag.get_if<float>()) return *f >= 0.0f && *f <= 1.0f;
  // Other numbers are compared as doubles against the wider bounds, so a Double of 1.00000005
  // passes because it would round to 1.0 as a float. NaN fails both comparisons.
  const auto value = as_double(tag);
  return value && *value >= kLowest && *value <= kHighest;
}

// Returns null both when the key is absent and when its compound is empty.
Result<const NbtTag*> lock_custom_data(const NbtTag& predicate, std::string_view key) {
  if (!predicate.compound()) return fail("block entity or item is not a compound");
  const NbtTag* value = nullptr;
  for (const NbtEntry& entry : predicate.compound()->entries) {
    if (!tarn::eq_str(entry.name, key)) continue;
    if (value) return fail(fmt::format("duplicate {} fields", key));
    value = &entry.value;
  }
  if (!value) return nullptr;
  const NbtCompound* components = value->compound();
  if (!components) return fail(fmt::format("invalid lock {}", key));
  constexpr std::string_view kCustomData = "voxelmoor:custom_data";
  const NbtTag* custom = nullptr;
  for (const NbtEntry& entry : components->entries) {
    // Any other component is an error, so a lock never loses a condition silently.
    if (!tarn::eq_str(entry.name, kCustomData)) return fail(fmt::format("unsupported lock {}", key));
    if (custom) return fail(fmt::format("duplicate {} fields", kCustomData));
    custom = &entry.value;
  }
  return custom;
}

Result<BorrowedOrOwnedTag> custom_data_predicate(const NbtTag& tag) {
  // Text is parsed into a tag the result owns, while a compound is only borrowed and has to
  // outlive the result.
  if (const TarnString* text = tag.string()) return BorrowedOrOwnedTag{LOAM_TRY(snbt::parse_root(*text)), nullptr};
  if (tag.compound()) return BorrowedOrOwnedTag{std::nullopt, &tag};
  return fail("invalid custom data predicate");
}

void push_component(NbtEntries& entries, std::string_view component, NbtTag value) {
  const auto id = ResourceId::parse(component);
  if (!id) fatal("valid component identifier");
  // Stores the parsed id's text instead of the argument's spelling, and appends without looking
  // for an existing entry of that name.
  entries.push_back(NbtEntry{tarn::from_str(id->to_string()), std::move(value)});
}

}  // namespace nbt_read
}  // namespace loam
