#include "session/residency/r.h"
