/*
 * Selects the models a blockstate document gives for one set of block properties. Both entry
 * points share `select`, which reads and checks the document and gathers one group of variants per
 * match. Lookups for items stop there, while meshing goes on to resolve and bake every variant of
 * every group through the same reader. The first failure at any stage ends the whole call, so
 * callers never receive a partial selection.
 */
#include "gamedata/client/blockstates.h"

#include <fmt/format.h>

#include "gamedata/documents/data_document.h"

namespace loam::blockstates {
namespace {

// A document must have exactly one of `variants` and `multipart`; both or neither is an error. The
// flag given to `BlockstateModels` records which form was used: false for variants, true for
// multipart.
Result<BlockstateModels> select(const ModelReader& reader, std::string_view block, const StateProperties& properties) {
  const ResourceId id = LOAM_TRY(ResourceId::parse(block));
  const std::string path = id.asset_path("blockstates", "json");
  const std::optional<Bytes> bytes = LOAM_TRY(reader(path));
  if (!bytes) return fail(fmt::format("missing blockstate {}", path));
  const nlohmann::json document = LOAM_TRY(
      with_context(data_document::parse(*bytes), [&] { return fmt::format("invalid blockstate JSON {}", path); }));
  if (!document.is_object()) return fail("blockstate must be an object");
  const nlohmann::json* variants = data_document::member(document, "variants");
  const nlohmann::json* multipart = data_document::member(document, "multipart");
  if (variants != nullptr && multipart != nullptr) return fail("blockstate has both variants and multipart");
  std::vector<std::vector<BlockstateVariant>> groups;
  if (variants != nullptr) {
    if (!variants->is_object()) return fail("blockstate variants must be an object");
    // The loop goes on after a match so that ambiguity is noticed. If two keys both accept the
    // properties, `matches` reaches 2 and the call fails, just as it does with 0. Model entries
    // are parsed only for matching keys, so a malformed entry under another key goes unreported.
    std::size_t matches = 0;
    for (const auto& [key, value] : variants->items()) {
      if (!LOAM_TRY(BlockstateVariantKey::matches(key, properties))) continue;
      ++matches;
      groups.push_back(LOAM_TRY(BlockstateEntry::parse_models(value)));
    }
    // From here on `groups` holds exactly one element.
    if (matches != 1) return fail(fmt::format("blockstate has {} matching variants", matches));
    return BlockstateModels(std::move(groups), false);
  }
  if (multipart != nullptr) {
    if (!multipart->is_array()) return fail("blockstate multipart must be an array");
    // Unlike variants, any number of parts may apply, and their groups keep document order. With
    // three parts of which the first and third hold, `groups` has two elements. If none holds, the
    // result is an empty list of groups, not an error.
    for (const nlohmann::json& part : *multipart) {
      if (!part.is_object()) return fail("multipart entry must be an object");
      // A part without `when` applies unconditionally. A part whose condition fails is skipped
      // before `apply` is looked up, so a missing `apply` matters only for parts that are
      // selected.
      if (const nlohmann::json* when = data_document::member(part, "when")) {
        if (!LOAM_TRY(Multipart::condition_holds(*when, properties))) continue;
      }
      const nlohmann::json* apply = data_document::member(part, "apply");
      if (apply == nullptr) return fail("multipart entry is missing apply");
      groups.push_back(LOAM_TRY(BlockstateEntry::parse_models(*apply)));
    }
    return BlockstateModels(std::move(groups), true);
  }
  return fail("blockstate has neither variants nor multipart");
}

}  // namespace

Result<BlockstateModels> parse_for_items(const GameResources& resources, std::string_view block,
                                         const StateProperties& properties) {
  return select(resolved_model::asset_reader(resources), block, properties);
}

Result<BlockstateSelection> parse_for_meshing(const ModelReader& reader, std::string_view block,
                                              const StateProperties& properties) {
  BlockstateSelection selection;
  // The models must be stored before the loop below, which walks their groups to fill `baked`. One
  // push per group keeps index i of `baked` matched to group i.
  selection.models = LOAM_TRY(select(reader, block, properties));
  selection.baked.reserve(selection.models.groups().size());
  for (const std::vector<BlockstateVariant>& group : selection.models.groups())
    selection.baked.push_back(LOAM_TRY(variant_models(group, reader, block)));
  return selection;
}

Result<std::vector<BlockModel>> variant_models(const std::vector<BlockstateVariant>& variants,
                                               const ModelReader& reader, std::string_view block) {
  std::vector<BlockModel> models;
  models.reserve(variants.size());
  for (const BlockstateVariant& variant : variants) {
    const std::string id = variant.model.to_string();
    const ResolvedModel resolved = LOAM_TRY(with_context(resolved_model::resolve_model(reader, id), [&] {
      return fmt::format("cannot resolve model {} for {}", id, block);
    }));
    // The variant is passed along with the resolved document because it carries the rotation. Two
    // variants naming the same model are therefore resolved and baked separately.
    models.push_back(LOAM_TRY(with_context(BlockModel::load_rotated(resolved.document, variant),
                                           [&] { return fmt::format("cannot bake model {} for {}", id, block); })));
  }
  return models;
}

}  // namespace loam::blockstates
