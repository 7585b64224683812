/*
 * Runs the ground item renderer against a recording GPU backend and checks the instance matrices,
 * draw ranges, caches and trace lines that come out. The usual path is make_renderer, then prepare
 * with item views and one optional model per view, then a look at instances(), draw_list and
 * model_cache. take_trace empties the trace as it returns it, so a test that counts GPU calls
 * first discards what setup and earlier steps left there. Several tests compare whole matrices
 * exactly, so the expected ones are multiplied from the same factors, with the same sine table,
 * and not merely from equivalent ones.
 */
#include "render/world/ground_items.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "core/sine_table.h"
#include "item_gpu_fixture.h"
#include "testing/result_text.h"

namespace loam {
namespace {

using render_testing::image_of;
using render_testing::ItemGpu;
using render_testing::slab_model;
using render_testing::trace_lines;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Dereferences the created renderer unchecked, which relies on the last argument being true: with
// false, creation returns nothing. The pipeline is built for Bgra8Unorm, so a pass that draws with
// it needs a colour target of that format.
GroundItemRenderer make_renderer(ItemGpu& gpu) {
  return *create_ground_item_pipeline(gpu.device, gpu.terrain_layout, gpu.camera, gpu.glint_view, gpu.glint_sampler,
                                      gpu.glint_buffer, gpu::TextureFormat::Bgra8Unorm, true);
}

// Takes the entries by value so that each tag can be moved out of the list and into the compound.
// An empty list gives an empty compound, that is, a stack without component changes.
NbtTag patch(std::vector<std::pair<std::string, NbtTag>> entries) {
  NbtCompound compound;
  for (auto& [name, value] : entries) compound.entries.push_back(NbtEntry{tarn::from_str(name), std::move(value)});
  return NbtTag(std::move(compound));
}

// Sets the current and the previous place to the same point, so interpolation has no effect on
// position; a test that wants movement overwrites previous. The count is the last field of the
// stack, after the constant 64.
GroundItemView item(std::string id, std::int32_t count, std::array<double, 3> at = {0, 0, 0},
                    NbtTag components = patch({})) {
  GroundItemView view;
  view.stack = Shared<ItemStack>::make(ItemStack{std::move(id), std::move(components), 64, count});
  view.current = at;
  view.previous = at;
  return view;
}

// Matrices are indexed column first, so m[3] is the last column and its first three entries are
// the translation.
Vec3 translation_of(const Mat4& m) { return {m.m[3][0], m.m[3][1], m.m[3][2]}; }

// Prepares one list of items, all with `model`, at origin 0 and partial tick 0.
Result<void> prepare_items(GroundItemRenderer& r, ItemGpu& gpu, const std::vector<GroundItemView>& items,
                           const Shared<ItemModel>& model) {
  // prepare rejects a model list whose length differs from the item list, so there is one entry
  // per item. The entries share one handle, which puts all the items into a single draw entry.
  const std::vector<std::optional<Shared<ItemModel>>> models(items.size(), model);
  return r.prepare(gpu.device, gpu.queue, items, models, {}, {}, {}, 0.0f);
}

TEST(GroundItems, CreatedOnlyWithItemTextures) {
  ItemGpu gpu;
  // Without item textures creation gives back nothing, and the empty trace after it shows that no
  // GPU object was made before the refusal.
  EXPECT_FALSE(create_ground_item_pipeline(gpu.device, gpu.terrain_layout, gpu.camera, gpu.glint_view,
                                           gpu.glint_sampler, gpu.glint_buffer, gpu::TextureFormat::Bgra8Unorm, false));
  EXPECT_THAT(gpu.backend.take_trace(), IsEmpty());
  const GroundItemRenderer r = make_renderer(gpu);
  EXPECT_THAT(trace_lines(gpu.backend.take_trace(), {"create_bind_group ", "create_render_pipeline"}),
              ElementsAre("create_bind_group \"ground item glint bindings\" layout=\"ground item glint layout\" "
                          "0=\"enchanted item glint texture\" 1=\"enchanted item glint sampler\" "
                          "2=\"first-person glint animation\"",
                          "create_render_pipeline \"ground item pipeline\" layout=\"ground item pipeline layout\" "
                          "vertex=vertex fragment=fragment"));
  // Creation makes no instance buffer. prepare makes it once the number of copies is known, so
  // capacity starts at 0.
  EXPECT_FALSE(r.instance_buffer);
  EXPECT_EQ(r.capacity, 0u);
  EXPECT_THAT(gpu.errors, IsEmpty());
}

TEST(GroundItems, CopiesFollowTheStackCount) {
  struct Case {
    std::int32_t count;
    std::size_t copies;
  };
  // The counts sit at the edges of the steps: 16 still gives two copies and 17 gives three, 48
  // still gives four and 49 gives five.
  for (const Case c : {Case{1, 1}, Case{16, 2}, Case{17, 3}, Case{48, 4}, Case{49, 5}}) {
    ItemGpu gpu;
    GroundItemRenderer r = make_renderer(gpu);
    const auto model = slab_model(0.0f, 0.5f);
    ASSERT_TRUE(prepare_items(r, gpu, {item("voxelmoor:stone", c.count)}, model));
    EXPECT_EQ(r.instances().size(), c.copies) << c.count;
    if (c.copies == 1) {
      // The one copy is the item's own place, scattered by nothing.
      const CachedGroundModel& cached = *r.draw_list.front().model;
      // At age 0 with no bob offset the sine term is zero, which leaves its constant 0.1.
      // Subtracting bounds_min.y puts the model's lowest point at the item's height, and 0.0625 is
      // added on top. A lowest point of -0.5, for example, gives 0.1 + 0.5 + 0.0625 = 0.6625.
      const float lift = 0.1f - cached.bounds_min.y + 0.0625f;
      // Read from right to left as applied to a vertex: ground matrix, the copy's own offset,
      // spin, then place and lift. The spin turns the offsets too, so the copies of a stack
      // revolve together.
      EXPECT_EQ(r.instances()[0],
                Mat4::translation({0, lift, 0}) * rotation_y(0) * Mat4::translation({0, 0, 0}) * cached.ground_matrix);
    }
    EXPECT_THAT(gpu.errors, IsEmpty());
  }
}

TEST(GroundItems, SolidModelsScatterInABoxFlatOnesSideBySide) {
  struct Case {
    const char* name;
    float z1;  // the slab spans 0.5 - z1 / 2 .. 0.5 + z1 / 2
    bool solid;
  };
  // The slab at exactly 0.0625 still counts as flat, so the depth has to exceed that value for the
  // box scatter. These depths are sums of powers of two, so the threshold case is not blurred by
  // rounding.
  for (const Case c :
       {Case{"flat", 0.0f, false}, Case{"at the threshold", 0.0625f, false}, Case{"one eighth deep", 0.125f, true}}) {
    ItemGpu gpu;
    GroundItemRenderer r = make_renderer(gpu);
    const auto model = slab_model(0.5f - c.z1 / 2, 0.5f + c.z1 / 2);
    ASSERT_TRUE(prepare_items(r, gpu, {item("voxelmoor:stick", 64)}, model));
    ASSERT_EQ(r.instances().size(), 5u) << c.name;
    const CachedGroundModel& cached = *r.draw_list.front().model;
    const float depth = cached.bounds_max.z - cached.bounds_min.z;
    EXPECT_FLOAT_EQ(depth, c.z1) << c.name;
    // Without spin and with the identity ground transform, an instance's translation is the copy's
    // offset moved by (0, lift, 0) and the ground matrix's (-0.5, -0.5, -0.5).
    const float lift = 0.1f - cached.bounds_min.y + 0.0625f;
    // Flat copies stand in a row along z, one and a half depths apart and centred on the item.
    // With depth 0.0625 the step is 0.09375, so the five copies run from -0.1875 to 0.1875. With
    // depth 0 the step is 0 as well and they share one plane.
    const float step = 1.5f * depth;
    for (std::size_t k = 0; k < 5; ++k) {
      const Vec3 t = translation_of(r.instances()[k]);
      // Takes the known parts out of the translation again, so that what is left is the copy's
      // scatter: half a block back on each axis, and the lift on y.
      const Vec3 offset{t.x + 0.5f, t.y + 0.5f - lift, t.z + 0.5f};
      // Solid copies may stray twice as far in x and y as flat ones, whose z is fixed by the row.
      const float spread = c.solid ? 0.15f : 0.075f;
      // The first copy is not scattered in x or y, for flat and solid models alike. Its z is zero
      // just for the solid ones, as a flat first copy stands at the start of the row, two steps
      // back.
      if (k == 0) {
        EXPECT_EQ(offset.x, 0.0f) << c.name;
        EXPECT_NEAR(offset.y, 0.0f, 1e-6) << c.name;
      } else {
        EXPECT_LE(std::fabs(offset.x), spread) << c.name << " " << k;
        EXPECT_LE(std::fabs(offset.y), spread + 1e-6f) << c.name << " " << k;
        // Staying within the spread would also hold if nothing were scattered; a nonzero x shows
        // that the later copies really moved.
        EXPECT_NE(offset.x, 0.0f) << c.name << " " << k;
      }
      if (c.solid) {
        if (k == 0) {
          EXPECT_EQ(offset.z, 0.0f) << c.name;
        } else {
          EXPECT_LE(std::fabs(offset.z), 0.15f) << c.name << " " << k;
        }
      } else {
        EXPECT_NEAR(offset.z, -2.0f * step + static_cast<float>(k) * step, 1e-6) << c.name << " " << k;
      }
    }
  }
}

TEST(GroundItems, SeedIsTheIdHashPlusTheCappedDamage) {
  const auto seed = [](std::string id, NbtTag components) {
    return ground_item_seed(ItemStack{std::move(id), std::move(components), 1, 1});
  };
  // FNV-1a of "a".
  EXPECT_EQ(seed("a", patch({})), 0xE40C292Cu);
  // The seeds of the undamaged stacks serve as the base, so the cases below spell out just what
  // damage adds to the id's hash.
  const std::uint32_t stick = seed("voxelmoor:stick", patch({}));
  const std::uint32_t shears = seed("voxelmoor:shears", patch({}));
  const std::uint32_t elytra = seed("voxelmoor:elytra", patch({}));
  struct Case {
    const char* name;
    std::uint32_t seed;
    std::uint32_t expected;
  };
  // The addend is the damage clamped to 0 .. maximum. Damage 10 with maximum 5 adds 5, and damage
  // -3 adds nothing. A stick has no maximum of its own, so without one, or with one removed by the
  // "!" key, it adds nothing either. Shears fall back to 238, which caps 300. Damage may be stored
  // in any of the number tags used here: 7.9 is cut to 7, and 0x100000004 keeps its low 32 bits,
  // 4.
  const std::vector<Case> cases{
      {"damage 10, max 5",
       seed("voxelmoor:stick",
            patch({{"voxelmoor:damage", std::int32_t{10}}, {"voxelmoor:max_damage", std::int32_t{5}}})),
       stick + 5},
      {"removal key",
       seed("voxelmoor:stick", patch({{"voxelmoor:damage", std::int32_t{10}},
                                      {"voxelmoor:max_damage", std::int32_t{5}},
                                      {"!voxelmoor:max_damage", patch({})}})),
       stick},
      {"damage -3",
       seed("voxelmoor:stick",
            patch({{"voxelmoor:damage", std::int32_t{-3}}, {"voxelmoor:max_damage", std::int32_t{5}}})),
       stick},
      {"no maximum at all", seed("voxelmoor:stick", patch({{"voxelmoor:damage", std::int32_t{10}}})), stick},
      {"the item's default maximum", seed("voxelmoor:shears", patch({{"voxelmoor:damage", std::int16_t{300}}})),
       shears + 238},
      {"a text maximum falls back to the default",
       seed("voxelmoor:shears",
            patch({{"voxelmoor:damage", std::int8_t{9}}, {"voxelmoor:max_damage", NbtTag(tarn::from_str("x"))}})),
       shears + 9},
      {"the wearable's durability", seed("voxelmoor:elytra", patch({{"voxelmoor:damage", 7.9}})), elytra + 7},
      {"a long's low bits", seed("voxelmoor:shears", patch({{"voxelmoor:damage", std::int64_t{0x100000004}}})),
       shears + 4},
      {"a negative maximum",
       seed("voxelmoor:stick",
            patch({{"voxelmoor:damage", std::int32_t{10}}, {"voxelmoor:max_damage", std::int32_t{-5}}})),
       stick},
  };
  for (const Case& c : cases) EXPECT_EQ(c.seed, c.expected) << c.name;
}

TEST(GroundItems, TheSameItemScattersTheSameInEveryFrameAndRun) {
  // Each call builds its own GPU and renderer, so equal results can come just from the item
  // itself: neither the number of frames already prepared nor any state of the renderer may feed
  // the scatter.
  const auto scatter = [](std::uint32_t frames) {
    ItemGpu gpu;
    GroundItemRenderer r = make_renderer(gpu);
    const auto model = slab_model(0.0f, 0.5f);
    // The damage of 3 is part of the seed, so the check covers a stack with components too. A
    // count of 40 gives four copies.
    const auto worn = item("voxelmoor:shears", 40, {0, 0, 0}, patch({{"voxelmoor:damage", std::int32_t{3}}}));
    for (std::uint32_t i = 0; i < frames; ++i) EXPECT_TRUE(prepare_items(r, gpu, {worn}, model));
    return r.instances();
  };
  const auto once = scatter(1);
  EXPECT_EQ(scatter(3), once);
  EXPECT_EQ(once.size(), 4u);
}

TEST(GroundItems, BobsAndSpinsWithAgeAndPartialTick) {
  ItemGpu gpu;
  GroundItemRenderer r = make_renderer(gpu);
  const auto model = slab_model(0.0f, 0.5f);
  GroundItemView view = item("voxelmoor:stone", 1, {10, 64, 20});
  view.previous = {8, 64, 20};
  view.age = 30;
  view.bob_offset = 1.0f;
  const std::vector<std::optional<Shared<ItemModel>>> models{model};
  // At partial tick 0.5 the x moves halfway from 8 to 10, to 9. Less the origin (4, 60, 16), the
  // place becomes (5, 4, 4).
  ASSERT_TRUE(r.prepare(gpu.device, gpu.queue, std::span(&view, 1), models, {}, {}, IVec3{4, 60, 16}, 0.5f));
  const CachedGroundModel& cached = *r.draw_list.front().model;
  // The age of 30 plus the partial tick. The bob takes the sine of 1 + 3.05 = 4.05 and the spin
  // turns by 1 + 1.525 = 2.525 radians, so bob_offset shifts the phase of both.
  const float t = 30.5f;
  // The sine comes from the lookup table and not from std::sin, whose slightly different result
  // would break the exact comparison below. Adding 0.1 to a swing of 0.1 either way keeps the bob
  // from going below zero.
  const float lift = sine_table::sin_f64(1.0f + t / 10.0f) * 0.1f + 0.1f - cached.bounds_min.y + 0.0625f;
  const Mat4 expected = Mat4::translation({5, 4 + lift, 4}) * rotation_y(1.0f + t / 20.0f) *
                        Mat4::translation({0, 0, 0}) * cached.ground_matrix;
  EXPECT_EQ(r.instances()[0], expected);
}

TEST(GroundItems, OneDrawEntryPerModelAndOneDrawPerMaterial) {
  ItemGpu gpu;
  GroundItemRenderer r = make_renderer(gpu);
  const auto a = image_of(2, 2, 10);
  const auto b = image_of(2, 2, 20);
  ItemModel two_materials;
  // Two images make two materials, so this one model needs two draws, both over the same range of
  // instances.
  two_materials.quads = {render_testing::flat_quad(a, 0.5f), render_testing::flat_quad(b, 0.5f)};
  const auto shared = Shared<ItemModel>::make(std::move(two_materials));
  const auto other = slab_model(0.5f, 0.5f);
  const std::vector<GroundItemView> items{item("voxelmoor:a", 1), item("voxelmoor:b", 1), item("voxelmoor:a", 2)};
  const std::vector<std::optional<Shared<ItemModel>>> models{shared, other, shared};
  // A falling block of the first model joins its entry; a block without a model is skipped.
  const std::vector<FallingBlockView> blocks{{{10.5, 64, 3.5}, {10.5, 64, 3.5}, FallingBlockKind::Sand},
                                             {{0, 0, 0}, {1, 1, 1}, FallingBlockKind::RedSand}};
  // The second block has no model, so it yields neither an instance nor an error; the list still
  // needs an entry for it to match the blocks in length.
  const std::vector<std::optional<Shared<ItemModel>>> block_models{shared, std::nullopt};
  ASSERT_TRUE(r.prepare(gpu.device, gpu.queue, items, models, blocks, block_models, {}, 0.0f));
  ASSERT_EQ(r.draw_list.size(), 2u);
  // Instances are grouped by model and not by input order. The shared model collects one copy of
  // the first item, two of the third and the falling block, 0..4; the other model follows with
  // 4..5.
  EXPECT_EQ(std::pair(r.draw_list[0].first, r.draw_list[0].end), std::pair(0u, 4u));
  EXPECT_EQ(std::pair(r.draw_list[1].first, r.draw_list[1].end), std::pair(4u, 5u));
  // The falling block: its place less half a block across, no ground matrix, no lift.
  EXPECT_EQ(r.instances()[3], Mat4::translation({10, 64, 3}));

  // Drops the uploads that prepare recorded, so the trace below holds the pass alone.
  gpu.backend.take_trace();
  const gpu::Texture target = gpu.device.create_texture({.label = "target",
                                                         .size = {4, 4, 1},
                                                         .format = gpu::TextureFormat::Bgra8Unorm,
                                                         .usage = gpu::TextureUsage::RenderAttachment});
  const gpu::Texture depth = gpu.device.create_texture({.label = "depth",
                                                        .size = {4, 4, 1},
                                                        .format = gpu::TextureFormat::Depth32Float,
                                                        .usage = gpu::TextureUsage::RenderAttachment});
  const gpu::CommandEncoder encoder = gpu.device.create_command_encoder("test");
  gpu::RenderPassDescriptor d{"terrain pass", {{.view = target.create_view()}}, {{.view = depth.create_view()}}};
  const gpu::RenderPass pass = encoder.begin_render_pass(d);
  draw_ground_items(r, pass);
  pass.end();
  // The pipeline, the glint bindings and the instance buffer are set once for the whole pass.
  // Material bindings and model vertices change per material: two draws over 0..4 for the shared
  // model, one over 4..5 for the other. Six vertices are the two triangles of one quad.
  EXPECT_THAT(
      trace_lines(gpu.backend.take_trace(), {"set_", "draw"}),
      ElementsAre("set_pipeline \"ground item pipeline\"", "set_bind_group 1 \"ground item glint bindings\"",
                  "set_vertex_buffer 1 \"ground item instances\"", "set_bind_group 0 \"ground item material bindings\"",
                  "set_vertex_buffer 0 \"ground item model vertices\"", "draw 0..6 0..4",
                  "set_bind_group 0 \"ground item material bindings\"",
                  "set_vertex_buffer 0 \"ground item model vertices\"", "draw 0..6 0..4",
                  "set_bind_group 0 \"ground item material bindings\"",
                  "set_vertex_buffer 0 \"ground item model vertices\"", "draw 0..6 4..5"));
  EXPECT_THAT(gpu.errors, IsEmpty());
}

TEST(GroundItems, InstanceBufferGrowsByPowersOfTwoAndFailsBeyondTheDevice) {
  gpu::Limits limits;
  limits.max_buffer_size = 1024;
  ItemGpu gpu(limits);
  GroundItemRenderer r = make_renderer(gpu);
  const auto model = slab_model(0.0f, 0.5f);
  // Reading the trace also empties it, so each call counts the instance buffers made since the
  // call before.
  const auto created = [&] { return trace_lines(gpu.backend.take_trace(), {"create_buffer \"ground item inst"}); };
  // A count of 17 gives three copies of 64 bytes, 192 in all, which rounds up to 256. The two
  // copies of the next prepare need 128 and fit, so the buffer is kept; it does not shrink.
  ASSERT_TRUE(prepare_items(r, gpu, {item("voxelmoor:a", 17)}, model));
  EXPECT_EQ(r.capacity, 256u);
  EXPECT_EQ(created().size(), 1u);
  ASSERT_TRUE(prepare_items(r, gpu, {item("voxelmoor:a", 2)}, model));
  EXPECT_EQ(r.capacity, 256u);
  EXPECT_THAT(created(), IsEmpty());
  // Twenty copies need 1280 bytes, 2048 with the power of two: beyond the device, and nothing is left
  // that would draw past the old buffer.
  const auto full = item("voxelmoor:a", 64);
  EXPECT_EQ(testing::error_of(prepare_items(r, gpu, {full, full, full, full}, model)),
            "too many dropped item instances for the GPU");
  EXPECT_TRUE(r.draw_list.empty());
  EXPECT_EQ(r.capacity, 256u);
  // The lists must pair up; nothing is prepared otherwise.
  ASSERT_TRUE(prepare_items(r, gpu, {item("voxelmoor:a", 2)}, model));
  // One item against an empty model list, and then one block against an empty block model list.
  const std::vector<GroundItemView> one{item("voxelmoor:a", 1)};
  EXPECT_EQ(testing::error_of(r.prepare(gpu.device, gpu.queue, one, {}, {}, {}, {}, 0.0f)),
            "dropped item model count mismatch");
  const std::vector<FallingBlockView> block(1);
  EXPECT_EQ(testing::error_of(r.prepare(gpu.device, gpu.queue, {}, {}, block, {}, {}, 0.0f)),
            "falling block model count mismatch");
  // A length mismatch is found before the previous frame's draws are touched, so the entry from
  // the last good prepare survives. That differs from the size failure above, which empties the
  // list.
  EXPECT_EQ(r.draw_list.size(), 1u);
  EXPECT_THAT(gpu.errors, IsEmpty());
}

TEST(GroundItems, GlintFlagFollowsTheItemsOfTheFrame) {
  ItemGpu gpu;
  GroundItemRenderer r = make_renderer(gpu);
  ItemModel glinting;
  glinting.quads.push_back(render_testing::flat_quad(image_of(2, 2), 0.5f));
  glinting.glint = true;
  const auto model = Shared<ItemModel>::make(std::move(glinting));
  ASSERT_TRUE(prepare_items(r, gpu, {item("voxelmoor:a", 1)}, model));
  EXPECT_TRUE(r.has_glint);
  // Clearing the draws has to drop the flag with them, since update_glint_uniform reads it to
  // decide whether the other glint runs.
  r.clear_draws();
  EXPECT_FALSE(r.has_glint);
  EXPECT_TRUE(r.draw_list.empty());
  ASSERT_TRUE(prepare_items(r, gpu, {item("voxelmoor:a", 1)}, slab_model(0, 0)));
  EXPECT_FALSE(r.has_glint);
}

TEST(GroundItems, CachedModelsAreFoundByIdentityAndEvictedOldestFirst) {
  ItemGpu gpu;
  GroundItemRenderer r = make_renderer(gpu);
  const auto image = image_of(2, 2);
  std::vector<Shared<ItemModel>> models;
  for (int i = 0; i < 65; ++i) models.push_back(slab_model(0.5f, 0.5f, image));
  // The lookup compares the handle and not the contents, so asking again with the same handle
  // returns the same cached object.
  const auto first = r.cached_model(gpu.device, gpu.queue, models[0]);
  EXPECT_TRUE(Shared<CachedGroundModel>::same(r.cached_model(gpu.device, gpu.queue, models[0]), first));
  // An equal model is not the same model.
  EXPECT_FALSE(
      Shared<CachedGroundModel>::same(r.cached_model(gpu.device, gpu.queue, slab_model(0.5f, 0.5f, image)), first));
  // Starts from an empty cache, so the 65 insertions below exceed the limit of 64 by exactly one,
  // and models[0], the oldest, is the one to go.
  r.model_cache.clear();
  for (const auto& model : models) r.cached_model(gpu.device, gpu.queue, model);
  ASSERT_EQ(r.model_cache.size(), 64u);
  EXPECT_TRUE(Shared<ItemModel>::same(r.model_cache.front()->source, models[1]));

  // Three or more models above 64 MiB: the oldest go until the rest fit...
  r.model_cache.clear();
  // One image takes 4 x 2048 x 2048 bytes, exactly 16 MiB, and the vertices add 312 bytes. Four
  // such models are therefore just over 64 MiB, and three stay.
  const auto sixteen = image_of(2048, 2048);
  for (int i = 0; i < 5; ++i) r.cached_model(gpu.device, gpu.queue, slab_model(0.5f, 0.5f, sixteen));
  EXPECT_EQ(r.model_cache.size(), 3u);
  // ... or only two remain.
  r.model_cache.clear();
  // One image takes 33,640,000 bytes, so even two of them exceed 64 MiB, which is 67,108,864. The
  // two newest are kept all the same.
  const auto large = image_of(2900, 2900);
  for (int i = 0; i < 3; ++i) r.cached_model(gpu.device, gpu.queue, slab_model(0.5f, 0.5f, large));
  EXPECT_EQ(r.model_cache.size(), 2u);
  // Six vertices of 52 bytes each, plus four bytes per pixel.
  EXPECT_EQ(r.model_cache.front()->gpu_size, 52u * 6 + 4u * 2900 * 2900);
}

TEST(GroundItems, ModelsOfThePreviousFrameAreReusedEvenWhenEvicted) {
  ItemGpu gpu;
  GroundItemRenderer r = make_renderer(gpu);
  const auto model = slab_model(0.0f, 0.5f);
  ASSERT_TRUE(prepare_items(r, gpu, {item("voxelmoor:a", 1)}, model));
  const auto drawn = r.draw_list.front().model;
  // Emptying the cache stands for an eviction between two frames. The draw list still holds the
  // model, and prepare has to look there before it uploads again.
  r.model_cache.clear();
  gpu.backend.take_trace();
  ASSERT_TRUE(prepare_items(r, gpu, {item("voxelmoor:a", 1)}, model));
  EXPECT_TRUE(Shared<CachedGroundModel>::same(r.draw_list.front().model, drawn));
  EXPECT_THAT(trace_lines(gpu.backend.take_trace(), {"create_texture"}), IsEmpty());
}

TEST(GroundItems, MeshesShadeGlintAndBounds) {
  const auto a = image_of(2, 2, 1);
  const auto b = image_of(2, 2, 2);
  // Quads are grouped by image and layer, in order of first appearance: the first and the last
  // quad share image a on layer 0 and give 12 vertices, then come b on layer 0 and a on layer 1.
  ItemModel model;
  model.quads = {render_testing::flat_quad(a, 0.5f, 0), render_testing::flat_quad(b, 0.5f, 0),
                 render_testing::flat_quad(a, 0.5f, 1), render_testing::flat_quad(a, 0.25f, 0)};
  // The normal of length 2 has to be normalised before shading. The zero and the NaN normal have
  // no direction and get the base shade of 0.6, so no NaN reaches a vertex.
  model.quads[0].normal = {0, 2, 0};
  model.quads[1].normal = {0, 0, 0};
  model.quads[2].normal = {std::nanf(""), 0, 0};
  model.glint = true;
  Sprite placed{b, std::nullopt};
  // The placement spans u 0.5 .. 0.75 and v 0.25 .. 0.5, so the corner with uv (1, 1) lands on
  // (0.75, 0.5). The third glint value tells the cases apart: 1 for atlas coordinates, 2 for the
  // sprite's own uv, 0 for no glint.
  model.glint_sprites.emplace_back(Shared<Sprite>::make(placed), AtlasPlacement{true, 0.5f, 0.25f, 0.75f, 0.5f});
  const auto meshes = item_material_meshes(model, [](const ItemQuad& q) { return item_face_shade(q.normal); });
  ASSERT_EQ(meshes.size(), 3u);
  EXPECT_EQ(meshes[0].vertices.size(), 12u);
  EXPECT_EQ(meshes[1].layer, 0);
  EXPECT_EQ(meshes[2].layer, 1);
  EXPECT_TRUE(Shared<RgbaImage>::same(meshes[1].image, b));
  EXPECT_FLOAT_EQ(meshes[0].vertices[0].shade, 0.6f + 0.4f * 0.80845207f);
  EXPECT_EQ(meshes[1].vertices[0].shade, 0.6f);
  EXPECT_EQ(meshes[2].vertices[0].shade, 0.6f);
  // Corners 0, 1, 2, 0, 2, 3; the sprite placed in the atlas maps its uv there, the other keeps its own.
  EXPECT_EQ(meshes[1].vertices[1].uv, (std::array<float, 2>{1, 1}));
  EXPECT_EQ(meshes[1].vertices[1].glint, (std::array<float, 3>{0.75f, 0.5f, 1.0f}));
  EXPECT_EQ(meshes[0].vertices[5].glint, (std::array<float, 3>{0, 0, 2.0f}));
  model.glint = false;
  EXPECT_EQ(item_glint(model, model.quads[1], 1, 1), (std::array<float, 3>{0, 0, 0}));

  // The bounds of the ground matrix's corners; a model without quads has none.
  ItemGpu gpu;
  GroundItemRenderer r = make_renderer(gpu);
  ItemModel turned = model;
  // The ground matrix reads this entry of display. It shifts by half a block, scales and then
  // translates: x 0 .. 1 becomes -0.25 .. 0.25, y becomes 0 .. 0.5 after the 0.25 upwards, and the
  // quads at z 0.25 and 0.5 land on -0.125 and 0.
  turned.display[4].scale = {0.5f, 0.5f, 0.5f};
  turned.display[4].translation = {0, 0.25f, 0};
  const auto cached = r.cached_model(gpu.device, gpu.queue, Shared<ItemModel>::make(turned));
  EXPECT_EQ(cached->materials.size(), 3u);
  EXPECT_EQ(cached->bounds_min, (Vec3{-0.25f, 0.0f, -0.125f}));
  EXPECT_EQ(cached->bounds_max, (Vec3{0.25f, 0.5f, 0.0f}));
  // With no corner to measure, the bounds are zero and not the extremes a minimum search would
  // start from, which keeps the lift finite.
  const auto empty = r.cached_model(gpu.device, gpu.queue, Shared<ItemModel>::make());
  EXPECT_EQ(empty->bounds_min, Vec3{});
  EXPECT_EQ(empty->bounds_max, Vec3{});
  EXPECT_THAT(gpu.errors, IsEmpty());
}

TEST(GroundItems, ABrokenSpriteImageIsLeftOutNotUploaded) {
  ItemGpu gpu;
  GroundItemRenderer r = make_renderer(gpu);
  ItemModel model;
  // In turn: an image without pixels, one with a side of 8193, one with 3 bytes where 2 x 2 pixels
  // need 16, and a good one. Each bad image costs its own material and leaves the rest of the
  // model drawable.
  model.quads = {render_testing::flat_quad(image_of(0, 0), 0.5f), render_testing::flat_quad(image_of(8193, 1), 0.5f),
                 render_testing::flat_quad(Shared<RgbaImage>::make(RgbaImage{2, 2, {1, 2, 3}}), 0.5f),
                 render_testing::flat_quad(image_of(2, 2), 0.5f)};
  const auto cached = r.cached_model(gpu.device, gpu.queue, Shared<ItemModel>::make(std::move(model)));
  EXPECT_EQ(cached->materials.size(), 1u);
  EXPECT_EQ(cached->gpu_size, 52u * 6 + 16u);
  EXPECT_THAT(gpu.errors, IsEmpty());
}

// The order is that of the matrix product: Rx stands leftmost, so a point meets the z rotation
// first.
TEST(GroundItems, DisplayMatrixRotatesAboutXThenYThenZ) {
  DisplayTransform t;
  t.rotation = {90, 0, 0};
  // Rx(90) turns +y into +z after the half-block shift.
  const Vec3 p = transform_point(display_matrix(t), {0.5f, 1.5f, 0.5f});
  EXPECT_NEAR(p.x, 0, 1e-6);
  EXPECT_NEAR(p.y, 0, 1e-6);
  EXPECT_NEAR(p.z, 1, 1e-6);
  // The opposite order would send +x to -z by Ry, and Rz would leave it there, so the result tells
  // the two orders apart.
  t.rotation = {0, 90, 90};
  // Rz first turns +x into +y, then Ry leaves it.
  const Vec3 q = transform_point(display_matrix(t), {1.5f, 0.5f, 0.5f});
  EXPECT_NEAR(q.x, 0, 1e-6);
  EXPECT_NEAR(q.y, 1, 1e-6);
  EXPECT_NEAR(q.z, 0, 1e-6);
}

}  // namespace
}  // namespace loam
