/*
 * Checks how entity types and their flags are worked out from class files. The tests start from a
 * small set of registry tables, let RegistryArchive turn them into class bytes, and may then
 * replace or remove entries in its classes map before build_from reads the result. A declared
 * field gives the type's id, its generic signature names the entity class, and the flag comes from
 * following the superclasses up to Entity. The failure tests break one of these steps and compare
 * the whole message.
 */
#include "resources/entity_types.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "registry_fixture.h"

namespace loam {
namespace {

using testing::ClassFileBuilder;
using testing::RegistryArchive;
using testing::RegistryTables;

constexpr std::string_view kTypesEntry = "net/voxelmoor/world/entity/EntityTypes.class";
// A field descriptor, with L in front and a semicolon behind, unlike the archive path above. It
// cannot carry a type argument, so the entity class has to come from the signature.
constexpr std::string_view kType = "Lnet/voxelmoor/world/entity/EntityType;";

// Success gives "ok", so a case that should fail but builds shows up as a difference in text.
std::string entity_types_error_of(const Result<EntityTypes>& result) { return result ? "ok" : result.error().to_string(); }

// Makes a declarations class with a single field. The descriptor is the same throughout; nullopt
// omits the generic signature.
std::vector<std::uint8_t> declarations(std::string_view field, std::optional<std::string_view> signature) {
  ClassFileBuilder file("net/voxelmoor/world/entity/EntityTypes");
  file.field(testing::kAccPublicStaticFinal, field, kType, signature);
  return file.build();
}

TEST(EntityTypes, FlagsFollowTheClassChainBelowTheBaseClass) {
  auto types = testing::build_from<EntityTypes>(RegistryArchive(RegistryTables::small()));
  ASSERT_TRUE(types) << types.error().to_string();
  // 1 means that a class below Entity overrides the base method, 0 that none does, and 2 that the
  // id is not a known type.
  EXPECT_EQ(types->flag_of("voxelmoor:boat"), 1);
  EXPECT_EQ(types->flag_of("voxelmoor:zombie"), 0);  // Zombie -> Mob -> Entity: only the base method
  EXPECT_EQ(types->flag_of("voxelmoor:item"), 0);
  EXPECT_EQ(types->flag_of("voxelmoor:pig"), 2);
  // The field BOAT gives the id boat, and ids are compared exactly.
  EXPECT_EQ(types->flag_of("voxelmoor:BOAT"), 2);
  EXPECT_EQ(types->types().size(), 3u);
}

TEST(EntityTypes, AnOverrideInASuperclassBelowTheBaseCounts) {
  RegistryTables tables = RegistryTables::small();
  // No method is given for ChestBoat, so the 1 has to come from Boat. Names here are relative to
  // the entity package.
  tables.entity_classes.push_back({.name = "vehicle/ChestBoat", .super_name = "vehicle/Boat"});
  tables.entity_types.push_back({"CHEST_BOAT", "vehicle/ChestBoat"});
  auto types = testing::build_from<EntityTypes>(RegistryArchive(tables));
  ASSERT_TRUE(types) << types.error().to_string();
  EXPECT_EQ(types->flag_of("voxelmoor:chest_boat"), 1);
}

TEST(EntityTypes, DeclarationFailures) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> types;
    std::string expected;
  };
  // Two cases fail beyond the signature: Ghost is well formed but has no class file, and a class
  // without fields is readable but gives no types. The broken bytes hold the magic number, a zero
  // version and a constant pool count of 0; the class file format needs at least 1 there.
  const std::vector<Case> cases = {
      {"lower-case field",
       declarations("zombie", "Lnet/voxelmoor/world/entity/EntityType<Lnet/voxelmoor/world/entity/monster/Zombie;>;"),
       "unsupported entity field name"},
      {"no signature", declarations("ZOMBIE", std::nullopt), "entity type has no generic signature"},
      {"wildcard", declarations("ZOMBIE", "Lnet/voxelmoor/world/entity/EntityType<*>;"),
       "unsupported entity type signature"},
      {"class outside the package",
       declarations("ZOMBIE", "Lnet/voxelmoor/world/entity/EntityType<Lnet/other/Zombie;>;"),
       "invalid entity class name"},
      {"missing class",
       declarations("GHOST", "Lnet/voxelmoor/world/entity/EntityType<Lnet/voxelmoor/world/entity/Ghost;>;"),
       "entity class net/voxelmoor/world/entity/Ghost is missing"},
      {"no fields", ClassFileBuilder("net/voxelmoor/world/entity/EntityTypes").build(),
       "entity type registry is empty"},
      {"broken declarations",
       {0xCA, 0xFE, 0xBA, 0xBE, 0, 0, 0, 0, 0, 0},
       "invalid entity type declarations: invalid constant pool length"},
  };
  for (const Case& c : cases) {
    // The entity classes stay as small() makes them; the declarations class alone is exchanged.
    RegistryArchive classes(RegistryTables::small());
    classes.classes[std::string(kTypesEntry)] = c.types;
    EXPECT_EQ(entity_types_error_of(testing::build_from<EntityTypes>(classes)), c.expected) << c.what;
  }
  RegistryArchive without(RegistryTables::small());
  // A missing class has its own message, different from that of a class without fields.
  without.classes.erase(std::string(kTypesEntry));
  EXPECT_EQ(entity_types_error_of(testing::build_from<EntityTypes>(without)), "entity type declarations are missing");
}

TEST(EntityTypes, DuplicateDeclaration) {
  ClassFileBuilder file("net/voxelmoor/world/entity/EntityTypes");
  const std::string_view signature =
      "Lnet/voxelmoor/world/entity/EntityType<Lnet/voxelmoor/world/entity/vehicle/Boat;>;";
  file.field(testing::kAccPublicStaticFinal, "BOAT", kType, signature);
  // The repeat has the same name and signature as the first field, and is still refused, not
  // merged.
  file.field(testing::kAccPublicStaticFinal, "BOAT", kType, signature);
  RegistryArchive classes(RegistryTables::small());
  classes.classes[std::string(kTypesEntry)] = file.build();
  EXPECT_EQ(entity_types_error_of(testing::build_from<EntityTypes>(classes)), "duplicate entity type declaration");
}

TEST(EntityTypes, ClassChainFailures) {
  using Overrides = std::map<std::string, std::vector<std::uint8_t>>;
  // edit can change the tables before they become classes, or supply raw bytes by archive path.
  // The bytes are applied last, so they replace a generated class of the same path.
  const auto chain_error = [](const std::function<void(RegistryTables&, Overrides&)>& edit) {
    RegistryTables tables = RegistryTables::small();
    Overrides overrides;
    edit(tables, overrides);
    RegistryArchive classes(tables);
    for (auto& [name, bytes] : overrides) classes.classes[name] = bytes;
    return entity_types_error_of(testing::build_from<EntityTypes>(classes));
  };
  EXPECT_EQ(chain_error([](RegistryTables& t, Overrides&) {
              t.entity_classes.push_back({.name = "Loop", .super_name = "Loop"});
              t.entity_types.push_back({"LOOP", "Loop"});
            }),
            "cyclic entity inheritance");
  EXPECT_EQ(chain_error([](RegistryTables& t, Overrides&) {
              // 70 classes, each extending the next, the last one extending the base class.
              for (int i = 0; i < 70; ++i) {
                // C0 extends C1 and so on up to C69, which extends Entity. Nothing repeats, so the
                // error shows that the length of the chain is limited as well, with the same
                // message as a real cycle.
                t.entity_classes.push_back({.name = fmt::format("C{}", i),
                                            .super_name = i == 69 ? std::string("Entity") : fmt::format("C{}", i + 1)});
              }
              t.entity_types.push_back({"DEEP", "C0"});
            }),
            "cyclic entity inheritance");
  EXPECT_EQ(chain_error([](RegistryTables& t, Overrides&) {
              // Without a superclass name the climb ends before it reaches Entity.
              t.entity_classes.push_back({.name = "Orphan", .super_name = std::nullopt});
              t.entity_types.push_back({"ORPHAN", "Orphan"});
            }),
            "entity superclass is missing");
  EXPECT_EQ(chain_error([](RegistryTables& t, Overrides& probe) {
              t.entity_types.push_back({"ODD", "Odd"});
              // The file found under the path Odd declares itself as Even.
              probe["net/voxelmoor/world/entity/Odd.class"] =
                  ClassFileBuilder("net/voxelmoor/world/entity/Even").build();
            }),
            "entity class name does not match its path");
  EXPECT_EQ(chain_error([](RegistryTables& t, Overrides& probe) {
              t.entity_types.push_back({"ODD", "Odd"});
              // Three bytes end inside the four-byte magic number. The reader's message follows
              // the name of the class.
              probe["net/voxelmoor/world/entity/Odd.class"] = {0xCA, 0xFE, 0xBA};
            }),
            "invalid entity class net/voxelmoor/world/entity/Odd: truncated class");
  EXPECT_EQ(chain_error([](RegistryTables&, Overrides& probe) {
              // This Entity has no methods, so there is nothing a subclass could override. The
              // build fails and does not report 0 for the types.
              probe["net/voxelmoor/world/entity/Entity.class"] =
                  ClassFileBuilder("net/voxelmoor/world/entity/Entity").build();
            }),
            "base entity collision method is missing");
}

}  // namespace
}  // namespace loam
