#pragma once

#include <memory>

#include "app/shell/menu_handle.h"

// The menu as the application driver sees it: the lasting model and one `MenuApp` per menu run, whose
// world preparations run the preparation tasks of both games.
namespace loam {

// The menu as the menu module provides it.
std::unique_ptr<MenuModelHandle> create_menu_model(MenuModelStart start);

}  // namespace loam
