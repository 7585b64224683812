#pragma once

#include "render/items/i.h"
