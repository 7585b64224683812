#pragma once

#include "session/game/low/l.h"
