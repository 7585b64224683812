#include "render/chunks/mesh.h"
