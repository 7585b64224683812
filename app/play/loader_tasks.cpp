#include "app/play/loader_tasks.h"

#include <utility>

#include "gui/equipment_models.h"

namespace loam::loader_tasks {
namespace {

// Never shown: the loader answers none for any failure.
constexpr std::string_view kResourcesUnusable = "game resources are unusable after a failed loader";

}  // namespace

EquipmentLoad equipment_model_loader(LoaderStateHandle state) {
  return [state = std::move(state)](const EquipmentRequest& request) -> Result<EquipmentLayers> {
    auto guard = state->lock();
    if (!guard) return fail(std::string(kResourcesUnusable));
    return load_equipment_models((*guard)->resources, request);
  };
}

}  // namespace loam::loader_tasks
