#pragma once

// The parts of the terrain GPU cache that need no device: how chunk and translucent vertex buffers
// grow, whether the translucent quads last uploaded are still back to front from a new eye, and the
// stable back-to-front rebuild of every chunk's translucent quads.

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "core/vector_math.h"
#include "gpu/gpu.h"
#include "platform/parallel.h"
#include "render/chunks/chunk_upload.h"
#include "render/chunks/terrain_alpha.h"
#include "render/chunks/world_mesh.h"
#include "session/items/chest_lids.h"

namespace loam::terrain_cache {

inline constexpr std::uint64_t kVertexBytes = sizeof(ChunkVertex);

// The next power of two of `bytes`, capped at the device's largest buffer.
std::uint64_t grown_capacity(std::uint64_t bytes, std::uint64_t max_buffer_size);

// The squared distance's place in the total order of f32 bit patterns, as an unsigned key.
std::uint32_t distance_key(const std::array<float, 3>& centre, const std::array<float, 3>& eye);

// Strictly decreasing distances from `eye`; equal neighbours break the order.
bool back_to_front(std::span<const std::array<float, 3>> centres, const std::array<float, 3>& eye);

struct TranslucentOrder {
  std::vector<std::array<float, 3>> centres;  // in upload order
  std::vector<ChunkVertex> vertices;
  std::uint32_t vertex_count = 0;
};

// Every translucent quad of the mesh (chunks in key order, quads in list order), sorted stably by
// decreasing distance from `eye`.
Result<TranslucentOrder> sort_translucent(const WorldMesh& mesh, const std::array<float, 3>& eye,
                                          std::uint64_t max_buffer_size);

using chunk_upload::bounds_of;
using loam::VertexBounds;

// Whether anything inside `box` can reach the screen of a camera with this clip transform (clip x and
// y within -w..w, depth 0..w, as the GPU clips): false only when the whole box, widened a little
// against rounding, lies beyond one of those six planes.
bool box_may_show(const Mat4& view_projection, const VertexBounds& box);

// Whether the whole of `box`, widened as above, lies inside all six planes: nothing in it needs a
// closer look.
bool box_inside_view(const Mat4& view_projection, const VertexBounds& box);

// Hidden quads fewer than this between two that may show are drawn with them: a draw costs a
// software GPU more than a few quads it throws away.
inline constexpr std::uint32_t kHiddenQuadGap = 16;

// The vertex ranges of a list of whole quads (six vertices each) that hold every quad whose own box
// may show through `view_projection`, in list order, a range joining its neighbour across fewer than
// `kHiddenQuadGap` hidden quads. Quads that overlap `moving` (vertex ranges of posed lids and flags,
// whose buffer copy lies elsewhere than the list says) always count as showing. The dropped quads
// lie wholly outside the view, so what the ranges draw is every pixel the whole list draws.
// With `runs` (the `run_bounds` of the list) a run wholly in or out of view is answered at once.
std::vector<gpu::Range> quads_in_view(const Mat4& view_projection, std::span<const ChunkVertex> vertices,
                                      std::span<const gpu::Range> moving = {}, std::span<const VertexBounds> runs = {});

using chunk_upload::kQuadRun;
using chunk_upload::run_bounds;

using chunk_upload::quad_corners;

// The six indices of quad q are 4q plus these: corners 0, 1, 2, then 0, 2, 3.
inline constexpr std::array<std::uint32_t, 6> kQuadIndexPattern{0, 1, 2, 0, 2, 3};

// One chunk's GPU copy: its opaque vertices in a buffer of their own, the lists they came from (by
// identity only) and the lid angles written over its chests.
struct ChunkGpuEntry {
  bool banners_written = false;
  std::int64_t banner_time = 0;
  float banner_partial = 0;
  Shared<std::vector<ChunkVertex>> opaque;
  std::uint64_t opaque_length = 0;
  Shared<std::vector<TranslucentQuad>> translucent;
  std::uint64_t translucent_length = 0;
  Shared<std::vector<ChestEntry>> chests;
  Shared<std::vector<BannerEntry>> banners;
  std::optional<gpu::Buffer> vertex_buffer;
  std::uint64_t capacity = 0;
  std::map<IVec3, float> written_chest_angles;  // non-zero angles only
  std::uint32_t vertex_count = 0;               // of the opaque list, six a quad
  // The buffer holds four corners a quad, drawn through the cache's quad indices, rather than the
  // list as it is.
  bool indexed = false;
  // Where the vertices in the buffer lie, posed lids and flags included; none when there are none.
  std::optional<VertexBounds> bounds;
  // The ranges of the opaque list last found in view of `in_view_for`, for a chunk on the edge of the
  // view; none until then, and again whenever the list or its lids and flags change.
  std::vector<gpu::Range> in_view;
  std::optional<Mat4> in_view_for;
  std::vector<VertexBounds> run_bounds;  // of the opaque list as the mesher made it, once needed
  // The `terrain_alpha::chunk_solid_runs` of the opaque list against the cache's alpha floor, as the
  // mesh step found them or once needed; none again whenever the list, its lids and flags or the atlas
  // change.
  std::optional<std::vector<gpu::Range>> solid_runs;
};

// One draw of the cached bundle: a range of a chunk's opaque list, six vertices a quad; `unfogged` when
// no vertex of the chunk reaches the fog.
struct ChunkDraw {
  ChunkPos pos;
  gpu::Range vertices;
  bool unfogged = false;
  friend bool operator==(const ChunkDraw&, const ChunkDraw&) = default;
};

// The fog the frame draws with: the eye it measures from (mesh coordinates), whether it is on and
// where it starts.
struct FogReach {
  std::array<float, 3> eye{};
  bool enabled = false;
  float start = 0;
  friend bool operator==(const FogReach&, const FogReach&) = default;
};

// Whether every point of `box` is so much nearer `fog.eye` than the fog's start (or the fog is off)
// that no fragment of it, its interpolated distance rounded as a GPU may, gets any fog.
bool short_of_fog(const FogReach& fog, const VertexBounds& box);

// What recording the bundle of chunk draws takes from the renderer.
struct TerrainDrawSetup {
  gpu::TextureFormat color_format = gpu::TextureFormat::Bgra8Unorm;
  const gpu::RenderPipeline* pipeline = nullptr;
  std::array<const gpu::BindGroup*, 3> bind_groups{};  // terrain, lightmap, terrain fog
  // The pipeline the runs of quads that no sample can cut are drawn through; without it every draw
  // goes through `pipeline`.
  const gpu::RenderPipeline* solid_pipeline = nullptr;
  // The solid pipeline without the fog, for the draws of chunks that `fog` shows lie short of it.
  const gpu::RenderPipeline* unfogged_pipeline = nullptr;
  std::optional<FogReach> fog;
};

using terrain_alpha::kMinSolidQuads;

struct ChestLid {
  IVec3 block;
  float angle = 0;  // radians, already eased for this frame
};

// The threads a sync starts beside its own to prepare new vertex lists, and how many it uses at most.
inline constexpr std::string_view kUploadHelperThread = "voxelmoor-terrain-upload";
inline constexpr std::size_t kMaxUploadWorkers = 8;

// A translucent quad in the back-to-front order: its sort key (the complement of its distance key
// from the eye of the sort), where it comes from and the quad itself.
struct SortedQuad {
  std::uint32_t key = 0;
  ChunkPos pos;
  std::uint32_t index = 0;  // in its chunk's list
  const TranslucentQuad* quad = nullptr;
};

using TranslucentLists = std::map<ChunkPos, Shared<std::vector<TranslucentQuad>>>;

// The bytes a sorted quad's six vertices take in the translucent buffer.
inline constexpr std::uint64_t kTranslucentQuadBytes = 6 * kVertexBytes;

// The write of the vertices of `sorted`, in its order, to the start of `buffer`: each piece the back
// end asks for, whole quads from any of them, is filled from the quads themselves. `sorted` and the
// quads it points to must outlive the write.
gpu::Queue::BufferWrite translucent_write(const gpu::Buffer& buffer, std::span<const SortedQuad> sorted);

struct TerrainGpuCache {
  std::map<ChunkPos, ChunkGpuEntry> entries;
  std::optional<gpu::RenderBundle> cached_draws;
  std::vector<ChunkPos> drawn;   // the chunks `cached_draws` draws, in order
  std::vector<ChunkDraw> draws;  // what it draws of them, in order
  // Where the atlas of the mesh last synced can cut a fragment, and that atlas (by address only): the
  // mesh's own floor when it brings one, against which its uploads' solid runs were found.
  Shared<terrain_alpha::AlphaFloor> alpha_floor;
  const Atlas* alpha_floor_of = nullptr;
  // The camera `draws` were last culled for, while no chunk list or box has changed since.
  std::optional<Mat4> culled_for;
  std::optional<FogReach> culled_fog;  // the fog `culled_for` went with
  // The indices of the first `quad_index_capacity` quads, shared by every indexed chunk.
  std::optional<gpu::Buffer> quad_indices;
  std::uint64_t quad_index_capacity = 0;
  std::map<ChunkPos, std::map<IVec3, float>> animated_chest_chunks;
  bool draws_dirty = true;
  // The bundle draws a chunk whole whose solid runs no culled recording has found yet.
  bool runs_pending = false;
  bool translucent_dirty = false;
  bool first_frame_done = false;
  std::optional<gpu::Buffer> translucent_buffer;
  std::uint64_t translucent_capacity = 0;
  std::uint32_t translucent_vertex_count = 0;
  std::vector<std::array<float, 3>> translucent_order;  // centres as last uploaded
  std::optional<std::array<float, 3>> translucent_eye;  // where that order was last confirmed
  // That order as last built, the eye it was sorted from, and the lists of the chunks it holds.
  std::vector<SortedQuad> translucent_sorted;
  std::optional<std::array<float, 3>> sorted_eye;
  TranslucentLists sorted_lists;
  // The threads a sync prepares the new lists on, its own among them.
  std::size_t workers = platform::worker_count(kMaxUploadWorkers);
};

// Brings the chunk buffers in line with `mesh`: lists are compared by handle only, and the bundle
// "cached chunk terrain draws" is recorded again only when a draw changed. With a solid pipeline in
// `setup`, each draw is split where its quads enter and leave runs that no sample of the mesh's atlas
// can cut, those pieces drawn through that pipeline, in the same order, so every pixel is as before.
Result<void> sync_chunks(TerrainGpuCache& cache, const gpu::Device& device, const gpu::Queue& queue,
                         const WorldMesh& mesh, const TerrainDrawSetup& setup);

// Records the bundle again with only the chunks whose box may show through `view_projection` (every
// chunk without one), in the same order, when that set differs from what it draws. Of a chunk of
// whole quads on the edge of the view only the ranges `quads_in_view` keeps are drawn. Leaving out
// geometry that cannot reach the screen changes no pixel; on a software GPU the vertices of the
// chunks behind and beside the camera are most of the frame.
void cull_draws(TerrainGpuCache& cache, const gpu::Device& device, const TerrainDrawSetup& setup,
                const std::optional<Mat4>& view_projection);
// Writes the lids whose angle changed since the last write, and the closing ones once more at 0.
Result<void> pose_chest_lids(TerrainGpuCache& cache, const gpu::Queue& queue, const std::vector<ChestLid>& lids);

// As above, for the lids of the game's view: each opening progress eased into its angle at `partial`.
Result<void> pose_chest_lids(TerrainGpuCache& cache, const gpu::Queue& queue, const std::vector<ChestLidEntry>& lids,
                             float partial);

// Re-poses every flag unless it was last written for this very moment.
Result<void> pose_banner_flags(TerrainGpuCache& cache, const gpu::Queue& queue, std::int64_t time, float partial);

// Keeps the translucent buffer back to front: nothing while the eye stays put, a check of the stored
// order when it moved, a stable rebuild when that order broke or the quads changed.
Result<void> order_translucent(TerrainGpuCache& cache, const gpu::Device& device, const gpu::Queue& queue,
                               const WorldMesh& mesh, const std::array<float, 3>& eye);

// Steps the atlas's animated sprites to `tick` and writes the image into `texture`; the mesh's atlas
// is copied first when anyone else still holds it.
void animate_atlas(WorldMesh& mesh, const gpu::Queue& queue, const gpu::Texture& texture, std::uint64_t tick);

}  // namespace loam::terrain_cache
