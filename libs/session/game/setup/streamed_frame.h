#pragma once

// The frame step of a game whose chunks stream in: the game pulls from its chunk source before the
// ticks the frame holds and again after them, so a delivery the ticks asked for is read without
// waiting a frame.

#include "core/error.h"
#include "session/game/state/frame_driver.h"
#include "session/residency/chunk_stream.h"

namespace loam {

struct LoadedGame;

namespace streamed_frame {

// One streaming step over the game: the game's notices, windows and delivery queue.
Result<void> pull(LoadedGame& game, ChunkStream& stream);

// A streaming error ends play; the game has advanced only when the first pull succeeded.
Result<void> advance(LoadedGame& game, ChunkStream& stream, FrameDuration elapsed);

}  // namespace streamed_frame
}  // namespace loam
