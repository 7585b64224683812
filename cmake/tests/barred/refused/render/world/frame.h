#pragma once

#include "session/entities/view.h"
#include "session/game/state/game.h"
