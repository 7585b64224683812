#pragma once

#include "session/blocks/down/d.h"
