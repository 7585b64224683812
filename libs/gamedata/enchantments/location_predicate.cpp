/*
 * Reads a JSON requirement into a tree of predicates and evaluates that tree against the state of
 * one entity. The parser recurses through the combining types and hands the leaf types to local
 * helpers, and a field outside the expected set fails the whole document. Block tags are kept by
 * id only: collect_tags gathers the ids from a parsed tree, and evaluate looks them up in the map
 * its caller passes. Evaluation can therefore still fail after a successful parse, when a tag is
 * not in that map.
 */
#include "gamedata/enchantments/location_predicate.h"

#include <fmt/format.h>

#include <cmath>
#include <limits>

#include "gamedata/documents/data_document.h"

namespace loam::location_predicate {

namespace {

using data_document::member;
using Kind = LocationPredicate::Kind;

// The flag is the value the context must have, so false is a requirement too: "is_flying": false
// holds only for an entity that is not flying.
LocationPredicate flag_term(Kind kind, bool flag) {
  LocationPredicate term;
  term.kind = kind;
  term.flag = flag;
  return term;
}

// An empty list is accepted. It evaluates to true as all_of and to false as any_of, because the
// loop in evaluate finds no term that decides.
Result<LocationPredicate> parse_terms(const nlohmann::json& value, Kind kind, std::uint32_t depth) {
  const nlohmann::json* terms = member(value, "terms");
  if (terms == nullptr || !terms->is_array()) return fail("predicate terms are missing");
  LocationPredicate result;
  result.kind = kind;
  result.terms.reserve(terms->size());
  for (const nlohmann::json& term : *terms) result.terms.push_back(LOAM_TRY(parse(term, depth + 1)));
  return result;
}

// The chance is either a plain number or an object that computes it from the enchantment level. A
// plain number is not limited to 0 to 1; evaluate only compares it with a draw.
Result<LocationPredicate> parse_random_chance(const nlohmann::json& value) {
  const nlohmann::json* chance = member(value, "chance");
  if (chance == nullptr) return fail("chance is missing");
  LocationPredicate result;
  result.kind = Kind::RandomChance;
  if (chance->is_number()) {
    result.chance = LOAM_TRY(read_number(*chance));
    return result;
  }
  const auto* members = LOAM_TRY(expect_object(*chance, "chance"));
  LOAM_TRY(check_fields(*members, {"type", "amount"}));
  const nlohmann::json* type_value = member(*chance, "type");
  if (type_value == nullptr) return fail("chance type is missing");
  const ResourceId type = LOAM_TRY(read_id(*type_value, "chance type"));
  if (type.ns != kDefaultNamespace || type.path != "enchantment_level") return fail("unsupported chance provider");
  const nlohmann::json* amount = member(*chance, "amount");
  if (amount == nullptr) return fail("chance amount is missing");
  // The level value counts its own nesting from 0, so the depth of the surrounding predicate does
  // not reduce how far it may nest.
  result.chance_by_level = LOAM_TRY(LevelBasedValue::parse(*amount, 0));
  return result;
}

// Appends one term for each flag present, flying before on-ground whatever the order in the
// document. An absent flag adds no term and so leaves that state unconstrained.
Result<void> add_flags(const nlohmann::json& flags, std::vector<LocationPredicate>& terms) {
  const auto* members = LOAM_TRY(expect_object(flags, "entity flags"));
  LOAM_TRY(check_fields(*members, {"is_flying", "is_on_ground"}));
  for (auto [name, kind] : {std::pair{"is_flying", Kind::Flying}, std::pair{"is_on_ground", Kind::OnGround}}) {
    const nlohmann::json* flag = member(flags, name);
    if (flag == nullptr) continue;
    if (!flag->is_boolean()) return fail("entity flag is not boolean");
    terms.push_back(flag_term(kind, flag->get<bool>()));
  }
  return {};
}

// Without "horizontal_speed" there is no term at all. With an empty bounds object there is one
// that has neither limit and holds at any speed.
Result<std::optional<LocationPredicate>> parse_movement(const nlohmann::json& movement) {
  const auto* members = LOAM_TRY(expect_object(movement, "entity movement"));
  LOAM_TRY(check_fields(*members, {"horizontal_speed"}));
  const nlohmann::json* speed = member(movement, "horizontal_speed");
  if (speed == nullptr) return std::nullopt;
  const auto* bounds = LOAM_TRY(expect_object(*speed, "horizontal speed bounds"));
  LOAM_TRY(check_fields(*bounds, {"min", "max"}));
  LocationPredicate result;
  result.kind = Kind::HorizontalSpeed;
  result.min_speed = LOAM_TRY(read_speed_bound(*bounds, "min"));
  result.max_speed = LOAM_TRY(read_speed_bound(*bounds, "max"));
  // Equal bounds are a valid range. Both are finite and non-negative by now, so this only refuses
  // a min above the max, such as 5 and 3.
  if (result.min_speed && result.max_speed && !(*result.min_speed <= *result.max_speed)) {
    return fail("invalid horizontal speed range");
  }
  return result;
}

// The lower limit of 1 keeps the remainder in evaluate from dividing by zero, and the upper limit
// makes the narrowing to 32 bits exact.
Result<LocationPredicate> parse_periodic_tick(const nlohmann::json& value) {
  const std::optional<std::int64_t> period = data_document::as_i64(value);
  if (!period || *period < 1 || *period > std::numeric_limits<std::int32_t>::max()) {
    return fail("invalid periodic tick");
  }
  LocationPredicate result;
  result.kind = Kind::PeriodicTick;
  result.period = static_cast<std::int32_t>(*period);
  return result;
}

// The block set has three spellings: "#" and a tag id, a single id, or a list of ids. Only the
// first depends on the tag map at evaluation; the other two carry their blocks with them.
Result<LocationPredicate> parse_affected_by(const nlohmann::json& value) {
  const auto* members = LOAM_TRY(expect_object(value, "movement predicate"));
  LOAM_TRY(check_fields(*members, {"block"}));
  const nlohmann::json* block = member(value, "block");
  if (block == nullptr) return fail("movement block predicate is missing");
  const auto* block_members = LOAM_TRY(expect_object(*block, "block predicate"));
  LOAM_TRY(check_fields(*block_members, {"blocks"}));
  const nlohmann::json* blocks = member(*block, "blocks");
  if (blocks == nullptr) return fail("block set is missing");
  if (const std::string* text = blocks->get_ptr<const std::string*>()) {
    LocationPredicate result;
    if (text->starts_with('#')) {
      result.kind = Kind::BlockTag;
      result.tag = LOAM_TRY(ResourceId::parse(std::string_view(*text).substr(1)));
    } else {
      result.kind = Kind::BlockSet;
      // Stored in the text form of ResourceId, because evaluate compares it with the context's
      // namespace:path text and does no conversion there.
      result.blocks.insert(LOAM_TRY(ResourceId::parse(*text)).to_string());
    }
    return result;
  }
  if (!blocks->is_array()) return fail("invalid block set");
  LocationPredicate result;
  result.kind = Kind::BlockSet;
  // A list element goes to the id parser as written, so "#" has no tag meaning here. An empty list
  // gives a term that matches no block.
  for (const nlohmann::json& element : *blocks) result.blocks.insert(LOAM_TRY(read_id(element, "block")).to_string());
  return result;
}

// Only the entity "this" is supported. The result is an all_of even for a single property, and an
// empty predicate object becomes an all_of without terms, which holds for every entity.
Result<LocationPredicate> parse_entity_properties(const nlohmann::json& value) {
  const nlohmann::json* entity = member(value, "entity");
  if (entity == nullptr || !entity->is_string() || entity->get_ref<const std::string&>() != "this") {
    return fail("unsupported entity target");
  }
  const nlohmann::json* predicate = member(value, "predicate");
  if (predicate == nullptr) return fail("entity predicate is missing");
  const auto* members = LOAM_TRY(expect_object(*predicate, "entity predicate"));
  LOAM_TRY(check_fields(*members, {"voxelmoor:flags", "voxelmoor:vehicle", "voxelmoor:movement_affected_by",
                                   "voxelmoor:movement", "voxelmoor:periodic_tick"}));
  // The terms go in this fixed order whatever the order of the members.
  LocationPredicate result;
  // Evaluation stops at the first false term, so this order decides which failures surface: an
  // entity that already fails its flags never reaches the block tag, which is looked up last.
  result.kind = Kind::AllOf;
  if (const nlohmann::json* flags = member(*predicate, "voxelmoor:flags")) LOAM_TRY(add_flags(*flags, result.terms));
  if (const nlohmann::json* vehicle = member(*predicate, "voxelmoor:vehicle")) {
    const auto* vehicle_members = LOAM_TRY(expect_object(*vehicle, "vehicle predicate"));
    // Only an empty object is accepted. It asks that the entity rides something, without a
    // condition on what.
    if (!vehicle_members->empty()) return fail("unsupported vehicle predicate");
    result.terms.push_back(flag_term(Kind::Passenger, true));
  }
  if (const nlohmann::json* movement = member(*predicate, "voxelmoor:movement")) {
    std::optional<LocationPredicate> speed = LOAM_TRY(parse_movement(*movement));
    if (speed) result.terms.push_back(std::move(*speed));
  }
  if (const nlohmann::json* period = member(*predicate, "voxelmoor:periodic_tick")) {
    result.terms.push_back(LOAM_TRY(parse_periodic_tick(*period)));
  }
  if (const nlohmann::json* affected = member(*predicate, "voxelmoor:movement_affected_by")) {
    result.terms.push_back(LOAM_TRY(parse_affected_by(*affected)));
  }
  return result;
}

}  // namespace

// The returned pointer refers into `value` and is valid only while that document lives unchanged.
Result<const nlohmann::json::object_t*> expect_object(const nlohmann::json& value, std::string_view name) {
  const auto* members = value.get_ptr<const nlohmann::json::object_t*>();
  if (members == nullptr) return fail(fmt::format("{} is not an object", name));
  return members;
}

// An unknown member is an error, so a condition that cannot be evaluated is not silently dropped.
// Nothing is said about members that are absent; callers test the required ones themselves.
Result<void> check_fields(const nlohmann::json::object_t& members, std::initializer_list<std::string_view> allowed) {
  for (const auto& [name, value] : members) {
    bool known = false;
    for (std::string_view one : allowed) known = known || name == one;
    if (!known) return fail("unsupported location predicate field");
  }
  return {};
}

// The finite test comes after the narrowing: 1e39 is finite as a double but not as a float, and is
// refused.
Result<float> read_number(const nlohmann::json& value) {
  if (!value.is_number()) return fail("expected a number");
  const auto number = static_cast<float>(value.get<double>());
  if (!std::isfinite(number)) return fail("non-finite location value");
  return number;
}

// `name` appears only in the message for a value that is not a string; a malformed id reports the
// error of ResourceId::parse unchanged.
Result<ResourceId> read_id(const nlohmann::json& value, std::string_view name) {
  const std::string* text = value.get_ptr<const std::string*>();
  if (text == nullptr) return fail(fmt::format("{} is not an identifier", name));
  return ResourceId::parse(*text);
}

std::string display_key(const ResourceId& id) { return fmt::format("{}:{}", id.ns, id.path); }

// The depth test comes before anything else and bounds the recursion. With a limit of 32 and the
// top at depth 0, a term at depth 32 is still read and one at depth 33 is refused.
Result<LocationPredicate> parse(const nlohmann::json& value, std::uint32_t depth) {
  if (depth > LocationPredicate::kMaxDepth) return fail("location predicate nesting is too deep");
  const auto* members = LOAM_TRY(expect_object(value, "location predicate"));
  const nlohmann::json* type_value = member(value, "type");
  if (type_value == nullptr) return fail("location predicate type is missing");
  const ResourceId type = LOAM_TRY(read_id(*type_value, "type"));
  if (type.ns != kDefaultNamespace) return fail("unsupported location predicate namespace");
  const std::string& path = type.path;
  if (path == "all_of" || path == "any_of") {
    LOAM_TRY(check_fields(*members, {"type", "terms"}));
    return parse_terms(value, path == "all_of" ? Kind::AllOf : Kind::AnyOf, depth);
  }
  if (path == "inverted") {
    LOAM_TRY(check_fields(*members, {"type", "term"}));
    const nlohmann::json* term = member(value, "term");
    if (term == nullptr) return fail("missing inverted term");
    LocationPredicate result;
    result.kind = Kind::Inverted;
    // Exactly one term is stored here, which evaluate relies on when it takes the first term of an
    // inverted predicate without looking at the size.
    result.terms.push_back(LOAM_TRY(parse(*term, depth + 1)));
    return result;
  }
  if (path == "random_chance") {
    LOAM_TRY(check_fields(*members, {"type", "chance"}));
    return parse_random_chance(value);
  }
  if (path == "entity_properties") {
    LOAM_TRY(check_fields(*members, {"type", "entity", "predicate"}));
    return parse_entity_properties(value);
  }
  if (path == "enchantment_active_check") {
    LOAM_TRY(check_fields(*members, {"type", "active"}));
    const nlohmann::json* active = member(value, "active");
    if (active == nullptr || !active->is_boolean()) return fail("active flag is missing");
    return flag_term(Kind::EnchantmentActive, active->get<bool>());
  }
  return fail(fmt::format("unsupported location predicate {}", path));
}

// An absent bound means no limit, while a present one must be a finite number. Negative bounds are
// refused because evaluate compares squares: -2 would act like 2.
Result<std::optional<double>> read_speed_bound(const nlohmann::json::object_t& bounds, std::string_view name) {
  const auto found = bounds.find(name);
  if (found == bounds.end()) return std::nullopt;
  if (!found->second.is_number()) return fail("invalid horizontal speed");
  const auto bound = found->second.get<double>();
  if (!std::isfinite(bound) || bound < 0.0) return fail("invalid horizontal speed bound");
  return bound;
}

// Terms run in stored order and the walk ends at the first one that decides. A later term then
// neither reports its failure nor takes its random draw, so reordering terms can change both the
// outcome and the random stream.
Result<bool> evaluate(const LocationPredicate& predicate, const LocationContext& context, const BlockTagMap* block_tags,
                      Lcg48Random& random) {
  switch (predicate.kind) {
    case Kind::Always: return true;
    case Kind::AllOf:
      for (const LocationPredicate& term : predicate.terms) {
        if (!LOAM_TRY(evaluate(term, context, block_tags, random))) return false;
      }
      return true;
    case Kind::AnyOf:
      for (const LocationPredicate& term : predicate.terms) {
        if (LOAM_TRY(evaluate(term, context, block_tags, random))) return true;
      }
      return false;
    // A failure inside the term is passed on and not negated, so an unavailable tag does not turn
    // into true.
    case Kind::Inverted: return !LOAM_TRY(evaluate(predicate.terms[0], context, block_tags, random));
    case Kind::EnchantmentActive: return context.enchantment_active == predicate.flag;
    case Kind::Flying: return context.flying == predicate.flag;
    case Kind::OnGround: return context.on_ground == predicate.flag;
    case Kind::Passenger: return context.passenger == predicate.flag;
    case Kind::BlockSet: return predicate.blocks.contains(context.block);
    case Kind::BlockTag: {
      if (block_tags == nullptr) return fail("location block tag unavailable");
      const auto found = block_tags->find(predicate.tag);
      if (found == block_tags->end()) return fail("location block tag unavailable");
      return found->second.contains(context.block);
    }
    case Kind::HorizontalSpeed: {
      // The bounds are in blocks per second, the velocity in blocks per tick.
      const double x = 20.0 * context.velocity_x;
      const double z = 20.0 * context.velocity_z;
      // Vertical speed does not count. Velocities of 0.3 and 0.4 give 6 and 8 blocks per second
      // and a square of 100, so a max of 10 holds and a max of 9, squared to 81, does not.
      const double speed_sq = x * x + z * z;
      // Written as a negated comparison so that a NaN speed fails a bound instead of passing it.
      if (predicate.min_speed && !(speed_sq >= *predicate.min_speed * *predicate.min_speed)) return false;
      if (predicate.max_speed && !(speed_sq <= *predicate.max_speed * *predicate.max_speed)) return false;
      return true;
    }
    // Tick 0 satisfies every period; a period of 20 holds at ticks 0, 20 and 40.
    case Kind::PeriodicTick: return context.tick % predicate.period == 0;
    case Kind::RandomChance: {
      // Drawn before the threshold is known, so the stream advances whatever the chance.
      const float draw = random.next_float();
      const float threshold =
          predicate.chance_by_level ? predicate.chance_by_level->evaluate(context.level) : predicate.chance;
      // The comparison is strict and a draw may be 0, so a chance of 0 never holds. Draws stay
      // below 1, so a chance of 1 always does.
      return threshold > draw;
    }
  }
  return false;
}

// Visits every term, also those that evaluation might skip, and adds to `tags` without clearing
// it, so one set can collect the tags of several predicates.
void collect_tags(const LocationPredicate& predicate, std::set<ResourceId>& tags) {
  if (predicate.kind == Kind::BlockTag) tags.insert(predicate.tag);
  for (const LocationPredicate& term : predicate.terms) collect_tags(term, tags);
}

}  // namespace loam::location_predicate
