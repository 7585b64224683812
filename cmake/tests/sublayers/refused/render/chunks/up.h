#pragma once

#include "render/items/i.h"
#include "render/world/view.h"
#include "render/particles/p.h"
