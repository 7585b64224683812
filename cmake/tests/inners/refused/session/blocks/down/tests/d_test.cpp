#include "session/blocks/down/d.h"

#include "session/blocks/up/u.h"
