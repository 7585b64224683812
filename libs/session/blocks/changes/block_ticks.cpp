/*
 * Files the record of an ended falling block in the change state, or drops it.
 */
#include "session/blocks/changes/block_ticks.h"

#include <utility>

#include "session/blocks/changes/pipeline.h"
#include "session/residency/nbt_uuid.h"

namespace loam::block_ticks {

void file_ended_falling_block(BlockChangeState& changes, EndedFallingBlock record) {
  bool keep = false;
  // Saved data is judged by its UUID alone, and an unreadable one drops the record. Without saved
  // data, both flags must be nonzero too.
  if (record.saved_data) {
    const Result<std::optional<SavedUuid>> uuid = nbt_uuid::read(*record.saved_data, "UUID");
    keep = uuid && uuid->has_value();
  } else {
    keep = record.state.has_value() && record.first_flag != 0 && record.second_flag != 0 &&
           record.position == record.previous_position;
  }
  if (keep) changes.ended_falling_blocks.push_back(std::move(record));
}

}  // namespace loam::block_ticks
