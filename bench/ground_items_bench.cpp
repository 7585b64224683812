// One frame's preparation of the dropped items: 1,000 items over 20 cached models, stacks of every
// size (one to five copies each), some worn, on the recording back end (whose buffer write is a copy
// into memory), beside the bare write of the same instance bytes in the same run.
#include <benchmark/benchmark.h>

#include <vector>

#include "gpu/recording_backend.h"
#include "render/items/item_models.h"
#include "render/world/ground_items.h"

namespace loam {
namespace {

// Builds a grid of dropped items with shared models, then times how long the renderer takes to
// prepare their instances for a frame. The second benchmark prepares once and times only the
// buffer write of the resulting bytes, so the difference between the two is the work of preparing.
// Both run on a recording back end and empty its trace in each iteration, inside the timing, so
// that both figures carry that cost and the trace does not grow.
constexpr std::size_t kItems = 1000;
constexpr std::size_t kModels = 20;

// The members initialise in this order, each handle coming from the one above it, and the
// constructor body then uses device to make the renderer. items and models run in parallel:
// models[i] belongs to items[i].
struct Setup {
  gpu::RecordingBackend backend;
  gpu::Instance instance = backend.create_instance({});
  gpu::Device device = instance.request_adapter({})->request_device({}).value();
  gpu::Queue queue = device.queue();
  std::optional<GroundItemRenderer> renderer;
  std::vector<GroundItemView> items;
  std::vector<std::optional<Shared<ItemModel>>> models;

  Setup() {
    gpu::BindGroupLayoutEntry camera{.binding = 0, .visibility = gpu::ShaderStage::Vertex};
    camera.buffer = gpu::BufferBindingLayout{};
    gpu::BindGroupLayoutEntry texture{.binding = 1, .visibility = gpu::ShaderStage::Fragment};
    texture.texture = gpu::TextureBindingLayout{};
    gpu::BindGroupLayoutEntry sampler{.binding = 2, .visibility = gpu::ShaderStage::Fragment};
    sampler.sampler = gpu::SamplerBindingLayout{};
    const gpu::BindGroupLayout layout =
        device.create_bind_group_layout({"terrain bindings", {camera, texture, sampler}});
    const gpu::Buffer camera_buffer =
        device.create_buffer(gpu::BufferDescriptor{"camera uniform", 80, gpu::BufferUsage::Uniform});
    const gpu::Texture glint =
        device.create_texture({.label = "glint", .size = {1, 1, 1}, .usage = gpu::TextureUsage::TextureBinding});
    const gpu::Buffer glint_buffer =
        device.create_buffer(gpu::BufferDescriptor{"glint", 16, gpu::BufferUsage::Uniform});
    renderer =
        create_ground_item_pipeline(device, layout, camera_buffer, glint.create_view(), device.create_sampler({}),
                                    glint_buffer, gpu::TextureFormat::Bgra8Unorm, true);

    std::vector<Shared<ItemModel>> distinct;
    for (std::size_t m = 0; m < kModels; ++m) {
      auto image = Shared<RgbaImage>::make(RgbaImage{16, 16, std::vector<std::uint8_t>(16 * 16 * 4, 255)});
      ItemModel model;
      // Two full-size faces, one sixteenth apart about the middle at 0.5. They share one 16 x 16
      // opaque image.
      for (float z : {0.46875f, 0.53125f}) {
        ItemQuad quad;
        quad.sprite = image;
        quad.corners = {ModelVertex{0, 1, 0, 0, z}, ModelVertex{1, 1, 1, 0, z}, ModelVertex{1, 0, 1, 1, z},
                        ModelVertex{0, 0, 0, 1, z}};
        quad.normal = {0, 0, 1};
        model.quads.push_back(quad);
      }
      model.display[4].scale = {0.5f, 0.5f, 0.5f};
      // Half the models are blocks, deep enough to scatter in a box.
      if (m % 2 == 0) model.display[4].scale[2] = 4.0f;
      distinct.push_back(Shared<ItemModel>::make(std::move(model)));
    }
    for (std::size_t i = 0; i < kItems; ++i) {
      NbtCompound components;
      // Every seventh item, from 0 to 994, carries a damage entry, 143 in all. Its value is the
      // item's index, so the components differ from one such item to the next.
      if (i % 7 == 0)
        components.entries.push_back(NbtEntry{tarn::from_str("voxelmoor:damage"), NbtTag(std::int32_t(i))});
      GroundItemView view;
      // The count runs from 1 to 64 and starts over: item 63 has 64 and item 64 has 1.
      view.stack =
          Shared<ItemStack>::make(ItemStack{i % 3 == 0 ? "voxelmoor:iron_pickaxe" : "voxelmoor:cobblestone",
                                            NbtTag(std::move(components)), 64, static_cast<std::int32_t>(1 + i % 64)});
      // Lays the items out 40 to a row with whole-number division: item 39 is at x 39, z 0, item
      // 40 at x 0, z 1, and item 999 at x 39, z 24.
      view.current = {static_cast<double>(i % 40), 64.0, static_cast<double>(i / 40)};
      // Equal positions mean the items stand still, whatever the partial tick.
      view.previous = view.current;
      view.age = static_cast<std::uint32_t>(i * 13);
      view.bob_offset = static_cast<float>(i) * 0.1f;
      items.push_back(view);
      // Item 0 and item 20 share a model, so each of the 20 models serves 50 items.
      models.emplace_back(distinct[i % kModels]);
    }
  }
};

void BM_GroundItemPrepare(benchmark::State& state) {
  Setup s;
  // The first prepare runs before the clock starts, which keeps one-time work out of the figure.
  if (!s.renderer->prepare(s.device, s.queue, s.items, s.models, {}, {}, IVec3{0, 0, 0}, 0.5f)) {
    return state.SkipWithError("prepare failed");
  }
  float partial = 0.0f;
  for (auto _ : state) {
    // Moves on by about a tenth per frame and returns to 0 once past 0.9, so neighbouring
    // iterations prepare different moments of the tick.
    partial = partial > 0.9f ? 0.0f : partial + 0.1f;
    if (!s.renderer->prepare(s.device, s.queue, s.items, s.models, {}, {}, IVec3{0, 0, 0}, partial)) {
      return state.SkipWithError("prepare failed");
    }
    s.backend.take_trace();
  }
  // Reports instances rather than items, since one stack can be drawn as several copies.
  state.counters["instances"] = static_cast<double>(s.renderer->instances().size());
}
BENCHMARK(BM_GroundItemPrepare)->Unit(benchmark::kMicrosecond);

// The write of the same instance bytes alone.
void BM_InstanceWrite(benchmark::State& state) {
  Setup s;
  if (!s.renderer->prepare(s.device, s.queue, s.items, s.models, {}, {}, IVec3{0, 0, 0}, 0.5f)) {
    return state.SkipWithError("prepare failed");
  }
  const auto& instances = s.renderer->instances();
  // A view into the renderer's own instances, not a copy. It stays usable because nothing prepares
  // again during this benchmark.
  const std::span<const std::uint8_t> bytes{reinterpret_cast<const std::uint8_t*>(instances.data()),
                                            instances.size() * sizeof(GroundItemInstance)};
  for (auto _ : state) {
    s.queue.write_buffer(s.renderer->instance_buffer, 0, bytes);
    s.backend.take_trace();
  }
}
BENCHMARK(BM_InstanceWrite)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace loam
