/*
 * Loads a model document through a reader, follows its "parent" entries down to the root, and lays
 * each child over its parent on the way back. "display" and "textures" are merged entry by entry,
 * while other keys replace the inherited value whole. `ModelDisplay::read` then takes the finished
 * document and turns its display contexts into clamped transforms. The reader is passed in, so
 * resolution itself does not depend on where the bytes come from.
 */
#include "models/resolved_model.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <span>
#include <utility>

#include "models/geometry.h"
#include "resources/json_record.h"

namespace loam {

namespace {

// A written translation is multiplied by one sixteenth and then clamped, so 8 becomes 0.5, and 100
// becomes 6.25 and is held at 5.
constexpr float kTranslationUnit = 0.0625f;
constexpr float kTranslationLimit = 5.0f;
constexpr float kScaleLimit = 4.0f;

// Right-hand contexts whose value stands for the left hand too when a document gives only the right.
constexpr std::array<std::pair<std::string_view, std::string_view>, 2> kHandPairs = {{
    {"thirdperson_righthand", "thirdperson_lefthand"},
    {"firstperson_righthand", "firstperson_lefthand"},
}};

// Keeps the visited chain as the caller gave it, whichever way the resolution ends.
class ChainLink {
 public:
  // The id is pushed here and popped in the destructor, so each early error return in the
  // resolution also restores the chain. Copying is disabled because a second destructor would pop
  // an id that belongs to another level.
  ChainLink(std::vector<ResourceId>& visited, const ResourceId& id) : visited_(visited) { visited_.push_back(id); }
  ~ChainLink() { visited_.pop_back(); }
  ChainLink(const ChainLink&) = delete;
  ChainLink& operator=(const ChainLink&) = delete;

 private:
  std::vector<ResourceId>& visited_;
};

Result<void> merge_objects(nlohmann::json& base, std::string_view key, nlohmann::json& value) {
  if (!value.is_object()) return fail(fmt::format("model {} must be an object", key));
  // Indexing creates a null entry when the parent has none, and the next line turns that into an
  // empty object to merge into.
  nlohmann::json& inherited = base[std::string(key)];
  if (inherited.is_null()) inherited = nlohmann::json::object();
  if (!inherited.is_object()) return fail(fmt::format("inherited model {} must be an object", key));
  if (key == "display") {
    // This has to run before the loop below, which moves the values out of `value`. A child that
    // gives only the right hand also replaces a left hand inherited from its parent; a left hand
    // written in the same document is kept.
    for (const auto& [right, left] : kHandPairs) {
      const auto right_value = value.find(right);
      if (right_value != value.end() && !value.contains(left)) inherited[std::string(left)] = *right_value;
    }
  }
  // Each entry is replaced whole. A child's "gui" with only a scale drops the inherited "gui"
  // rotation and translation, which then fall back to their defaults.
  for (auto& [entry, entry_value] : value.items()) inherited[entry] = std::move(entry_value);
  return {};
}

}  // namespace

Result<DisplayTransform> DisplayTransform::parse(const nlohmann::json* value) {
  DisplayTransform transform;
  if (value == nullptr) return transform;
  if (!value->is_object()) return fail("display transform must be an object");
  transform.translation = LOAM_TRY(resolved_model::parse_display_vector(*value, "translation", {0, 0, 0}));
  transform.rotation = LOAM_TRY(resolved_model::parse_display_vector(*value, "rotation", {0, 0, 0}));
  transform.scale = LOAM_TRY(resolved_model::parse_display_vector(*value, "scale", {1, 1, 1}));
  for (float& component : transform.translation) {
    component = std::clamp(component * kTranslationUnit, -kTranslationLimit, kTranslationLimit);
  }
  for (float& component : transform.scale) component = std::clamp(component, -kScaleLimit, kScaleLimit);
  return transform;
}

Result<ModelDisplay> ModelDisplay::read(const ResolvedModel& model) {
  static constexpr std::array<std::pair<std::string_view, DisplayTransform ModelDisplay::*>, 6> kContexts = {{
      {"thirdperson_righthand", &ModelDisplay::thirdperson_righthand},
      {"thirdperson_lefthand", &ModelDisplay::thirdperson_lefthand},
      {"firstperson_righthand", &ModelDisplay::firstperson_righthand},
      {"firstperson_lefthand", &ModelDisplay::firstperson_lefthand},
      {"ground", &ModelDisplay::ground},
      {"gui", &ModelDisplay::gui},
  }};
  ModelDisplay display;
  const auto contexts = model.document.find("display");
  // A context that is absent, or a "display" that is not an object, passes a null pointer on and
  // so yields the default transform.
  for (const auto& [name, field] : kContexts) {
    const nlohmann::json* value = nullptr;
    if (contexts != model.document.end() && contexts->is_object()) {
      if (const auto found = contexts->find(name); found != contexts->end()) value = &*found;
    }
    display.*field = LOAM_TRY(DisplayTransform::parse(value));
  }
  if (const auto light = model.document.find("gui_light"); light != model.document.end()) {
    // A missing key keeps the default, `Side`. A value that is not a string equals neither word
    // and is refused like an unknown one.
    if (*light == "front") {
      display.gui_light = GuiLight::Front;
    } else if (*light != "side") {
      return fail("unsupported GUI light mode");
    }
  }
  return display;
}

namespace resolved_model {

// The reader keeps a reference, so `resources` must outlive it.
ModelReader asset_reader(const GameResources& resources) {
  return [&resources](std::string_view path) { return resources.read_asset(path); };
}

ResolvedModel generated_model() {
  return ResolvedModel{{{"gui_light", "front"}, {"textures", {{"particle", "#layer0"}}}}, true};
}

Result<ResolvedModel> resolve_model(const ModelReader& reader, std::string_view id) {
  const ResourceId parsed = LOAM_TRY(ResourceId::parse(id));
  std::vector<ResourceId> visited;
  return resolve_model_parents(reader, parsed, visited);
}

Result<ResolvedModel> resolve_model_parents(const ModelReader& reader, const ResourceId& id,
                                            std::vector<ResourceId>& visited) {
  // The limit counts the requested model as well, and it is tested before the built-in model is
  // recognised. With 128 ids already on the chain, even `builtin/generated` is refused as the next
  // parent.
  if (visited.size() >= kMaxParentChain) return fail(fmt::format("model parent chain exceeds {}", kMaxParentChain));
  // For a model A whose parent B names A again, the chain holds A and B when A comes up a third
  // time, and the resolution stops there. Without this, such a loop would run on to the length
  // limit.
  if (std::ranges::find(visited, id) != visited.end()) {
    return fail(fmt::format("cyclic model parent: {}:{}", id.ns, id.path));
  }
  if (id.ns == kDefaultNamespace && id.path == "builtin/generated") return generated_model();
  const ChainLink link(visited, id);

  const std::string path = id.asset_path("models", "json");
  const std::optional<Bytes> bytes = LOAM_TRY(reader(path));
  if (!bytes) return fail(fmt::format("missing model {}", path));
  auto parsed = json_record::parse(std::span<const std::uint8_t>(*bytes));
  if (!parsed) return std::unexpected(std::move(parsed).error().context(fmt::format("invalid model JSON {}", path)));
  nlohmann::json document = std::move(parsed->value);
  if (!document.is_object()) return fail(fmt::format("model {} must be an object", path));

  ResolvedModel base;
  if (const auto parent = document.find("parent"); parent != document.end()) {
    if (!parent->is_string()) return fail("model parent must be a resource identifier");
    const ResourceId parent_id = LOAM_TRY(ResourceId::parse(parent->get_ref<const std::string&>()));
    // The parent is fully resolved before anything of this document is merged, so the nearest
    // document has the last word.
    base = LOAM_TRY(resolve_model_parents(reader, parent_id, visited));
  }
  // The flag can only come from the built-in root. One "elements" key anywhere between that root
  // and the requested model clears it, and nothing sets it again.
  if (document.contains("elements")) base.generated = false;
  for (auto& [key, value] : document.items()) {
    if (key == "parent") continue;
    if (key == "display" || key == "textures") {
      LOAM_TRY(merge_objects(base.document, key, value));
    } else {
      base.document[key] = std::move(value);
    }
  }
  return base;
}

Result<std::array<float, 3>> parse_display_vector(const nlohmann::json& object, std::string_view key,
                                                  const std::array<float, 3>& fallback) {
  const auto found = object.find(key);
  if (found == object.end()) return fallback;
  if (!found->is_array()) return fail("display vector must be an array");
  if (found->size() != 3) return fail("display vector must have three coordinates");
  std::array<float, 3> vector{};
  for (std::size_t i = 0; i < 3; ++i) {
    const nlohmann::json& element = (*found)[i];
    if (!element.is_number()) return fail("display coordinate must be a number");
    vector[i] = geometry::round_to_f32(element.get<double>());
    // Finiteness is tested after narrowing, since a number such as 1e39 is finite as a double but
    // too large for a float.
    if (!std::isfinite(vector[i])) return fail("display coordinate must be finite");
  }
  return vector;
}

}  // namespace resolved_model
}  // namespace loam
