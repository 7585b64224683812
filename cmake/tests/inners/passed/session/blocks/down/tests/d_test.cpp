#include "session/blocks/down/d.h"
