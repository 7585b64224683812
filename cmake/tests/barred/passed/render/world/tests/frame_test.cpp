#include "render/world/frame.h"
#include "session/items/stack.h"
