#include "session/game/low/l.h"

#include "session/game/top/t.h"
