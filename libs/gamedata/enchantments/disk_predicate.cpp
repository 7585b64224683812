/*
 * Reads the block conditions of a disk effect from JSON into a tree of `DiskPredicate` nodes.
 * `parse` checks depth, shape and type, then builds the node itself or through the helper for that
 * type; the composite types call `parse` again for their terms. Block sets, fluid sets and block
 * tags are resolved to ids during the read, which is why the resources are passed all the way
 * down. The first error ends the whole parse.
 */
#include "gamedata/enchantments/disk_predicate.h"

#include <fmt/format.h>

#include "gamedata/documents/data_document.h"
#include "gamedata/enchantments/location_predicate.h"
#include "gamedata/enchantments/predicate_registry_set.h"

namespace loam::disk_predicate {

namespace {

using data_document::member;
using Kind = DiskPredicate::Kind;

Result<DiskPredicate> parse_terms(const GameResources& resources, const nlohmann::json& value, Kind kind,
                                  std::uint32_t depth) {
  const nlohmann::json* terms = member(value, "predicates");
  if (terms == nullptr || !terms->is_array()) return fail("disk predicates are missing");
  // Checked before the reservation and the recursion. The cap holds for each list on its own, not
  // for the tree: 256 terms pass and 257 fail.
  if (terms->size() > DiskPredicate::kMaxTerms) return fail("too many disk predicates");
  DiskPredicate result;
  result.kind = kind;
  result.terms.reserve(terms->size());
  // `depth` is that of the node that owns the list, so its terms are one deeper.
  for (const nlohmann::json& term : *terms) result.terms.push_back(LOAM_TRY(parse(resources, term, depth + 1)));
  return result;
}

// Blocks and fluids differ only in the member that holds the set and the registry folder it is
// resolved against. The set is required, the offset is not.
Result<DiskPredicate> parse_registry_set(const GameResources& resources, const nlohmann::json& value, Kind kind,
                                         std::string_view member_name, std::string_view folder) {
  const nlohmann::json* set = member(value, member_name);
  if (set == nullptr) return fail("predicate registry set is missing");
  DiskPredicate result;
  result.kind = kind;
  result.ids = LOAM_TRY(predicate_registry_set::parse(resources, folder, *set));
  result.offset = LOAM_TRY(parse_offset(member(value, "offset")));
  return result;
}

// The tag is expanded to its blocks here, so the result is an ordinary `MatchingBlocks` node that
// no longer knows its tag.
Result<DiskPredicate> parse_block_tag(const GameResources& resources, const nlohmann::json& value) {
  const nlohmann::json* tag_value = member(value, "tag");
  if (tag_value == nullptr) return fail("block tag is missing");
  const ResourceId tag = LOAM_TRY(location_predicate::read_id(*tag_value, "block tag"));
  DiskPredicate result;
  result.kind = Kind::MatchingBlocks;
  result.offset = LOAM_TRY(parse_offset(member(value, "offset")));
  result.ids = Shared<IdTextSet>::make(LOAM_TRY(tags::expand_registry_tag(resources, "block", tag)));
  return result;
}

}  // namespace

// With a root at depth 0, a node at depth 32 is still read and one at 33 fails, which bounds the
// recursion.
Result<DiskPredicate> parse(const GameResources& resources, const nlohmann::json& value, std::uint32_t depth) {
  if (depth > DiskPredicate::kMaxDepth) return fail("disk predicate nesting is too deep");
  const auto* members = LOAM_TRY(location_predicate::expect_object(value, "disk block predicate"));
  const nlohmann::json* type_value = member(value, "type");
  if (type_value == nullptr) return fail("disk predicate type is missing");
  const ResourceId type = LOAM_TRY(location_predicate::read_id(*type_value, "predicate type"));
  // The branches below compare the path alone, so without this check "other:not" would be read as
  // "not".
  if (type.ns != kDefaultNamespace) return fail("unsupported disk predicate namespace");
  const std::string& path = type.path;
  if (path == "not") {
    LOAM_TRY(location_predicate::check_fields(*members, {"type", "predicate"}));
    const nlohmann::json* negated = member(value, "predicate");
    if (negated == nullptr) return fail("negated predicate is missing");
    DiskPredicate result;
    result.kind = Kind::Not;
    result.terms.push_back(LOAM_TRY(parse(resources, *negated, depth + 1)));
    return result;
  }
  if (path == "all_of" || path == "any_of") {
    LOAM_TRY(location_predicate::check_fields(*members, {"type", "predicates"}));
    return parse_terms(resources, value, path == "all_of" ? Kind::AllOf : Kind::AnyOf, depth);
  }
  if (path == "unobstructed") {
    LOAM_TRY(location_predicate::check_fields(*members, {"type", "offset"}));
    DiskPredicate result;
    result.kind = Kind::Unobstructed;
    result.offset = LOAM_TRY(parse_offset(member(value, "offset")));
    return result;
  }
  if (path == "matching_blocks") {
    LOAM_TRY(location_predicate::check_fields(*members, {"type", "offset", "blocks"}));
    return parse_registry_set(resources, value, Kind::MatchingBlocks, "blocks", "block");
  }
  if (path == "matching_fluids") {
    LOAM_TRY(location_predicate::check_fields(*members, {"type", "offset", "fluids"}));
    return parse_registry_set(resources, value, Kind::MatchingFluids, "fluids", "fluid");
  }
  if (path == "matching_block_tag") {
    LOAM_TRY(location_predicate::check_fields(*members, {"type", "offset", "tag"}));
    return parse_block_tag(resources, value);
  }
  return fail(fmt::format("unsupported disk block predicate {}", path));
}

Result<IVec3> parse_offset(const nlohmann::json* offset) {
  // Without an offset the condition is about the tested block itself.
  if (offset == nullptr) return IVec3{};
  if (!offset->is_array()) return fail("predicate offset is not an array");
  if (offset->size() != 3) return fail("predicate offset must have three coordinates");
  std::array<std::int32_t, 3> xyz{};
  for (std::size_t i = 0; i < 3; ++i) {
    const nlohmann::json& element = (*offset)[i];
    // An integer beyond the signed 64-bit range is still an integer, so it is too large, not invalid.
    if (element.is_number_unsigned() && !data_document::as_i64(element)) {
      // 9223372036854775808 is unsigned with no signed 64-bit form and ends here; 3000000000 has
      // one, goes on to `narrow` and is refused there with the same text.
      return fail(std::string(data_document::kTooLarge));
    }
    const std::optional<std::int64_t> number = data_document::as_i64(element);
    // Floats end here, even 1.0, as do strings and other kinds.
    if (!number) return fail("invalid predicate offset");
    xyz[i] = LOAM_TRY(data_document::narrow<std::int32_t>(*number));
  }
  return IVec3{xyz[0], xyz[1], xyz[2]};
}

}  // namespace loam::disk_predicate
