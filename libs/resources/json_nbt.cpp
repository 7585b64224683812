#include "resources/json_nbt.h"

#include <cstdint>
#include <limits>

#include "persistence/nbt.h"

namespace loam {

namespace {

constexpr std::int64_t kIntMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t kIntMin = std::numeric_limits<std::int32_t>::min();

// Pack descriptions are outside input: without this bound a deep array would exhaust the stack.
std::optional<NbtTag> convert(const nlohmann::json& value, std::uint32_t depth) {
  if (depth > nbt::kMaxDepth) return std::nullopt;
  switch (value.type()) {
    case nlohmann::json::value_t::boolean: return NbtTag(static_cast<std::int8_t>(value.get<bool>() ? 1 : 0));
    case nlohmann::json::value_t::number_unsigned: {
      const auto number = value.get<std::uint64_t>();
      if (number <= static_cast<std::uint64_t>(kIntMax)) return NbtTag(static_cast<std::int32_t>(number));
      return NbtTag(static_cast<double>(number));
    }
    case nlohmann::json::value_t::number_integer: {
      const auto number = value.get<std::int64_t>();
      if (number >= kIntMin && number <= kIntMax) return NbtTag(static_cast<std::int32_t>(number));
      return NbtTag(static_cast<double>(number));
    }
    case nlohmann::json::value_t::number_float: return NbtTag(value.get<double>());
    case nlohmann::json::value_t::string: return NbtTag(tarn::from_str(value.get_ref<const std::string&>()));
    case nlohmann::json::value_t::array: {
      // Declared as a list of compounds whatever the elements are: the component resolver reads the
      // elements by their own tags.
      NbtList list{TagId::Compound, {}};
      list.elements.reserve(value.size());
      for (const nlohmann::json& element : value) {
        std::optional<NbtTag> converted = convert(element, depth + 1);
        if (!converted) return std::nullopt;
        list.elements.push_back(std::move(*converted));
      }
      return NbtTag(std::move(list));
    }
    case nlohmann::json::value_t::object: {
      NbtCompound compound;
      compound.entries.reserve(value.size());
      for (const auto& [name, member] : value.items()) {
        std::optional<NbtTag> converted = convert(member, depth + 1);
        if (!converted) return std::nullopt;
        compound.entries.push_back(NbtEntry{tarn::from_str(name), std::move(*converted)});
      }
      return NbtTag(std::move(compound));
    }
    default: return std::nullopt;  // null, and the binary values no JSON text produces
  }
}

}  // namespace

std::optional<NbtTag> json_to_nbt(const nlohmann::json& value) { return convert(value, 0); }

}  // namespace loam
