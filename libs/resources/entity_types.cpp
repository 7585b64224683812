/*
 * Works out, for each entity type declared in the client archive, whether its class or an ancestor
 * below the base entity class defines the collision method. from_archive reads the declarations
 * class, takes the entity class from each field's generic signature and hands it to resolve_class,
 * which climbs the superclasses until one settles the answer. A cache shared by the whole build
 * spares repeated reads of classes that several types inherit from, while the set of visited names
 * is fresh for each field and catches loops. A failure in one type drops the whole registry.
 */
#include "resources/entity_types.h"

#include <fmt/format.h>

#include <algorithm>

#include "core/ascii.h"
#include "resources/class_file.h"

namespace loam {

namespace {

constexpr std::string_view kDeclarationsClass = "net/voxelmoor/world/entity/EntityTypes";
constexpr std::string_view kEntityPackage = "net/voxelmoor/world/entity/";
constexpr std::size_t kMinEntityClassName = 26;  // a name must be longer
constexpr std::string_view kBaseEntityClass = "net/voxelmoor/world/entity/Entity";
constexpr std::string_view kSignaturePrefix = "Lnet/voxelmoor/world/entity/EntityType<L";
constexpr std::string_view kSignatureSuffix = ";>;";
// Deeper chains than this are taken for a loop in a malformed archive.
constexpr std::size_t kMaxEntityChain = 64;

// Upper-case letters, digits and underscores are all that passes, so lowering the case later
// cannot merge two different fields: BOAT becomes voxelmoor:boat.
bool is_field_name(std::string_view name) {
  if (name.empty()) return false;
  for (char c : name) {
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || c == '_')) return false;
  }
  return true;
}

bool is_class_name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '$' || c == '/' || c == '_';
}

}  // namespace

Result<EntityTypes> EntityTypes::from_archive(const ClientArchive& archive) {
  auto bytes = LOAM_TRY(archive.read_entry(fmt::format("{}.class", kDeclarationsClass)));
  if (!bytes) return fail("entity type declarations are missing");
  const auto declarations =
      LOAM_TRY(with_context(class_file::parse_with_signature(*bytes, true), "invalid entity type declarations"));

  EntityTypes registry;
  ClassCache cache;
  for (const class_file::EntityTypeField& field : declarations.entity_type_fields) {
    if (!is_field_name(field.name)) return fail("unsupported entity field name");
    if (!field.signature) return fail("entity type has no generic signature");
    const std::string_view signature = *field.signature;
    // Prefix and suffix take 40 + 3 = 43 characters, so the length test keeps the subtraction
    // below from wrapping. A signature of exactly 43 yields an empty class name, which
    // resolve_class refuses.
    if (signature.size() <= 42 || !signature.starts_with(kSignaturePrefix) || !signature.ends_with(kSignatureSuffix)) {
      return fail("unsupported entity type signature");
    }
    const std::string_view class_name =
        signature.substr(kSignaturePrefix.size(), signature.size() - kSignaturePrefix.size() - kSignatureSuffix.size());
    VisitingSet visiting;
    const bool flag = LOAM_TRY(resolve_class(class_name, archive, cache, visiting));
    if (!registry.types_.emplace(fmt::format("voxelmoor:{}", ascii_lower(field.name)), flag).second) {
      return fail("duplicate entity type declaration");
    }
  }
  if (registry.types_.empty()) return fail("entity type registry is empty");
  return registry;
}

Result<bool> EntityTypes::resolve_class(std::string_view class_name, const ClientArchive& archive, ClassCache& cache,
                                        VisitingSet& visiting) {
  // A finished class is answered before the visiting checks, so a shared ancestor is neither read
  // again nor counted towards the chain.
  if (const auto cached = cache.find(class_name); cached != cache.end()) return cached->second;
  if (class_name.size() <= kMinEntityClassName || !class_name.starts_with(kEntityPackage) ||
      !std::ranges::all_of(class_name, is_class_name_char)) {
    return fail("invalid entity class name");
  }
  // Names stay in the set while their superclasses are resolved: meeting one again is a loop, and
  // the 65th name in one chain fails too.
  if (!visiting.emplace(class_name).second || visiting.size() > kMaxEntityChain) {
    return fail("cyclic entity inheritance");
  }

  auto bytes = LOAM_TRY(archive.read_entry(fmt::format("{}.class", class_name)));
  if (!bytes) return fail(fmt::format("entity class {} is missing", class_name));
  const auto file = LOAM_TRY(with_context(class_file::parse_with_signature(*bytes, false),
                                          [&] { return fmt::format("invalid entity class {}", class_name); }));
  if (file.name != class_name) return fail("entity class name does not match its path");

  bool flag = false;
  if (class_name == kBaseEntityClass) {
    // The base class's own method is the default that every entity has; it says nothing.
    if (!file.defines_collision) return fail("base entity collision method is missing");
  } else if (file.defines_collision) {
    // The nearest definition decides, so the superclasses are not read.
    flag = true;
  } else {
    if (!file.super_name) return fail("entity superclass is missing");
    // A class without the method takes its superclass's answer; a climb that ends at the base
    // class gives false.
    flag = LOAM_TRY(resolve_class(*file.super_name, archive, cache, visiting));
  }
  visiting.erase(visiting.find(class_name));
  cache.emplace(std::string(class_name), flag);
  return flag;
}

std::uint8_t EntityTypes::flag_of(std::string_view name) const {
  const auto found = types_.find(name);
  if (found == types_.end()) return 2;
  return found->second ? 1 : 0;
}

}  // namespace loam
