/*
 * Runs correct and broken call sequences on a test GPU device and compares the validation errors
 * with their exact text. A broken call still returns, and its error is collected until take_errors
 * hands it over, so a test drains the errors after each step to keep the steps apart. Helpers draw
 * a complete world pass, plain or indexed, and a case spoils one thing in it or in a descriptor
 * that otherwise works. One death test leaves the collecting fixture out and shows that an error
 * then ends the process.
 */
#include "gpu/validate.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <optional>

#include "gpu_fixture.h"

namespace loam::gpu {
namespace {

using ::testing::ElementsAre;
using testing::Gpu;
using ::testing::HasSubstr;
using testing::WorldObjects;

// The writes under test are judged by offset, size and device state, so the content does not
// matter.
std::vector<std::uint8_t> bytes(std::size_t n, std::uint8_t value = 0) { return std::vector<std::uint8_t>(n, value); }

// A draw with the world pipeline and everything it needs bound, `vertices` from the 1440-byte buffer.
void world_draw(const Device& device, const WorldObjects& o, Range vertices) {
  // Pipeline, bind group and vertex buffer are state of the pass and have to be set before the
  // draw that uses them.
  const CommandEncoder encoder = device.create_command_encoder("frame encoder");
  const RenderPass pass = testing::begin_world_pass(encoder, o);
  pass.set_pipeline(o.pipeline);
  pass.set_bind_group(0, o.bind_group);
  pass.set_vertex_buffer(0, o.vertices);
  pass.draw(vertices, {0, 1});
  pass.end();
}

// The same draw through `indices` of a buffer of six indices (24 bytes); none bound without one.
void indexed_world_draw(const Device& device, const WorldObjects& o, Range indices, std::optional<Buffer> index_buffer,
                        bool bundle_between = false) {
  const CommandEncoder encoder = device.create_command_encoder("frame encoder");
  const RenderPass pass = testing::begin_world_pass(encoder, o);
  // Bound before the bundle, so that with bundle_between the pass has had an index buffer and lost
  // it again.
  if (index_buffer) pass.set_index_buffer(*index_buffer, IndexFormat::Uint32);
  // The bundle records nothing. Executing it is enough to clear what was set on the pass.
  if (bundle_between) {
    const RenderBundleEncoder recorder =
        device.create_render_bundle_encoder({"chunk bundle", {testing::kTargetFormat}, TextureFormat::Depth32Float});
    const RenderBundle bundle = recorder.finish();
    pass.execute_bundles(std::span(&bundle, 1));
  }
  // Set after the bundle, so these three are in force at the draw and a missing index buffer is
  // the only thing that can be wrong.
  pass.set_pipeline(o.pipeline);
  pass.set_bind_group(0, o.bind_group);
  pass.set_vertex_buffer(0, o.vertices);
  pass.draw_indexed(indices, 0, {0, 1});
  pass.end();
}

// Two triangles over four corners. The usage can be changed so that a case gets the same buffer
// without index usage.
Buffer quad_indices(const Device& device, BufferUsage usage = BufferUsage::Index) {
  const std::array<std::uint32_t, 6> indices{0, 1, 2, 0, 2, 3};
  return device.create_buffer(
      BufferInitDescriptor{"chunk quad indices", {reinterpret_cast<const std::uint8_t*>(indices.data()), 24}, usage});
}

// One broken rule. call runs on a fresh device with valid world objects, and error is the one line
// it has to produce.
struct BadCall {
  std::string_view name;
  std::function<void(Gpu&, const WorldObjects&)> call;
  std::string error;  // the whole printed line
};

TEST(Validation, EachBrokenRuleGivesOneErrorNamingItsObject) {
  const std::vector<BadCall> cases{
      {"uint view where the layout wants float",
       [](Gpu& g, const WorldObjects& o) {
         // The texture and its view are valid by themselves; the sample type only clashes when the
         // view meets the layout. The view is made without a label, and the error shows it under
         // the texture's.
         const Texture glint_mask = g.device.create_texture({.label = "glint mask",
                                                             .size = {4, 4, 1},
                                                             .format = TextureFormat::Rgba16Uint,
                                                             .usage = TextureUsage::TextureBinding});
         g.device.create_bind_group(
             {"menu bindings", o.layout, {{0, o.camera}, {1, glint_mask.create_view()}, {2, o.sampler}}});
       },
       "GPU validation error: bind group \"menu bindings\": binding 1: view \"glint mask\" of format rgba16uint has "
       "sample type uint where the layout wants float"},
      {"texture wider than the limit",
       [](Gpu& g, const WorldObjects&) {
         // One pixel over the limit in width, with a height well inside it.
         g.device.create_texture({.label = "world texture atlas",
                                  .size = {8193, 16, 1},
                                  .format = TextureFormat::Rgba8UnormSrgb,
                                  .usage = TextureUsage::TextureBinding | TextureUsage::CopyDst});
       },
       "GPU validation error: texture \"world texture atlas\": size 8193x16 exceeds the device's largest 2D texture "
       "dimension 8192"},
      {"copy rows not a multiple of 256",
       [](Gpu& g, const WorldObjects&) {
         const Texture frame = g.device.create_texture({.label = "screenshot frame",
                                                        .size = {100, 10, 1},
                                                        .format = TextureFormat::Rgba8Unorm,
                                                        .usage = TextureUsage::CopySrc});
         // 100 pixels of 4 bytes make rows of 400 bytes, and ten of them fit the 4000 bytes
         // exactly. That leaves the row alignment as the only broken rule.
         const Buffer readback =
             g.device.create_buffer({"screenshot readback", 4000, BufferUsage::MapRead | BufferUsage::CopyDst});
         const CommandEncoder encoder = g.device.create_command_encoder("frame encoder");
         encoder.copy_texture_to_buffer({frame}, {readback, {0, 400, 10}}, {100, 10, 1});
       },
       "GPU validation error: command encoder \"frame encoder\": bytes per row 400 is not a multiple of 256"},
      {"draw before set_pipeline",
       [](Gpu& g, const WorldObjects& o) {
         const CommandEncoder encoder = g.device.create_command_encoder("frame encoder");
         const RenderPass pass = testing::begin_world_pass(encoder, o);
         // Bind group and vertex buffer are missing as well, but the draw reports the pipeline
         // alone.
         pass.draw({0, 3}, {0, 1});
         pass.end();
       },
       "GPU validation error: render pass \"terrain pass\": draw without a pipeline"},
      {"vertices past the end of the buffer",
       [](Gpu& g, const WorldObjects& o) {
         // A vertex takes 40 bytes, so 37 need 1480, while 36 fill the buffer exactly.
         world_draw(g.device, o, {0, 37});
       },
       "GPU validation error: render pass \"terrain pass\": vertices 0..37 need 1480 bytes of vertex buffer \"block "
       "breaking vertices\" at slot 0, which holds 1440"},
      {"an indexed draw without an index buffer",
       [](Gpu& g, const WorldObjects& o) {
         indexed_world_draw(g.device, o, {0, 6}, std::nullopt);
       },
       "GPU validation error: render pass \"terrain pass\": indexed draw without an index buffer"},
      {"indices past the end of the index buffer",
       [](Gpu& g, const WorldObjects& o) {
         // Seven indices of 4 bytes need 28 bytes, one index more than the buffer holds.
         indexed_world_draw(g.device, o, {0, 7}, quad_indices(g.device));
       },
       "GPU validation error: render pass \"terrain pass\": indices 0..7 need 28 bytes of index buffer \"chunk quad "
       "indices\", which holds 24"},
      {"an index buffer without index usage",
       [](Gpu& g, const WorldObjects& o) {
         const CommandEncoder encoder = g.device.create_command_encoder("frame encoder");
         const RenderPass pass = testing::begin_world_pass(encoder, o);
         // The usage is checked when the buffer is bound, so the case needs no draw.
         pass.set_index_buffer(quad_indices(g.device, BufferUsage::Vertex), IndexFormat::Uint32);
         pass.end();
       },
       "GPU validation error: render pass \"terrain pass\": buffer \"chunk quad indices\" lacks index usage"},
      {"an indexed draw after execute_bundles without set_index_buffer",
       [](Gpu& g, const WorldObjects& o) {
         indexed_world_draw(g.device, o, {0, 6}, quad_indices(g.device), true);
       },
       "GPU validation error: render pass \"terrain pass\": indexed draw without an index buffer"},
      {"draw after execute_bundles without set_pipeline",
       [](Gpu& g, const WorldObjects& o) {
         const RenderBundleEncoder recorder = g.device.create_render_bundle_encoder(
             {"chunk bundle", {testing::kTargetFormat}, TextureFormat::Depth32Float});
         recorder.set_pipeline(o.pipeline);
         recorder.set_bind_group(0, o.bind_group);
         recorder.set_vertex_buffer(0, o.vertices);
         recorder.draw({0, 36}, {0, 1});
         const RenderBundle bundle = recorder.finish();
         const CommandEncoder encoder = g.device.create_command_encoder("frame encoder");
         const RenderPass pass = testing::begin_world_pass(encoder, o);
         // The pass has its own pipeline before the bundle runs, and the bundle sets one too.
         // Neither is in force afterwards, so the last draw has none.
         pass.set_pipeline(o.pipeline);
         pass.set_bind_group(0, o.bind_group);
         pass.set_vertex_buffer(0, o.vertices);
         pass.execute_bundles(std::span(&bundle, 1));
         pass.draw({0, 36}, {0, 1});
         pass.end();
       },
       "GPU validation error: render pass \"terrain pass\": draw without a pipeline"},
      {"a shader text the build never registered",
       [](Gpu& g, const WorldObjects&) { g.device.create_shader_module("sky shader", "@fragment fn f() {}"); },
       "GPU validation error: shader module \"sky shader\": its WGSL text is not registered by the shader build"},
      {"vertex layout missing a location the shader reads",
       [](Gpu& g, const WorldObjects& o) {
         // The pipeline cases start from the working world descriptor and spoil one part. The new
         // label makes the error name this pipeline and not the one built with the world objects.
         RenderPipelineDescriptor d = testing::world_pipeline_descriptor(o);
         d.label = "orb pipeline";
         // Removes the fourth attribute, which feeds shader location 3. The other locations keep
         // theirs, so only this one is reported.
         d.vertex.buffers[0].attributes.erase(d.vertex.buffers[0].attributes.begin() + 3);
         g.device.create_render_pipeline(d);
       },
       "GPU validation error: render pipeline \"orb pipeline\": vertex input at location 3 of \"world_vertex\" has no "
       "attribute"},
      {"pipeline layout without the shader's binding",
       [](Gpu& g, const WorldObjects& o) {
         RenderPipelineDescriptor d = testing::world_pipeline_descriptor(o);
         d.label = "sky pipeline";
         BindGroupLayoutDescriptor no_sampler = testing::terrain_layout_descriptor();
         // Drops the last entry, binding 2, which holds the sampler. The shortened layout is valid
         // by itself and fails only when compared with what the shader uses.
         no_sampler.entries.pop_back();
         d.layout = g.device.create_pipeline_layout({"sky layout", {g.device.create_bind_group_layout(no_sampler)}});
         g.device.create_render_pipeline(d);
       },
       "GPU validation error: render pipeline \"sky pipeline\": group 0 binding 2 of \"world_fragment\" is not in "
       "the pipeline layout"},
      {"blending on a format that cannot blend",
       [](Gpu& g, const WorldObjects& o) {
         RenderPipelineDescriptor d = testing::world_pipeline_descriptor(o);
         d.label = "uint pipeline";
         // A pipeline without depth state is allowed, so this adds no error of its own.
         d.depth_stencil.reset();
         // Only the format changes. The target keeps its blend state, and that is what R32Float
         // cannot take.
         d.fragment->targets[0].format = TextureFormat::R32Float;
         g.device.create_render_pipeline(d);
       },
       "GPU validation error: render pipeline \"uint pipeline\": colour target 0: format r32float cannot be blended"},
      {"stride beyond 2048",
       [](Gpu& g, const WorldObjects& o) {
         RenderPipelineDescriptor d = testing::world_pipeline_descriptor(o);
         d.label = "wide pipeline";
         // A multiple of 4 just above the limit, so the stride is still aligned and only its size
         // is wrong.
         d.vertex.buffers[0].array_stride = 2052;
         g.device.create_render_pipeline(d);
       },
       "GPU validation error: render pipeline \"wide pipeline\": vertex buffer 0: stride 2052 exceeds the limit 2048"},
      {"a uniform buffer above the binding limit",
       [](Gpu& g, const WorldObjects& o) {
         // Four bytes over the limit. Creating the buffer is allowed; the limit counts when the
         // buffer is bound as a uniform.
         const Buffer big = g.device.create_buffer({"huge uniform", 65540, BufferUsage::Uniform});
         g.device.create_bind_group({"big bindings", o.layout, {{0, big}, {1, o.atlas.create_view()}, {2, o.sampler}}});
       },
       "GPU validation error: bind group \"big bindings\": binding 0: buffer \"huge uniform\" of 65540 bytes exceeds "
       "the uniform binding limit 65536"},
      {"a pipeline whose attachments differ from the pass's",
       [](Gpu& g, const WorldObjects& o) {
         RenderPipelineDescriptor d = testing::world_pipeline_descriptor(o);
         d.label = "crosshair pipeline";
         d.depth_stencil.reset();
         const RenderPipeline crosshair = g.device.create_render_pipeline(d);
         const CommandEncoder encoder = g.device.create_command_encoder("frame encoder");
         const RenderPass pass = testing::begin_world_pass(encoder, o);
         // The pipeline is valid without depth state. The mismatch appears only here, where it
         // meets a pass that has a depth attachment.
         pass.set_pipeline(crosshair);
         pass.end();
       },
       "GPU validation error: render pass \"terrain pass\": pipeline \"crosshair pipeline\" has depth format none but "
       "the attachments have depth32float"},
      {"scissor outside the attachment",
       [](Gpu& g, const WorldObjects& o) {
         const CommandEncoder encoder = g.device.create_command_encoder("frame encoder");
         const RenderPass pass = testing::begin_world_pass(encoder, o);
         // The rectangle would end at x = 60 + 8 = 68 in an attachment 64 pixels wide. Its height
         // of 8 fits into 32.
         pass.set_scissor_rect(60, 0, 8, 8);
         pass.end();
       },
       "GPU validation error: render pass \"terrain pass\": scissor rectangle (60, 0, 8, 8) lies outside the 64x32 "
       "attachment"},
      {"an unaligned buffer write", [](Gpu& g, const WorldObjects& o) { g.queue.write_buffer(o.camera, 2, bytes(8)); },
       "GPU validation error: queue \"test device\": write offset 2 is not a multiple of 4"},
      {"a write past the end", [](Gpu& g, const WorldObjects& o) { g.queue.write_buffer(o.camera, 64, bytes(32)); },
       "GPU validation error: queue \"test device\": write of 32 bytes at 64 runs past the end of buffer \"camera "
       "uniform\" of 80 bytes"},
      {"two colour attachments",
       [](Gpu& g, const WorldObjects& o) {
         const CommandEncoder encoder = g.device.create_command_encoder("frame encoder");
         // Both attachments view the same texture, yet the one error is about their number.
         RenderPassDescriptor d{"double pass", {{o.target.create_view()}, {o.target.create_view()}}, std::nullopt};
         encoder.begin_render_pass(d);
       },
       "GPU validation error: render pass \"double pass\": a render pass has exactly one colour attachment, not 2"},
      {"a six-layer texture viewed without a dimension",
       [](Gpu& g, const WorldObjects&) {
         const Texture cube = g.device.create_texture({.label = "panorama cube",
                                                       .size = {8, 8, 6},
                                                       .format = TextureFormat::Rgba8Unorm,
                                                       .usage = TextureUsage::TextureBinding});
         // No dimension is assumed for a texture with several layers, so the caller has to name
         // one.
         cube.create_view();
       },
       "GPU validation error: texture view \"panorama cube\": a view of a texture with 6 layers needs a dimension: 2d "
       "or cube"},
      {"a dynamic offset in a layout",
       [](Gpu& g, const WorldObjects&) {
         BindGroupLayoutDescriptor d = testing::terrain_layout_descriptor();
         d.label = "dynamic layout";
         // Entry 0 is the camera's buffer binding, so its buffer part is present and can be
         // changed in place.
         d.entries[0].buffer->has_dynamic_offset = true;
         g.device.create_bind_group_layout(d);
       },
       "GPU validation error: bind group layout \"dynamic layout\": binding 0: dynamic offsets are not supported"},
  };
  for (const BadCall& c : cases) {
    // A new device for each case, so errors and objects from one cannot reach the next.
    Gpu gpu;
    const WorldObjects objects = testing::make_world_objects(gpu.device);
    // The setup has to be free of errors, or they would be mistaken for the case's own. A failure
    // here ends the whole test, not just this case.
    ASSERT_THAT(gpu.take_errors(), ElementsAre()) << c.name;
    c.call(gpu, objects);
    // Asks for exactly one error, so a broken call must not set off others after it.
    EXPECT_THAT(gpu.take_errors(), ElementsAre(c.error)) << c.name;
  }
}

TEST(Validation, GoodFrameRaisesNothing) {
  Gpu gpu;
  const WorldObjects o = testing::make_world_objects(gpu.device);
  // 36 vertices use the buffer up to its last byte, which is the largest range that passes.
  world_draw(gpu.device, o, {0, 36});
  // An indexed draw is measured by its indices, whatever vertices they name.
  indexed_world_draw(gpu.device, o, {0, 6}, quad_indices(gpu.device));
  // Rows of 256 bytes meet the alignment rule, and 32 of them fill the buffer exactly.
  const Buffer readback =
      gpu.device.create_buffer({"screenshot readback", 256 * 32, BufferUsage::MapRead | BufferUsage::CopyDst});
  const CommandEncoder encoder = gpu.device.create_command_encoder("copy encoder");
  encoder.copy_texture_to_buffer({o.target}, {readback, {0, 256, 32}}, {64, 32, 1});
  gpu.queue.submit({encoder.finish()});
  EXPECT_THAT(gpu.take_errors(), ElementsAre());
}

TEST(Validation, MapAndSubmitRules) {
  Gpu gpu;
  const WorldObjects o = testing::make_world_objects(gpu.device);
  const Buffer readback = gpu.device.create_buffer({"readback", 256 * 32, BufferUsage::MapRead | BufferUsage::CopyDst});
  // Each copy writes to the same readback buffer, so mapping that buffer conflicts with the
  // command buffers made here.
  const auto copy = [&](std::string_view label) {
    const CommandEncoder encoder = gpu.device.create_command_encoder(label);
    encoder.copy_texture_to_buffer({o.target}, {readback, {0, 256, 32}}, {64, 32, 1});
    return encoder.finish();
  };
  const CommandBuffer first = copy("first copy");
  gpu.queue.submit({first});
  // A command buffer can be submitted once. The first submit is valid, so the single error belongs
  // to this one.
  gpu.queue.submit({first});
  EXPECT_THAT(gpu.take_errors(),
              ElementsAre("GPU validation error: queue \"test device\": command buffer \"first copy\" was already "
                          "submitted"));

  // Nothing unmaps the buffer afterwards, so it counts as mapped both for the submit and for the
  // second map request below.
  readback.map_async(MapMode::Read, [](Result<void>) {});
  // Recording a copy into a mapped buffer raises nothing; the conflict is found at the submit.
  const CommandBuffer second = copy("second copy");
  // A refused submit returns the default index instead of one that stands for real work.
  EXPECT_EQ(gpu.queue.submit({second}), SubmissionIndex{});
  EXPECT_THAT(gpu.take_errors(), ElementsAre("GPU validation error: queue \"test device\": buffer \"readback\" is "
                                             "mapped while command buffer \"second copy\" uses it"));
  readback.map_async(MapMode::Read, [](Result<void>) {});
  EXPECT_THAT(gpu.take_errors(),
              ElementsAre("GPU validation error: buffer \"readback\": the buffer is already mapped or being mapped"));

  // The camera buffer has no map-read usage, so the request fails and the buffer stays unmapped.
  // Asking for its range then gives an empty one and a second error.
  o.camera.map_async(MapMode::Read, [](Result<void>) {});
  EXPECT_TRUE(o.camera.get_mapped_range().empty());
  EXPECT_THAT(gpu.take_errors(),
              ElementsAre("GPU validation error: buffer \"camera uniform\": the buffer lacks map-read usage",
                          "GPU validation error: buffer \"camera uniform\": the buffer is not mapped"));
}

TEST(Validation, EncoderOrderRules) {
  Gpu gpu;
  const WorldObjects o = testing::make_world_objects(gpu.device);
  const CommandEncoder encoder = gpu.device.create_command_encoder("frame encoder");
  const RenderPass pass = testing::begin_world_pass(encoder, o);
  // Finishing with a pass still open is an error but does not use up the encoder: once the pass
  // has ended, the finish further down works.
  encoder.finish();
  EXPECT_THAT(gpu.take_errors(), ElementsAre("GPU validation error: command encoder \"frame encoder\": a render pass "
                                             "of command encoder \"frame encoder\" is still open"));
  pass.end();
  // The pass has no pipeline either, but the error is only that it has ended.
  pass.draw({0, 3}, {0, 1});
  EXPECT_THAT(
      gpu.take_errors(),
      ElementsAre("GPU validation error: render pass \"terrain pass\": render pass \"terrain pass\" has ended"));
  // The first of these two calls is valid. The single error comes from the second, which finds the
  // encoder finished.
  encoder.finish();
  encoder.finish();
  EXPECT_THAT(gpu.take_errors(), ElementsAre("GPU validation error: command encoder \"frame encoder\": command "
                                             "encoder \"frame encoder\" is finished"));
}

TEST(Validation, UseAfterDestroyAndInvalidObjects) {
  Gpu gpu;
  const WorldObjects o = testing::make_world_objects(gpu.device);
  // A failed creation still returns an object. It is marked invalid but keeps its label, so later
  // errors can name it.
  const Texture broken =
      gpu.device.create_texture({.label = "broken", .size = {0, 4, 1}, .usage = TextureUsage::CopyDst});
  EXPECT_THAT(gpu.take_errors(), ElementsAre("GPU validation error: texture \"broken\": size 0x4 is empty"));
  broken.create_view();
  EXPECT_THAT(gpu.take_errors(),
              ElementsAre("GPU validation error: texture view \"broken\": texture \"broken\" is invalid"));

  // Destroying the device also ends the use of objects made before: the camera buffer was valid,
  // yet the write to it fails. Both errors give the device as the reason.
  gpu.device.destroy();
  gpu.device.create_buffer({"late buffer", 16, BufferUsage::Vertex});
  gpu.queue.write_buffer(o.camera, 0, bytes(16));
  EXPECT_THAT(gpu.take_errors(),
              ElementsAre("GPU validation error: buffer \"late buffer\": device \"test device\" is destroyed",
                          "GPU validation error: queue \"test device\": device \"test device\" is destroyed"));
}

TEST(Validation, ShaderReflectionChecksBindingKindsAndOutputs) {
  Gpu gpu;
  WorldObjects o = testing::make_world_objects(gpu.device);
  // The shader samples binding 1; a layout offering a uint texture there does not fit it.
  BindGroupLayoutDescriptor uint_layout = testing::terrain_layout_descriptor();
  uint_layout.label = "uint layout";
  uint_layout.entries[1].texture->sample_type = TextureSampleType::Uint;
  RenderPipelineDescriptor d = testing::world_pipeline_descriptor(o);
  d.label = "mask pipeline";
  // Both layouts are valid in themselves, so the error comes from comparing them with what the
  // shader reads, which happens when the pipeline is created.
  d.layout = gpu.device.create_pipeline_layout({"mask layout", {gpu.device.create_bind_group_layout(uint_layout)}});
  gpu.device.create_render_pipeline(d);
  EXPECT_THAT(gpu.take_errors(),
              ElementsAre("GPU validation error: render pipeline \"mask pipeline\": group 0 binding 1: "
                          "\"world_fragment\" reads a float 2d texture where the layout has a uint 2d one"));

  // Starting again from the world descriptor drops the uint layout of the previous step.
  d = testing::world_pipeline_descriptor(o);
  d.label = "integer target pipeline";
  d.depth_stencil.reset();
  // Replacing the whole target sets everything but the format back to its default. Rgba16Uint
  // cannot be blended, so a blend state kept from the world pipeline would be a second mistake.
  d.fragment->targets[0] = {TextureFormat::Rgba16Uint};
  gpu.device.create_render_pipeline(d);
  EXPECT_THAT(gpu.take_errors(),
              ElementsAre("GPU validation error: render pipeline \"integer target pipeline\": colour target 0: format "
                          "rgba16uint takes u32 values but \"world_fragment\" writes f32"));

  d = testing::world_pipeline_descriptor(o);
  d.label = "swapped pipeline";
  // Names the fragment shader's entry point for the vertex stage.
  d.vertex.entry_point = "world_fragment";
  gpu.device.create_render_pipeline(d);
  // Only part of the text is compared here, but the number of errors still has to be one.
  EXPECT_THAT(gpu.take_errors(), ElementsAre(HasSubstr("is not a vertex entry point")));
}

TEST(Validation, UniformBufferSmallerThanTheShadersIsCaughtAtTheDraw) {
  Gpu gpu;
  WorldObjects o = testing::make_world_objects(gpu.device);
  // Neither the buffer nor the bind group is refused. The 80 bytes the shader needs are compared
  // with these 64 only at the draw, where the pipeline and the group come together.
  const Buffer small = gpu.device.create_buffer({"short camera", 64, BufferUsage::Uniform});
  // Replaces the group in o, so world_draw binds this one and everything else stays valid.
  o.bind_group = gpu.device.create_bind_group(
      {"short bindings", o.layout, {{0, small}, {1, o.atlas.create_view()}, {2, o.sampler}}});
  world_draw(gpu.device, o, {0, 36});
  EXPECT_THAT(gpu.take_errors(),
              ElementsAre("GPU validation error: render pass \"terrain pass\": bind group \"short bindings\" binding "
                          "0: buffer \"short camera\" of 64 bytes is smaller than the shader's 80"));
}

TEST(ValidationDeathTest, DefaultHandlerPrintsTheRuleAndStops) {
  // Uses the backend directly instead of the Gpu fixture, so errors are not collected and the
  // default handler gets them.
  RecordingBackend backend;
  const Instance instance = backend.create_instance({});
  const Device device = instance.request_adapter({})->request_device({.label = "device"}).value();
  // The statement runs in a child process, which has to die with this text on its error output;
  // the test process itself carries on.
  EXPECT_DEATH(device.create_texture({.label = "atlas", .size = {8193, 16, 1}, .usage = TextureUsage::CopyDst}),
               "GPU validation error: texture \"atlas\": size 8193x16 exceeds the device's largest 2D texture "
               "dimension 8192");
}

// Layouts are told apart by their entries, not by object or label: separately made layouts of the
// same shape are interchangeable at a draw, as WebGPU has it.
TEST(Validation, BindGroupsFitPipelinesByLayoutShape) {
  Gpu gpu;
  WorldObjects o = testing::make_world_objects(gpu.device);
  const BindGroupLayout twin = gpu.device.create_bind_group_layout(testing::terrain_layout_descriptor());
  o.bind_group = gpu.device.create_bind_group(
      {"twin bind group", twin, {{0, o.camera}, {1, o.atlas.create_view()}, {2, o.sampler}}});
  world_draw(gpu.device, o, {0, 36});
  EXPECT_THAT(gpu.take_errors(), ElementsAre());

  BindGroupLayoutDescriptor wider = testing::terrain_layout_descriptor();
  wider.label = "wider bindings";
  // Shader stages are part of the comparison. Offering binding 0 to one more stage is already a
  // different shape, even though it covers what the pipeline needs. The bind group is valid with
  // its own layout, so the error comes from the draw.
  wider.entries[0].visibility = ShaderStage::Vertex | ShaderStage::Fragment;
  o.bind_group = gpu.device.create_bind_group({"wider bind group",
                                               gpu.device.create_bind_group_layout(wider),
                                               {{0, o.camera}, {1, o.atlas.create_view()}, {2, o.sampler}}});
  world_draw(gpu.device, o, {0, 36});
  EXPECT_THAT(gpu.take_errors(),
              ElementsAre("GPU validation error: render pass \"terrain pass\": bind group \"wider bind group\" at 0 "
                          "does not fit layout \"terrain bindings\" of pipeline \"terrain pipeline\""));
}

TEST(Validation, CubeViewsNeedSixSquareLayersAndACubeBinding) {
  Gpu gpu;
  // Height 8 and six layers are fixed, so the width decides whether the layers are square: 8 fits
  // a cube, and 4 gives layers of 4x8.
  const auto cube_texture = [&](std::string label, std::uint32_t width) {
    return gpu.device.create_texture({.label = std::move(label),
                                      .size = {width, 8, 6},
                                      .format = TextureFormat::Rgba8UnormSrgb,
                                      .usage = TextureUsage::TextureBinding | TextureUsage::CopyDst});
  };
  const TextureView cube = cube_texture("panorama cube", 8).create_view({.dimension = TextureViewDimension::Cube});
  // A single layer of such a texture may be viewed as 2d; base layer 3 picks the fourth.
  const TextureView face =
      cube_texture("panorama faces", 8)
          .create_view({.label = "face 3", .dimension = TextureViewDimension::D2, .base_array_layer = 3});
  cube_texture("oblong cube", 4).create_view({.dimension = TextureViewDimension::Cube});
  // The one error belongs to the oblong texture, which also shows that the cube and the face view
  // were accepted.
  EXPECT_THAT(gpu.take_errors(),
              ElementsAre("GPU validation error: texture view \"oblong cube\": a cube view needs square layers, not "
                          "4x8"));
  EXPECT_EQ(cube.dimension(), TextureViewDimension::Cube);
  EXPECT_EQ(face.dimension(), TextureViewDimension::D2);

  BindGroupLayoutDescriptor panorama{"panorama bindings", {}};
  // Binding 0 asks for a cube, so the same layout can be tried with both views made above.
  panorama.entries.push_back({.binding = 0,
                              .visibility = ShaderStage::Fragment,
                              .texture = TextureBindingLayout{.view_dimension = TextureViewDimension::Cube}});
  const BindGroupLayout layout = gpu.device.create_bind_group_layout(panorama);
  gpu.device.create_bind_group({"panorama cube", layout, {{0, cube}}});
  EXPECT_THAT(gpu.take_errors(), ElementsAre());
  // The face view is valid and comes from a texture with six layers, but the layout looks at the
  // view's dimension, not at the texture behind it.
  gpu.device.create_bind_group({"panorama face", layout, {{0, face}}});
  EXPECT_THAT(gpu.take_errors(), ElementsAre("GPU validation error: bind group \"panorama face\": binding 0: view "
                                             "\"face 3\" is 2d where the layout wants cube"));
}

}  // namespace
}  // namespace loam::gpu
