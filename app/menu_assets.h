#pragma once

// animation_frames.cpp reads JSON integers through this header until it moves to the model library.
#include "gui/asset_documents.h"
