#pragma once

#include "session/game/g.h"
