#pragma once

#include "session/blocks/b.h"
#include "session/residency/r.h"
