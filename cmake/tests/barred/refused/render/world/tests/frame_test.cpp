#include "render/world/frame.h"
#include "session/game/player/queries.h"
