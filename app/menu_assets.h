#pragma once

// animation_frames.cpp reads JSON numbers through this header until it moves to the model library.
#include "gui/menu_assets.h"
