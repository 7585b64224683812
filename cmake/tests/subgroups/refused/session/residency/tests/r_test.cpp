#include "session/game/g.h"
#include "session/residency/r.h"
