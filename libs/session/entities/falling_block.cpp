#include "session/entities/falling_block.h"

namespace loam {

void push_falling_block(std::vector<FallingBlock>& list, FallingBlock block) { list.push_back(block); }

}  // namespace loam
