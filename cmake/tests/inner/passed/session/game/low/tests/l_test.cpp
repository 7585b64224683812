#include "session/game/low/l.h"
