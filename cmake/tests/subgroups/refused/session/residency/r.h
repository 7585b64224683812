#pragma once

#include "session/blocks/b.h"
