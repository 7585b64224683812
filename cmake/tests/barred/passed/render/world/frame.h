#pragma once

#include "session/entities/view.h"
#include "session/gamelike/other.h"
