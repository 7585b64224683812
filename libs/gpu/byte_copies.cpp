#include <algorithm>
#include <cstring>
#include <vector>

#include "gpu/gpu_backend.h"
#include "platform/parallel.h"

namespace loam::gpu::backend {
namespace {

// Small enough that the threads finish close together, large enough that taking a piece costs
// nothing beside copying it.
constexpr std::size_t kPiece = std::size_t{1} << 20;
// Starting a thread costs about what copying this much fresh memory does.
constexpr std::size_t kBytesPerThread = std::size_t{4} << 20;

}  // namespace

void copy_side_by_side(std::span<const ByteCopy> copies, std::size_t threads) {
  std::size_t total = 0;
  for (const ByteCopy& copy : copies) total += copy.size;
  const std::size_t workers = std::min(threads, total / kBytesPerThread);
  if (workers <= 1) {
    for (const ByteCopy& copy : copies)
      if (copy.size != 0) std::memcpy(copy.to, copy.from, copy.size);
    return;
  }
  std::vector<ByteCopy> pieces;
  pieces.reserve(total / kPiece + copies.size());
  for (const ByteCopy& copy : copies)
    for (std::size_t at = 0; at < copy.size; at += kPiece)
      pieces.push_back({copy.to + at, copy.from + at, std::min(kPiece, copy.size - at)});
  platform::parallel_for("voxelmoor-gpu-copy", workers, pieces.size(), [&](std::size_t i) {
    std::memcpy(pieces[i].to, pieces[i].from, pieces[i].size);
  });
}

}  // namespace loam::gpu::backend
