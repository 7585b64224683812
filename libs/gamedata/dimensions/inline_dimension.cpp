/*
 * Decides where a dimension's type comes from and turns a type written in place into JSON bytes.
 * inline_dimension_type consults the data-pack document first and the saved definitions only when
 * there is no such document. A named type comes back as an identifier, and an inline one as bytes,
 * whether it was JSON already or a saved compound that to_json converts. to_json walks the tags
 * recursively with one node counter for the whole tree and hands down whether a number stands for
 * a boolean.
 */
#include "gamedata/dimensions/inline_dimension.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "gamedata/documents/data_document.h"
#include "persistence/nbt_numbers.h"

namespace loam {
namespace {

// NBT has no boolean tag: the numbers saved under these keys become JSON booleans, as the readers of
// dimension types and of gameplay attributes require.
constexpr std::array<std::string_view, 12> kBooleanKeys{
    "has_ceiling",
    "has_skylight",
    "has_fixed_time",
    "destroy_on_use",
    "destroy_on_leave",
    "has_ender_dragon_fight",
    "gameplay/fast_lava",
    "gameplay/water_evaporates",
    "gameplay/respawn_anchor_works",
    "voxelmoor:gameplay/fast_lava",
    "voxelmoor:gameplay/water_evaporates",
    "voxelmoor:gameplay/respawn_anchor_works",
};

template <typename Element>
nlohmann::json integer_array(const std::vector<Element>& elements) {
  nlohmann::json array = nlohmann::json::array();
  for (const Element element : elements) array.push_back(static_cast<std::int64_t>(element));
  return array;
}

// The text is copied into a shared buffer, so the result does not depend on how long the value
// lives.
InlineDocument document_of(const nlohmann::json& value) {
  const std::string text = json_write_value(value);
  return InlineDocument{Shared<Bytes>::make(text.begin(), text.end())};
}

}  // namespace

// dump throws on strings that are not valid UTF-8; the strings and keys from to_json have already
// passed through to_utf8.
std::string json_write_value(const nlohmann::json& value) { return value.dump(); }

namespace inline_dimension {

Result<nlohmann::json> to_json(const NbtTag& tag, bool boolean_context, std::uint32_t depth, std::uint64_t& nodes) {
  // The root has depth 0, so depth 128 is still converted and 129 fails.
  if (depth > kMaxDepth) return fail("inline dimension type is too deeply nested");
  if (nodes == std::numeric_limits<std::uint64_t>::max()) return fail("inline dimension node count overflow");
  // The old count is compared: the 1,000,000th value sees 999,999 and passes, the next one fails.
  if (nodes++ >= kMaxNodes) return fail("inline dimension type has too many values");

  // This comes before the switch so that a number of any tag kind can become a boolean. Other tags
  // in a boolean context go on to the switch, which lets a compound pass the context to its
  // "argument".
  if (const std::optional<double> number = nbt_numbers::as_f64(tag); number && boolean_context) {
    // Without this test NaN would become true, since NaN != 0.0 holds.
    if (!std::isfinite(*number)) return fail("non-finite dimension boolean");
    return nlohmann::json(*number != 0.0);
  }
  switch (tag.id()) {
    case TagId::Float:
    case TagId::Double: {
      const double number = *nbt_numbers::as_f64(tag);
      // JSON has no NaN or infinity, and the library would write either as null.
      if (!std::isfinite(number)) return fail("non-finite dimension value");
      return nlohmann::json(number);
    }
    case TagId::Byte: return nlohmann::json(static_cast<std::int64_t>(*tag.get_if<std::int8_t>()));
    case TagId::Short: return nlohmann::json(static_cast<std::int64_t>(*tag.get_if<std::int16_t>()));
    case TagId::Int: return nlohmann::json(static_cast<std::int64_t>(*tag.get_if<std::int32_t>()));
    // The integer is taken from the tag itself, not from number, because a double cannot hold
    // every 64-bit value.
    case TagId::Long: return nlohmann::json(*tag.get_if<std::int64_t>());
    case TagId::String: {
      const std::optional<std::string> text = tarn::to_utf8(*tag.string());
      if (!text) return fail("invalid inline dimension string");
      return nlohmann::json(*text);
    }
    case TagId::ByteArray: return integer_array(*tag.get_if<NbtByteArray>());
    case TagId::IntArray: return integer_array(*tag.get_if<NbtIntArray>());
    case TagId::LongArray: return integer_array(*tag.get_if<NbtLongArray>());
    case TagId::List: {
      nlohmann::json array = nlohmann::json::array();
      for (const NbtTag& element : tag.list()->elements) {
        // Elements never inherit the boolean context, so numbers in a list stay numbers even under
        // a boolean key.
        nlohmann::json converted = LOAM_TRY(to_json(element, false, depth + 1, nodes));
        array.push_back(std::move(converted));
      }
      return array;
    }
    case TagId::Compound: {
      nlohmann::json object = nlohmann::json::object();
      for (const NbtEntry& entry : tag.compound()->entries) {
        const std::optional<std::string> key = tarn::to_utf8(entry.name);
        if (!key) return fail("invalid inline dimension key");
        // Under "gameplay/fast_lava" a plain 1 becomes true, and a compound {argument: 1} becomes
        // {"argument": true}. The same compound under a key that is not in the table keeps the
        // number 1.
        const bool boolean = std::ranges::find(kBooleanKeys, *key) != kBooleanKeys.end() ||
                             (boolean_context && *key == "argument");
        nlohmann::json converted = LOAM_TRY(to_json(entry.value, boolean, depth + 1, nodes));
        object[*key] = std::move(converted);
      }
      return object;
    }
    case TagId::End: break;
  }
  return fail("inline dimension type must be a compound");
}

}  // namespace inline_dimension

namespace dimension_preset {

Result<DimensionTypeSource> inline_dimension_type(const GameResources& resources, const DimensionId& dimension,
                                                  const std::map<DimensionId, SavedDimensionType>* saved) {
  const std::string path = fmt::format("data/{}/dimension/{}.json", dimension.namespace_, dimension.path);
  const std::optional<Bytes> bytes = LOAM_TRY(resources.read_data(path));
  // Once the document exists, its errors are returned and the saved definitions are not tried.
  if (bytes) {
    const auto parsed = LOAM_TRY(with_context(resources.parse_data(*bytes),
                                              [&] { return fmt::format("invalid dimension definition {}", path); }));
    const nlohmann::json& document = *parsed;
    const nlohmann::json* generator = data_document::member(document, "generator");
    // The generator is not used for the result, but a document without one is rejected before its
    // type is looked at.
    if (generator == nullptr || !generator->is_object()) return fail(fmt::format("dimension {} has no generator", path));
    const nlohmann::json* type = data_document::member(document, "type");
    if (type == nullptr) return fail(fmt::format("dimension type is missing in {}", path));
    if (type->is_string()) {
      // Parsing and writing the id again gives the full "namespace:path" form, even if the
      // document left the namespace out.
      const ResourceId id = LOAM_TRY(ResourceId::parse(type->get_ref<const std::string&>()));
      return TypeIdentifier{id.to_string()};
    }
    if (type->is_object()) return document_of(*type);
    return fail("inline dimension type must be an object");
  }
  if (saved == nullptr) return Unspecified{};
  const auto entry = saved->find(dimension);
  if (entry == saved->end()) return Unspecified{};
  if (const DimensionId* id = std::get_if<DimensionId>(&entry->second)) return TypeIdentifier{id->to_string()};
  const NbtTag& tag = std::get<NbtTag>(entry->second);
  // to_json converts any kind of tag, so a lone number or list has to be stopped here.
  if (tag.compound() == nullptr) return fail("inline dimension type must be a compound");
  std::uint64_t nodes = 0;
  const nlohmann::json value = LOAM_TRY(inline_dimension::to_json(tag, false, 0, nodes));
  return document_of(value);
}

}  // namespace dimension_preset
}  // namespace loam
