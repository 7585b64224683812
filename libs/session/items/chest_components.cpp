#include "session/items/chest_components.h"

namespace loam::chest_components {

// Chest contents are read with the saved item lists, which do not exist yet; until then every chest
// patch is refused here, so such chests stay unresolved and keep their data unchanged.
Result<ChestComponents> read(const NbtTag& components) {
  if (!components.compound()) return fail("item components are not a compound");
  return fail("unsupported or duplicate chest item component");
}

}  // namespace loam::chest_components
