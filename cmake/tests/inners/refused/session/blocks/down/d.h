#pragma once

#include "session/blocks/up/u.h"
