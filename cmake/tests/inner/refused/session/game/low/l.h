#pragma once

#include "session/game/top/t.h"
