#pragma once

#include "render/chunks/mesh.h"
#include "render/items/i.h"
