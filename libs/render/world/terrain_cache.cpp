#include "render/world/terrain_cache.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <limits>
#include <mutex>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "platform/parallel.h"
#include "platform/thread.h"
#include "render/chunks/moving_parts.h"
#include "session/items/hand_animation.h"

namespace loam::terrain_cache {

namespace {

// How far ahead of its copy a quad of the translucent rebuild is fetched, and the span of one fetch.
constexpr std::size_t kQuadsAhead = 16;
constexpr std::size_t kCacheLine = 64;

}  // namespace

std::uint64_t grown_capacity(std::uint64_t bytes, std::uint64_t max_buffer_size) {
  if (bytes > (std::uint64_t{1} << 63)) return max_buffer_size;
  return std::min(std::bit_ceil(bytes), max_buffer_size);
}

std::uint32_t distance_key(const std::array<float, 3>& centre, const std::array<float, 3>& eye) {
  const float dx = centre[0] - eye[0];
  const float dy = centre[1] - eye[1];
  const float dz = centre[2] - eye[2];
  const float squared = dx * dx + dy * dy + dz * dz;
  const auto bits = std::bit_cast<std::uint32_t>(squared);
  // Negative patterns count down, the rest up above them: one unsigned comparison orders all.
  return (bits & 0x80000000u) ? ~bits : bits | 0x80000000u;
}

bool back_to_front(std::span<const std::array<float, 3>> centres, const std::array<float, 3>& eye) {
  for (std::size_t i = 1; i < centres.size(); ++i) {
    if (distance_key(centres[i - 1], eye) <= distance_key(centres[i], eye)) return false;
  }
  return true;
}

namespace {

// The checks of a rebuild over every translucent quad of the mesh, and the vertex count it makes.
Result<std::uint64_t> translucent_vertices(const WorldMesh& mesh, std::uint64_t max_buffer_size) {
  std::uint64_t quads = 0;
  for (const auto& [pos, chunk] : *mesh.meshes) {
    const std::uint64_t count = chunk->translucent->size();
    if (quads > std::numeric_limits<std::uint64_t>::max() - count) return fail("translucent quad count overflow");
    quads += count;
  }
  if (quads > std::numeric_limits<std::uint64_t>::max() / 6) return fail("translucent vertex count overflow");
  const std::uint64_t vertices = quads * 6;
  if (vertices > std::numeric_limits<std::uint64_t>::max() / kVertexBytes)
    return fail("translucent buffer size overflow");
  if (max_buffer_size < vertices * kVertexBytes) return fail("translucent terrain buffer exceeds GPU limits");
  if (vertices >= (std::uint64_t{1} << 32)) return fail("too many translucent vertices");
  return vertices;
}

// The complement of the distance key, so that ascending order puts the farthest first.
std::uint32_t back_key(const TranslucentQuad& quad, const std::array<float, 3>& eye) {
  return ~distance_key(quad.centre, eye);
}

// Farthest first; equal distances in gathering order (chunks in key order, quads in list order), as
// a stable sort of the gathered quads leaves them.
bool comes_before(const SortedQuad& a, const SortedQuad& b) {
  if (a.key != b.key) return a.key < b.key;
  if (a.pos != b.pos) return a.pos < b.pos;
  return a.index < b.index;
}

// Every translucent quad of the mesh in back-to-front order from `eye`.
std::vector<SortedQuad> sort_all(const WorldMesh& mesh, const std::array<float, 3>& eye, std::uint64_t quads) {
  std::vector<SortedQuad> gathered;
  gathered.reserve(quads);
  for (const auto& [pos, chunk] : *mesh.meshes) {
    const std::vector<TranslucentQuad>& list = *chunk->translucent;
    for (std::uint32_t i = 0; i < list.size(); ++i) gathered.push_back({back_key(list[i], eye), pos, i, &list[i]});
  }
  // Keys first, so the sort compares integers: the key above the quad's place, so that one ascending
  // sort of distinct numbers orders as `comes_before` does.
  std::vector<std::uint64_t> keyed(gathered.size());
  for (std::size_t i = 0; i < gathered.size(); ++i) keyed[i] = std::uint64_t{gathered[i].key} << 32 | i;
  std::sort(keyed.begin(), keyed.end());
  std::vector<SortedQuad> sorted;
  sorted.reserve(keyed.size());
  for (const std::uint64_t k : keyed) sorted.push_back(gathered[static_cast<std::uint32_t>(k)]);
  return sorted;
}

// The chunks whose translucent list in `mesh` is not the one `sorted` was built from, or that only
// one of them has.
std::set<ChunkPos> changed_lists(const TranslucentLists& sorted, const WorldMesh& mesh) {
  std::set<ChunkPos> changed;
  auto was = sorted.begin();
  for (const auto& [pos, chunk] : *mesh.meshes) {
    for (; was != sorted.end() && was->first < pos; ++was) changed.insert(was->first);
    if (was != sorted.end() && was->first == pos) {
      if (!Shared<std::vector<TranslucentQuad>>::same(was->second, chunk->translucent)) changed.insert(pos);
      ++was;
    } else if (!chunk->translucent->empty()) {
      changed.insert(pos);
    }
  }
  for (; was != sorted.end(); ++was) changed.insert(was->first);
  return changed;
}

TranslucentLists lists_of(const WorldMesh& mesh) {
  TranslucentLists lists;
  for (const auto& [pos, chunk] : *mesh.meshes)
    if (!chunk->translucent->empty()) lists.emplace_hint(lists.end(), pos, chunk->translucent);
  return lists;
}

// The order of `previous` (sorted from `eye`) with the quads of the `changed` chunks taken out and
// those they hold in `mesh` now sorted in: the same order a sort of every quad gives, at the cost of
// one pass over the rest.
std::vector<SortedQuad> merge_changed(const std::vector<SortedQuad>& previous, const std::set<ChunkPos>& changed,
                                      const WorldMesh& mesh, const std::array<float, 3>& eye) {
  std::vector<SortedQuad> fresh;
  for (const ChunkPos pos : changed) {
    const auto chunk = mesh.meshes->find(pos);
    if (chunk == mesh.meshes->end()) continue;
    const std::vector<TranslucentQuad>& list = *chunk->second->translucent;
    for (std::uint32_t i = 0; i < list.size(); ++i) fresh.push_back({back_key(list[i], eye), pos, i, &list[i]});
  }
  std::sort(fresh.begin(), fresh.end(), comes_before);
  std::vector<SortedQuad> kept;
  kept.reserve(previous.size());
  for (const SortedQuad& quad : previous)
    if (!changed.contains(quad.pos)) kept.push_back(quad);
  std::vector<SortedQuad> merged(kept.size() + fresh.size());
  std::merge(kept.begin(), kept.end(), fresh.begin(), fresh.end(), merged.begin(), comes_before);
  return merged;
}

// The vertices of the quads of `sorted` from `first` on, as many as `out` holds whole, in its order.
void write_quad_vertices(std::span<const SortedQuad> sorted, std::size_t first, std::span<ChunkVertex> out) {
  const std::size_t end = std::min(sorted.size(), first + out.size() / 6);
  ChunkVertex* to = out.data();
  // Copied straight in, each vertex written once. The quads are read in the sorted order, all over
  // the meshes: each is asked of memory `kQuadsAhead` quads before it is copied, so that the reads
  // overlap instead of the copy waiting on one quad at a time.
  for (std::size_t i = first; i < end; ++i) {
    if (i + kQuadsAhead < end) {
      const auto* ahead = reinterpret_cast<const char*>(sorted[i + kQuadsAhead].quad);
      for (std::size_t at = 0; at < sizeof(TranslucentQuad); at += kCacheLine) __builtin_prefetch(ahead + at);
      __builtin_prefetch(ahead + sizeof(TranslucentQuad) - 1);
    }
    const std::array<ChunkVertex, 6>& vertices = sorted[i].quad->vertices;
    to = std::copy(vertices.begin(), vertices.end(), to);
  }
}

// The centres of `sorted`, in its order, into `centres`, whose storage is kept.
void centres_of(std::span<const SortedQuad> sorted, std::vector<std::array<float, 3>>& centres) {
  centres.clear();
  centres.reserve(sorted.size());
  for (const SortedQuad& quad : sorted) centres.push_back(quad.quad->centre);
}

// The centres and vertices of `sorted`, in its order.
TranslucentOrder order_of(std::span<const SortedQuad> sorted) {
  TranslucentOrder out;
  out.vertex_count = static_cast<std::uint32_t>(sorted.size() * 6);
  centres_of(sorted, out.centres);
  out.vertices.resize(sorted.size() * 6);
  write_quad_vertices(sorted, 0, out.vertices);
  return out;
}

}  // namespace

gpu::Queue::BufferWrite translucent_write(const gpu::Buffer& buffer, std::span<const SortedQuad> sorted) {
  // The vertices go from the quads straight into the memory the back end hands out: a list of them
  // in between was the view's translucent vertices again in fresh memory at every rebuild.
  return {.buffer = &buffer,
          .fill =
              [sorted](std::span<std::uint8_t> out, std::uint64_t at) {
                write_quad_vertices(sorted, static_cast<std::size_t>(at / kTranslucentQuadBytes),
                                    {reinterpret_cast<ChunkVertex*>(out.data()), out.size() / kVertexBytes});
              },
          .size = sorted.size() * kTranslucentQuadBytes,
          .unit = kTranslucentQuadBytes};
}

Result<TranslucentOrder> sort_translucent(const WorldMesh& mesh, const std::array<float, 3>& eye,
                                          std::uint64_t max_buffer_size) {
  const std::uint64_t vertices = LOAM_TRY(translucent_vertices(mesh, max_buffer_size));
  return order_of(sort_all(mesh, eye, vertices / 6));
}

namespace {

using Plane = std::array<double, 4>;

// Far beyond what f32 clip coordinates of block-sized boxes can be off by.
constexpr double kSlack = 1.0 / 64;

// The six planes of the clip volume (clip x and y within -w..w, depth 0..w), each as the coefficients
// of a point's signed distance, positive inside.
std::array<Plane, 6> clip_planes(const Mat4& m) {
  const auto row = [&](int r) { return Plane{m.m[0][r], m.m[1][r], m.m[2][r], m.m[3][r]}; };
  const Plane x = row(0), y = row(1), z = row(2), w = row(3);
  const auto plane = [](const Plane& a, const Plane& b, double sign) {
    return Plane{a[0] + sign * b[0], a[1] + sign * b[1], a[2] + sign * b[2], a[3] + sign * b[3]};
  };
  return {plane(w, x, 1), plane(w, x, -1), plane(w, y, 1), plane(w, y, -1), z, plane(w, z, -1)};
}

// The plane's value at the corner of the widened box furthest along (`inner` false) or against
// (`inner` true) its normal.
double extreme(const Plane& p, const VertexBounds& box, bool inner) {
  double value = p[3];
  for (std::size_t i = 0; i < 3; ++i) {
    const double lower = static_cast<double>(box.lower[i]) - kSlack;
    const double upper = static_cast<double>(box.upper[i]) + kSlack;
    value += p[i] * ((p[i] > 0) != inner ? upper : lower);
  }
  return value;
}

bool may_show(const std::array<Plane, 6>& planes, const VertexBounds& box) {
  // If even the corner furthest along a plane's normal is outside, every point of the box is.
  for (const Plane& p : planes)
    if (extreme(p, box, false) < 0) return false;
  return true;
}

bool inside(const std::array<Plane, 6>& planes, const VertexBounds& box) {
  // Written so that a plane that is not a number keeps the box from counting as inside.
  for (const Plane& p : planes)
    if (!(extreme(p, box, true) > 0)) return false;
  return true;
}

}  // namespace

bool box_may_show(const Mat4& m, const VertexBounds& box) { return may_show(clip_planes(m), box); }

bool box_inside_view(const Mat4& m, const VertexBounds& box) { return inside(clip_planes(m), box); }

std::vector<gpu::Range> quads_in_view(const Mat4& m, std::span<const ChunkVertex> vertices,
                                      std::span<const gpu::Range> moving, std::span<const VertexBounds> runs) {
  const std::array<Plane, 6> planes = clip_planes(m);
  const auto quads = static_cast<std::uint32_t>(vertices.size() / 6);
  if (runs.size() != (quads + kQuadRun - 1) / kQuadRun) runs = {};
  // A quad's box lies within its run's, so a run wholly outside or wholly inside answers for each of
  // its quads what the quad's own box would.
  enum class Run { Hidden, Shown, Mixed };
  Run run = Run::Mixed;
  const auto shows = [&](std::uint32_t q) {
    for (const gpu::Range& r : moving)
      if (r.start < 6 * q + 6 && 6 * q < r.end) return true;
    if (run != Run::Mixed) return run == Run::Shown;
    return may_show(planes, *bounds_of(vertices.subspan(6 * std::size_t{q}, 6)));
  };
  std::vector<gpu::Range> out;
  for (std::uint32_t q = 0; q < quads; ++q) {
    if (!runs.empty() && q % kQuadRun == 0) {
      const VertexBounds& box = runs[q / kQuadRun];
      run = !may_show(planes, box) ? Run::Hidden : inside(planes, box) ? Run::Shown : Run::Mixed;
    }
    if (!shows(q)) continue;
    if (!out.empty() && q - out.back().end / 6 < kHiddenQuadGap) {
      out.back().end = 6 * q + 6;
    } else {
      out.push_back({6 * q, 6 * q + 6});
    }
  }
  return out;
}

namespace {

using chunk_upload::corners_of;
using chunk_upload::repeats_corners;
using chunk_upload::write_corners;

constexpr std::uint64_t kQuadIndexBytes = kQuadIndexPattern.size() * sizeof(std::uint32_t);

}  // namespace

namespace {

template <typename T>
std::span<const T> listed(const Shared<std::vector<T>>& list) {
  return list ? std::span<const T>(*list) : std::span<const T>{};
}

std::vector<gpu::Range> moving_ranges(const ChunkGpuEntry& entry);

// Records the bundle of `draws`, in their order. Finding a list's solid runs walks the whole list: the
// mesh step finds them beside its upload, and for a list it did not, only a culled recording does it,
// for the chunks in view; until then such a chunk is drawn whole through the cutting pipeline, which
// shows the same pixels.
void record_draws(TerrainGpuCache& cache, const gpu::Device& device, const TerrainDrawSetup& setup,
                  std::vector<ChunkDraw> draws, bool find_runs) {
  // The terrain writes depth; stencil it never touches.
  gpu::RenderBundleEncoder encoder = device.create_render_bundle_encoder(
      gpu::RenderBundleEncoderDescriptor{.label = "cached chunk terrain draws",
                                         .color_formats = {setup.color_format},
                                         .depth_stencil_format = gpu::TextureFormat::Depth32Float,
                                         .sample_count = 1,
                                         .depth_read_only = false,
                                         .stencil_read_only = true});
  if (setup.pipeline) encoder.set_pipeline(*setup.pipeline);
  for (std::uint32_t i = 0; i < setup.bind_groups.size(); ++i)
    if (setup.bind_groups[i]) encoder.set_bind_group(i, *setup.bind_groups[i]);
  bool indices_bound = false;
  // Both pipelines share one layout, so the bind groups stay bound across a change.
  const gpu::RenderPipeline* bound_pipeline = setup.pipeline;
  const bool split = setup.pipeline && setup.solid_pipeline && cache.alpha_floor && cache.alpha_floor->width() != 0;
  std::vector<ChunkPos> chunks;
  std::vector<terrain_alpha::DrawPiece> pieces;
  cache.runs_pending = false;
  for (const ChunkDraw& draw : draws) {
    ChunkGpuEntry& entry = cache.entries.at(draw.pos);
    if (chunks.empty() || chunks.back() != draw.pos) {
      encoder.set_vertex_buffer(0, *entry.vertex_buffer);
      chunks.push_back(draw.pos);
    }
    pieces.clear();
    // The list's quad q is vertices 6q to 6q + 5 of the list and indices 6q to 6q + 5 of an indexed copy.
    const bool splits = split && entry.opaque && entry.opaque->size() == entry.vertex_count;
    if (splits && !entry.solid_runs && !find_runs) cache.runs_pending = true;
    if (splits && (entry.solid_runs || find_runs)) {
      if (!entry.solid_runs) {
        entry.solid_runs = terrain_alpha::chunk_solid_runs(*cache.alpha_floor, *entry.opaque, listed(entry.chests),
                                                           listed(entry.banners));
      }
      pieces = terrain_alpha::split_draw(draw.vertices, *entry.solid_runs, 6 * kMinSolidQuads);
    } else {
      pieces.push_back({draw.vertices, false});
    }
    const gpu::RenderPipeline* solid =
        draw.unfogged && setup.unfogged_pipeline ? setup.unfogged_pipeline : setup.solid_pipeline;
    for (const terrain_alpha::DrawPiece& piece : pieces) {
      const gpu::RenderPipeline* wanted = piece.solid ? solid : setup.pipeline;
      if (wanted != bound_pipeline) {
        encoder.set_pipeline(*wanted);
        bound_pipeline = wanted;
      }
      // Index i of the shared quad indices is vertex i of the list as the mesher made it.
      if (entry.indexed && cache.quad_indices) {
        if (!indices_bound) encoder.set_index_buffer(*cache.quad_indices, gpu::IndexFormat::Uint32);
        indices_bound = true;
        encoder.draw_indexed(piece.vertices, 0, {0, 1});
      } else {
        encoder.draw(piece.vertices, {0, 1});
      }
    }
  }
  cache.cached_draws = encoder.finish(gpu::RenderBundleDescriptor{"cached chunk terrain draws"});
  cache.drawn = std::move(chunks);
  cache.draws = std::move(draws);
}

std::vector<gpu::Range> moving_ranges(const ChunkGpuEntry& entry) {
  return terrain_alpha::moving_ranges(listed(entry.chests), listed(entry.banners));
}

// The draws of the chunks with something to draw, in key order, and when a clip transform is given, of
// only those whose box may show (a chunk whose extent is unknown is drawn): the whole list, or for a
// chunk of whole quads whose box reaches out of the view, the ranges of its quads in view, found again
// only when the camera or the chunk changed.
std::vector<ChunkDraw> chunk_draws(TerrainGpuCache& cache, const std::optional<Mat4>& view_projection,
                                   const std::optional<FogReach>& fog = std::nullopt) {
  std::optional<std::array<Plane, 6>> planes;
  if (view_projection) planes = clip_planes(*view_projection);
  std::vector<ChunkDraw> out;
  for (auto& [pos, entry] : cache.entries) {
    if (entry.vertex_count == 0 || !entry.vertex_buffer) continue;
    const gpu::Range whole{0, entry.vertex_count};
    const bool unfogged = fog && entry.bounds && short_of_fog(*fog, *entry.bounds);
    if (!planes || !entry.bounds) {
      out.push_back({pos, whole, unfogged});
      continue;
    }
    if (!may_show(*planes, *entry.bounds)) continue;
    const bool refine = entry.opaque && entry.vertex_count % 6 == 0 && entry.opaque->size() == entry.vertex_count &&
                        !inside(*planes, *entry.bounds);
    if (!refine) {
      out.push_back({pos, whole, unfogged});
      continue;
    }
    if (!entry.in_view_for || entry.in_view_for->m != view_projection->m) {
      // Kept only by chunks that have been on the edge of the view since their list last changed.
      if (entry.run_bounds.empty()) entry.run_bounds = run_bounds(*entry.opaque);
      entry.in_view = quads_in_view(*view_projection, *entry.opaque, moving_ranges(entry), entry.run_bounds);
      entry.in_view_for = view_projection;
    }
    for (const gpu::Range& range : entry.in_view) out.push_back({pos, range, unfogged});
  }
  return out;
}

}  // namespace

bool short_of_fog(const FogReach& fog, const VertexBounds& box) {
  if (!fog.enabled) return true;
  double farthest = 0;
  for (int corner = 0; corner < 8; ++corner) {
    double squared = 0;
    for (int axis = 0; axis < 3; ++axis) {
      const double at = (corner >> axis & 1) ? box.upper[axis] : box.lower[axis];
      const double d = at - static_cast<double>(fog.eye[axis]);
      squared += d * d;
    }
    if (!(squared >= 0)) return false;
    farthest = std::max(farthest, squared);
  }
  // Room for the GPU's own distance and its interpolation across a triangle, which may stray a little
  // beyond the largest of its corners' distances. A box or eye that is not a number is never short.
  const double reach = std::sqrt(farthest);
  return reach + 1.0 + 1e-3 * reach < static_cast<double>(fog.start);
}

namespace {

std::span<const std::uint8_t> bytes_of(std::span<const ChunkVertex> vertices) {
  return {reinterpret_cast<const std::uint8_t*>(vertices.data()), vertices.size() * sizeof(ChunkVertex)};
}

// Grows the shared quad indices to cover `quads` quads; a new buffer means new draws.
void grow_quad_indices(TerrainGpuCache& cache, const gpu::Device& device, std::uint64_t quads,
                       std::uint64_t max_buffer) {
  if (quads <= cache.quad_index_capacity) return;
  const std::uint64_t capacity = std::min(std::bit_ceil(quads), max_buffer / kQuadIndexBytes);
  std::vector<std::uint32_t> indices;
  indices.reserve(capacity * kQuadIndexPattern.size());
  for (std::uint64_t q = 0; q < capacity; ++q)
    for (const std::uint32_t k : kQuadIndexPattern) indices.push_back(static_cast<std::uint32_t>(4 * q + k));
  cache.quad_indices = device.create_buffer(gpu::BufferInitDescriptor{
      "chunk quad indices",
      {reinterpret_cast<const std::uint8_t*>(indices.data()), indices.size() * sizeof(std::uint32_t)},
      gpu::BufferUsage::Index});
  cache.quad_index_capacity = capacity;
  cache.draws_dirty = true;
}

// Where vertex `first` of the opaque list lies in the entry's buffer.
std::uint64_t buffer_vertex(const ChunkGpuEntry& entry, std::uint64_t first) {
  return entry.indexed ? first / 6 * 4 : first;
}

// Chunk positions of a block, rounding down.
ChunkPos lid_chunk(IVec3 block) { return ChunkPos{block.x >> 4, block.z >> 4}; }

Result<std::uint64_t> byte_offset(std::uint64_t first_vertex, const char* overflow) {
  if (first_vertex > std::numeric_limits<std::uint64_t>::max() / kVertexBytes) return fail(overflow);
  return first_vertex * kVertexBytes;
}

}  // namespace

namespace {

// What a changed opaque list is uploaded as, worked out apart from the GPU calls, so that the many
// chunks of a new mesh are prepared side by side.
// Lists a helper thread may prepare ahead of the upload: enough to keep the helpers busy, few enough
// that the sync soon has the first of them.
constexpr std::size_t kUploadBatchPerWorker = 4;

struct PreparedUpload {
  bool indexed = false;  // as its quads' corners; otherwise the six vertices of each quad go up
  std::optional<VertexBounds> bounds;
};

bool opaque_changed_in(const TerrainGpuCache& cache, ChunkPos pos, const ChunkMesh& chunk) {
  const auto it = cache.entries.find(pos);
  const std::uint64_t length = it != cache.entries.end() ? it->second.opaque_length : 0;
  const Shared<std::vector<ChunkVertex>> none;
  return (length != 0 || !chunk.opaque->empty()) &&
         !Shared<std::vector<ChunkVertex>>::same(it != cache.entries.end() ? it->second.opaque : none, chunk.opaque);
}

// Whether a list of `length` vertices may go up as corners drawn through the shared quad indices.
bool corners_fit(std::uint64_t length, std::uint64_t max_buffer) {
  return length > 0 && length < (std::uint64_t{1} << 32) && max_buffer >= length * kVertexBytes &&
         length / 6 <= max_buffer / kQuadIndexBytes;
}

// The upload the mesh step made of the chunk's list, when it made one of this very list.
const ChunkUpload* made_upload(const WorldMesh& mesh, ChunkPos pos, const ChunkMesh& chunk) {
  if (!mesh.uploads) return nullptr;
  const auto it = mesh.uploads->find(pos);
  if (it == mesh.uploads->end() || !Shared<std::vector<ChunkVertex>>::same(it->second.opaque, chunk.opaque))
    return nullptr;
  return &it->second;
}

PreparedUpload prepare_upload(const ChunkMesh& chunk, std::uint64_t max_buffer) {
  PreparedUpload out;
  const std::uint64_t length = chunk.opaque->size();
  out.indexed =
      corners_fit(length, max_buffer) &&
      repeats_corners(*chunk.opaque,
                      chunk.chests ? std::span<const ChestEntry>(*chunk.chests) : std::span<const ChestEntry>{},
                      chunk.banners ? std::span<const BannerEntry>(*chunk.banners) : std::span<const BannerEntry>{});
  out.bounds = bounds_of(*chunk.opaque);
  return out;
}

// The uploads of the changed lists, prepared in list order by helper threads at most a window ahead
// of the sync, which takes them one by one in that order and makes every GPU call itself. The sync
// never waits for a batch to end: it uploads each list as soon as it is ready, and prepares a list
// itself when no helper has started it yet, so a helper the system is slow to run holds nothing up.
// The helpers are started once for the whole sync and joined when it ends, however it ends.
class UploadPipeline {
 public:
  UploadPipeline(const std::vector<const ChunkMesh*>& changed, std::size_t workers, std::uint64_t max_buffer)
      : changed_(changed),
        max_buffer_(max_buffer),
        window_(kUploadBatchPerWorker * std::max<std::size_t>(workers, 1)),
        slots_(window_),
        ready_(window_, false) {
    const std::size_t helpers = std::min(workers, changed.size()) > 1 ? std::min(workers, changed.size()) - 1 : 0;
    helpers_.reserve(helpers);
    for (std::size_t t = 0; t < helpers; ++t) {
      try {
        helpers_.push_back(
            platform::spawn_named(std::string(kUploadHelperThread), [this](std::stop_token) { help(); }));
      } catch (const std::system_error&) {
        break;  // fewer helpers: the sync prepares what they leave
      }
    }
  }
  UploadPipeline(const UploadPipeline&) = delete;
  UploadPipeline& operator=(const UploadPipeline&) = delete;
  ~UploadPipeline() {
    {
      const std::lock_guard lock(mutex_);
      stopped_ = true;
    }
    turn_.notify_all();
    for (std::jthread& helper : helpers_) helper.join();
  }

  // The next list's upload, in list order. While a helper still works on it the sync prepares the
  // lists after it that nobody has started.
  PreparedUpload take() {
    const std::size_t item = taken_;
    if (item == changed_.size()) fatal("terrain upload prepares every changed list");
    std::unique_lock lock(mutex_);
    for (;;) {
      if (ready_[item % window_]) break;
      if (claimed_ < changed_.size() && claimed_ < taken_ + window_) {
        const std::size_t own = claimed_++;
        lock.unlock();
        PreparedUpload prepared = prepare_upload(*changed_[own], max_buffer_);
        lock.lock();
        slots_[own % window_] = std::move(prepared);
        ready_[own % window_] = true;
        continue;
      }
      turn_.wait(lock);
    }
    PreparedUpload out = std::move(slots_[item % window_]);
    slots_[item % window_] = PreparedUpload{};
    ready_[item % window_] = false;
    taken_ = item + 1;
    lock.unlock();
    turn_.notify_all();
    return out;
  }

 private:
  void help() {
    for (;;) {
      std::size_t item = 0;
      {
        std::unique_lock lock(mutex_);
        turn_.wait(lock, [&] { return stopped_ || claimed_ == changed_.size() || claimed_ < taken_ + window_; });
        if (stopped_ || claimed_ == changed_.size()) return;
        item = claimed_++;
      }
      PreparedUpload prepared = prepare_upload(*changed_[item], max_buffer_);
      {
        const std::lock_guard lock(mutex_);
        slots_[item % window_] = std::move(prepared);
        ready_[item % window_] = true;
      }
      turn_.notify_all();
    }
  }

  const std::vector<const ChunkMesh*>& changed_;
  const std::uint64_t max_buffer_;
  const std::size_t window_;
  std::mutex mutex_;
  std::condition_variable turn_;
  // Under `mutex_`: the next list to start, the next to take, the prepared lists waiting by slot.
  std::size_t claimed_ = 0;
  std::size_t taken_ = 0;
  std::vector<PreparedUpload> slots_;
  std::vector<bool> ready_;
  bool stopped_ = false;
  // Last, so that they are joined before anything they use goes.
  std::vector<std::jthread> helpers_;
};

// A sync's list writes, made together so that their bytes are put in side by side, and made however
// the sync ends. The lists they read are the mesh's, which outlives the sync.
class ListWrites {
 public:
  ListWrites(const gpu::Queue& queue, std::size_t threads) : queue_(queue), threads_(threads) {}
  ListWrites(const ListWrites&) = delete;
  ListWrites& operator=(const ListWrites&) = delete;
  ~ListWrites() { flush(); }

  // The list as its quads' corners when `indexed`, otherwise as it is.
  void add(const gpu::Buffer& buffer, std::span<const ChunkVertex> list, bool indexed) {
    gpu::Queue::BufferWrite write;
    if (indexed) {
      write.size = list.size() / 6 * 4 * kVertexBytes;
      write.unit = 4 * kVertexBytes;
      write.fill = [list](std::span<std::uint8_t> out, std::uint64_t at) {
        write_corners(list, static_cast<std::size_t>(at / (4 * kVertexBytes)),
                      {reinterpret_cast<ChunkVertex*>(out.data()), out.size() / kVertexBytes});
      };
    } else {
      write.data = bytes_of(list);
    }
    buffers_.push_back(buffer);
    writes_.push_back(std::move(write));
  }

  void flush() {
    for (std::size_t i = 0; i < writes_.size(); ++i) writes_[i].buffer = &buffers_[i];
    if (!writes_.empty()) queue_.write_buffers(writes_, threads_);
    buffers_.clear();
    writes_.clear();
  }

 private:
  const gpu::Queue& queue_;
  const std::size_t threads_;
  std::vector<gpu::Buffer> buffers_;
  std::vector<gpu::Queue::BufferWrite> writes_;
};

}  // namespace

Result<void> sync_chunks(TerrainGpuCache& cache, const gpu::Device& device, const gpu::Queue& queue,
                         const WorldMesh& mesh, const TerrainDrawSetup& setup) {
  // An animated atlas keeps its address while its frames change, and the floor holds for every frame.
  const Atlas* atlas = setup.solid_pipeline ? mesh.atlas.get() : nullptr;
  // A floor the mesh brings names its atlas surely, where an address may be a freed atlas's again.
  const bool other_floor =
      atlas && mesh.alpha_floor && !Shared<terrain_alpha::AlphaFloor>::same(mesh.alpha_floor, cache.alpha_floor);
  if (atlas != cache.alpha_floor_of || other_floor) {
    // The mesh step's floor is of this very atlas; taking it saves a pass over every texel here.
    cache.alpha_floor = !atlas             ? Shared<terrain_alpha::AlphaFloor>{}
                        : mesh.alpha_floor ? mesh.alpha_floor
                                           : Shared<terrain_alpha::AlphaFloor>::make(*atlas);
    cache.alpha_floor_of = atlas;
    for (auto& [pos, entry] : cache.entries) entry.solid_runs.reset();
    cache.draws_dirty = true;
  }
  for (auto it = cache.entries.begin(); it != cache.entries.end();) {
    if (mesh.meshes->contains(it->first)) {
      ++it;
      continue;
    }
    if (it->second.translucent_length != 0) cache.translucent_dirty = true;
    if (it->second.opaque_length != 0) cache.draws_dirty = true;
    cache.culled_for.reset();
    it = cache.entries.erase(it);
  }
  const std::uint64_t max_buffer = device.limits().max_buffer_size;
  // The corners and boxes of the changed lists, a pass over every vertex of each, are worked out on
  // the machine's cores a few lists per thread at a time, ahead of the GPU calls below, which take
  // them in the map's order.
  std::vector<const ChunkMesh*> changed;
  for (const auto& [pos, chunk] : *mesh.meshes)
    if (opaque_changed_in(cache, pos, *chunk) && !made_upload(mesh, pos, *chunk)) changed.push_back(&*chunk);
  UploadPipeline uploads(changed, cache.workers, max_buffer);
  ListWrites writes(queue, cache.workers);
  for (const auto& [pos, chunk] : *mesh.meshes) {
    ChunkGpuEntry& entry = cache.entries[pos];
    const std::uint64_t opaque_length = chunk->opaque->size();
    const std::uint64_t translucent_length = chunk->translucent->size();
    const bool opaque_changed = (entry.opaque_length != 0 || opaque_length != 0) &&
                                !Shared<std::vector<ChunkVertex>>::same(entry.opaque, chunk->opaque);
    const bool translucent_changed = (entry.translucent_length != 0 || translucent_length != 0) &&
                                     !Shared<std::vector<TranslucentQuad>>::same(entry.translucent, chunk->translucent);
    if (opaque_changed) {
      cache.culled_for.reset();
      entry.banners_written = false;
      entry.written_chest_angles.clear();
      if (opaque_length >= (std::uint64_t{1} << 32)) return fail("too many chunk vertices");
      const auto count = static_cast<std::uint32_t>(opaque_length);
      if (count != entry.vertex_count) cache.draws_dirty = true;
      entry.vertex_count = count;
      const ChunkUpload* made = made_upload(mesh, pos, *chunk);
      PreparedUpload ready = made ? PreparedUpload{} : uploads.take();
      const bool indexed = made ? made->indexed && corners_fit(opaque_length, max_buffer) : ready.indexed;
      if (opaque_length > 0) {
        if (max_buffer < opaque_length * kVertexBytes) return fail("chunk vertex buffer exceeds GPU limits");
        if (indexed != entry.indexed) cache.draws_dirty = true;
        entry.indexed = indexed;
        if (indexed) grow_quad_indices(cache, device, opaque_length / 6, max_buffer);
        const std::uint64_t bytes = (indexed ? opaque_length / 6 * 4 : opaque_length) * kVertexBytes;
        if (!entry.vertex_buffer || entry.capacity < bytes) {
          entry.capacity = grown_capacity(bytes, max_buffer);
          entry.vertex_buffer = device.create_buffer(gpu::BufferDescriptor{
              "chunk terrain vertices", entry.capacity, gpu::BufferUsage::Vertex | gpu::BufferUsage::CopyDst});
          cache.draws_dirty = true;
        }
        if (!entry.vertex_buffer) return fail("missing chunk vertex buffer");
        writes.add(*entry.vertex_buffer, *chunk->opaque, indexed);
      }
      entry.bounds = made ? made->bounds : ready.bounds;
      entry.run_bounds = made ? made->runs : std::vector<VertexBounds>{};
      entry.opaque = chunk->opaque;
      entry.opaque_length = opaque_length;
    }
    if (opaque_changed || !Shared<std::vector<ChestEntry>>::same(entry.chests, chunk->chests) ||
        !Shared<std::vector<BannerEntry>>::same(entry.banners, chunk->banners)) {
      entry.in_view_for.reset();
      entry.solid_runs.reset();
      // The step found them beside the upload, for this list and its lids and flags.
      const ChunkUpload* made = opaque_changed ? made_upload(mesh, pos, *chunk) : nullptr;
      if (made && made->solid_runs && cache.alpha_floor &&
          Shared<terrain_alpha::AlphaFloor>::same(made->runs_floor, cache.alpha_floor))
        entry.solid_runs = made->solid_runs;
    }
    if (translucent_changed) {
      entry.translucent = chunk->translucent;
      entry.translucent_length = translucent_length;
      cache.translucent_dirty = true;
    }
    entry.chests = chunk->chests;
    entry.banners = chunk->banners;
  }
  writes.flush();
  if (cache.draws_dirty) {
    record_draws(cache, device, setup, chunk_draws(cache, std::nullopt), false);
    cache.draws_dirty = false;
    cache.culled_for.reset();
  }
  return {};
}

void cull_draws(TerrainGpuCache& cache, const gpu::Device& device, const TerrainDrawSetup& setup,
                const std::optional<Mat4>& view_projection) {
  // A camera standing still over an unchanged mesh, the common frame, is answered at once.
  if (!cache.draws_dirty && !cache.runs_pending && cache.cached_draws && view_projection && cache.culled_for &&
      cache.culled_for->m == view_projection->m && cache.culled_fog == setup.fog)
    return;
  std::vector<ChunkDraw> draws = chunk_draws(cache, view_projection, setup.fog);
  cache.culled_for = view_projection;
  cache.culled_fog = setup.fog;
  if (!cache.draws_dirty && !cache.runs_pending && cache.cached_draws && draws == cache.draws) return;
  record_draws(cache, device, setup, std::move(draws), true);
  cache.draws_dirty = false;
}

Result<void> pose_chest_lids(TerrainGpuCache& cache, const gpu::Queue& queue, const std::vector<ChestLid>& lids) {
  std::map<ChunkPos, std::map<IVec3, float>> animated;
  for (const ChestLid& lid : lids)
    if (lid.angle != 0.0f) animated[lid_chunk(lid.block)][lid.block] = lid.angle;
  std::set<ChunkPos> chunks;
  for (const auto& [pos, chests] : cache.animated_chest_chunks) chunks.insert(pos);
  for (const auto& [pos, chests] : animated) chunks.insert(pos);
  for (const ChunkPos pos : chunks) {
    const auto found = cache.entries.find(pos);
    if (found == cache.entries.end()) continue;
    ChunkGpuEntry& entry = found->second;
    const auto now = animated.find(pos);
    std::set<IVec3> blocks;
    for (const auto& [block, angle] : entry.written_chest_angles) blocks.insert(block);
    if (now != animated.end())
      for (const auto& [block, angle] : now->second) blocks.insert(block);
    for (const IVec3 block : blocks) {
      float angle = 0;
      if (now != animated.end()) {
        const auto a = now->second.find(block);
        if (a != now->second.end()) angle = a->second;
      }
      const auto written = entry.written_chest_angles.find(block);
      if (written != entry.written_chest_angles.end() && written->second == angle) continue;
      const ChestEntry* chest = nullptr;
      if (entry.chests)
        for (const ChestEntry& c : *entry.chests)
          if (c.block == block) chest = &c;
      if (!chest) continue;
      if (entry.vertex_buffer && entry.opaque) {
        const std::vector<ChunkVertex> posed = moving_parts::copy_face_vertices(*chest, *entry.opaque, angle);
        const std::uint64_t offset =
            LOAM_TRY(byte_offset(buffer_vertex(entry, chest->lid_first), "chest vertex offset overflow"));
        // The lid is posed vertex by vertex, so its quads keep the corners their list repeated.
        queue.write_buffer(*entry.vertex_buffer, offset, bytes_of(entry.indexed ? corners_of(posed) : posed));
        // A lid swung open may reach out of the chunk's box; the box only grows until the next mesh.
        const std::optional<VertexBounds> grown = bounds_of(posed, entry.bounds);
        if (grown != entry.bounds) cache.culled_for.reset();
        entry.bounds = grown;
      }
      if (angle == 0.0f) {
        entry.written_chest_angles.erase(block);
      } else {
        entry.written_chest_angles[block] = angle;
      }
    }
  }
  cache.animated_chest_chunks = std::move(animated);
  return {};
}

Result<void> pose_chest_lids(TerrainGpuCache& cache, const gpu::Queue& queue, const std::vector<ChestLidEntry>& lids,
                             float partial) {
  std::vector<ChestLid> angles;
  angles.reserve(lids.size());
  for (const ChestLidEntry& lid : lids)
    angles.push_back(
        ChestLid{lid.position, TickLerp::eased_quarter_turn({lid.lid.previous, lid.lid.openness}, partial)});
  return pose_chest_lids(cache, queue, angles);
}

Result<void> pose_banner_flags(TerrainGpuCache& cache, const gpu::Queue& queue, std::int64_t time, float partial) {
  for (auto& [pos, entry] : cache.entries) {
    if (entry.banners_written && entry.banner_time == time && entry.banner_partial == partial) continue;
    if (entry.banners && !entry.banners->empty() && entry.vertex_buffer && entry.opaque) {
      for (const BannerEntry& banner : *entry.banners) {
        const std::vector<ChunkVertex> posed = moving_parts::banner_flag_quads(banner, *entry.opaque, time, partial);
        const std::uint64_t offset =
            LOAM_TRY(byte_offset(buffer_vertex(entry, banner.flag_first), "banner vertex offset overflow"));
        queue.write_buffer(*entry.vertex_buffer, offset, bytes_of(entry.indexed ? corners_of(posed) : posed));
        const std::optional<VertexBounds> grown = bounds_of(posed, entry.bounds);
        if (grown != entry.bounds) cache.culled_for.reset();
        entry.bounds = grown;
      }
    }
    entry.banners_written = true;
    entry.banner_time = time;
    entry.banner_partial = partial;
  }
  return {};
}

Result<void> order_translucent(TerrainGpuCache& cache, const gpu::Device& device, const gpu::Queue& queue,
                               const WorldMesh& mesh, const std::array<float, 3>& eye) {
  if (!cache.first_frame_done) {
    cache.first_frame_done = true;
    cache.translucent_dirty = true;
  }
  if (!cache.translucent_dirty) {
    if (cache.translucent_eye && *cache.translucent_eye == eye) return {};
    if (back_to_front(cache.translucent_order, eye)) {
      cache.translucent_eye = eye;
      return {};
    }
  }
  const std::uint64_t max_buffer = device.limits().max_buffer_size;
  const std::uint64_t vertices = LOAM_TRY(translucent_vertices(mesh, max_buffer));
  // The order last built holds for this eye but for the chunks whose quads changed since: while the
  // world streams in around a player standing still, each rebuild sorts only the new chunks' quads.
  if (cache.sorted_eye && *cache.sorted_eye == eye) {
    const std::set<ChunkPos> changed = changed_lists(cache.sorted_lists, mesh);
    cache.translucent_sorted = merge_changed(cache.translucent_sorted, changed, mesh, eye);
  } else {
    cache.translucent_sorted = sort_all(mesh, eye, vertices / 6);
  }
  // The lists the order points into are held as long as it is.
  cache.sorted_lists = lists_of(mesh);
  cache.sorted_eye = eye;
  const std::span<const SortedQuad> sorted = cache.translucent_sorted;
  centres_of(sorted, cache.translucent_order);
  cache.translucent_vertex_count = static_cast<std::uint32_t>(sorted.size() * 6);
  if (!sorted.empty()) {
    const std::uint64_t bytes = sorted.size() * kTranslucentQuadBytes;
    if (!cache.translucent_buffer || cache.translucent_capacity < bytes) {
      cache.translucent_capacity = grown_capacity(bytes, max_buffer);
      cache.translucent_buffer =
          device.create_buffer(gpu::BufferDescriptor{"translucent terrain vertices", cache.translucent_capacity,
                                                     gpu::BufferUsage::Vertex | gpu::BufferUsage::CopyDst});
    }
    if (!cache.translucent_buffer) return fail("missing translucent buffer");
    const gpu::Queue::BufferWrite write = translucent_write(*cache.translucent_buffer, sorted);
    queue.write_buffers({&write, 1}, cache.workers);
  }
  cache.translucent_eye = eye;
  cache.translucent_dirty = false;
  return {};
}

void animate_atlas(WorldMesh& mesh, const gpu::Queue& queue, const gpu::Texture& texture, std::uint64_t tick) {
  if (!mesh.atlas || !mesh.atlas->has_animations()) return;
  Atlas& atlas = mesh.atlas.make_mut();
  atlas.advance_animations(tick);
  queue.write_texture({.texture = texture}, atlas.pixels, {0, 4 * atlas.width, atlas.height},
                      {atlas.width, atlas.height, 1});
}

}  // namespace loam::terrain_cache
