/*
 * Produces the bytes of queue buffer writes, which come either as ready data or as a callback that
 * fills a span. For the threaded route, write_staged asks its caller for a destination for each
 * non-empty write, and write_side_by_side then copies on the calling thread or cuts the work into
 * pieces for a parallel loop. DeviceImpl::write_buffers is the serial route: it ignores the thread
 * count and sends each write through write_buffer.
 */
#include <algorithm>
#include <cstring>
#include <vector>

#include "gpu/gpu_backend.h"
#include "platform/parallel.h"

namespace loam::gpu::backend {
namespace {

// Small enough that the threads finish close together, large enough that taking a piece costs
// nothing beside making it.
constexpr std::uint64_t kPiece = std::uint64_t{1} << 20;
// Starting a thread costs about what filling this much fresh memory does.
constexpr std::uint64_t kBytesPerThread = std::uint64_t{4} << 20;

struct Piece {
  std::uint8_t* to = nullptr;
  const Queue::BufferWrite* write = nullptr;
  // Offset inside the write; `to` has already been moved on by it, so only the source side adds
  // it.
  std::uint64_t at = 0;
  std::uint64_t size = 0;
};

void make(const Piece& piece) {
  const Queue::BufferWrite& write = *piece.write;
  if (write.fill) {
    write.fill({piece.to, static_cast<std::size_t>(piece.size)}, piece.at);
  } else {
    std::memcpy(piece.to, write.data.data() + piece.at, static_cast<std::size_t>(piece.size));
  }
}

}  // namespace

void DeviceImpl::write_buffers(std::span<const Queue::BufferWrite> writes, std::size_t) {
  std::vector<std::uint8_t> filled;
  for (const Queue::BufferWrite& write : writes) {
    if (!write.fill) {
      write_buffer(*write.buffer, write.offset, write.data);
      continue;
    }
    // Zeroed for each write, so bytes the callback leaves alone never show the previous write's
    // data.
    filled.assign(static_cast<std::size_t>(write.size), 0);
    make({filled.data(), &write, 0, write.size});
    write_buffer(*write.buffer, write.offset, filled);
  }
}

void write_side_by_side(std::span<const PlacedWrite> writes, std::size_t threads) {
  std::uint64_t total = 0;
  for (const PlacedWrite& placed : writes) total += placed.write->bytes();
  // The division rounds down: 7 MiB gives one worker and stays serial, 8 MiB gives two if
  // `threads` allows.
  const std::size_t workers = static_cast<std::size_t>(std::min<std::uint64_t>(threads, total / kBytesPerThread));
  if (workers <= 1) {
    for (const PlacedWrite& placed : writes)
      if (placed.write->bytes() != 0) make({placed.to, placed.write, 0, placed.write->bytes()});
    return;
  }
  std::vector<Piece> pieces;
  pieces.reserve(static_cast<std::size_t>(total / kPiece) + writes.size());
  for (const PlacedWrite& placed : writes) {
    const std::uint64_t unit = std::max<std::uint64_t>(placed.write->unit, 1);
    // The largest multiple of the unit within kPiece, or one whole unit if that is larger, so no
    // callback starts mid-unit: 3000 gives 1047000, 2 MiB gives 2 MiB.
    const std::uint64_t piece = std::max(unit, kPiece / unit * unit);
    const std::uint64_t size = placed.write->bytes();
    for (std::uint64_t at = 0; at < size; at += piece)
      pieces.push_back({placed.to + at, placed.write, at, std::min(piece, size - at)});
  }
  platform::parallel_for("voxelmoor-gpu-copy", workers, pieces.size(), [&](std::size_t i) { make(pieces[i]); });
}

void write_staged(std::span<const Queue::BufferWrite> writes, std::size_t threads,
                  const std::function<std::uint8_t*(const Queue::BufferWrite&)>& stage) {
  std::vector<PlacedWrite> placed;
  placed.reserve(writes.size());
  for (const Queue::BufferWrite& write : writes)
    if (write.bytes() != 0) placed.push_back({stage(write), &write});
  // Every destination has been staged by now, in order and on the calling thread; only the filling
  // is spread out.
  write_side_by_side(placed, threads);
}

}  // namespace loam::gpu::backend
