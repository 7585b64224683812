#pragma once

// The work the play applications hand to the session loaders' threads, which live in libraries that
// cannot reach the application.

#include "render/particles/session_loaders.h"

namespace loam::loader_tasks {

// The equipment model loader's work on one request: the models read from the resources all loaders
// share, under their one lock. A lock left broken by a failed holder fails the request without
// reading, and the loader answers none and goes on serving.
EquipmentLoad equipment_model_loader(LoaderStateHandle state);

}  // namespace loam::loader_tasks
