// The per-frame upload of the in-game interface: a 1920 x 1080 frame of 0xAARRGGBB words turned into
// RGBA bytes and written into the overlay texture, on the recording back end (whose texture write is
// a copy into memory), beside a memcpy of the same 8 MiB in the same run.
#include <benchmark/benchmark.h>

#include <cstring>
#include <optional>
#include <vector>

#include "gpu/recording_backend.h"
#include "render/world/graphics_backend.h"
#include "testing/fake_window.h"

namespace loam {
namespace {

constexpr std::uint32_t kWidth = 1920;
constexpr std::uint32_t kHeight = 1080;
constexpr std::size_t kBytes = std::size_t{kWidth} * kHeight * 4;

void BM_MemcpyFrame(benchmark::State& state) {
  const std::vector<std::uint8_t> source(kBytes, 7);
  std::vector<std::uint8_t> target(kBytes);
  for (auto _ : state) {
    std::memcpy(target.data(), source.data(), kBytes);
    benchmark::DoNotOptimize(target.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBytes));
}
BENCHMARK(BM_MemcpyFrame);

// The conversion alone, the part of the upload that is the renderer's own: as this processor runs
// it, and in the form for processors without the wider instructions.
template <void (*Convert)(std::span<const std::uint32_t>, std::span<std::uint8_t>)>
void convert_frame(benchmark::State& state) {
  std::vector<std::uint32_t> pixels(std::size_t{kWidth} * kHeight);
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint32_t>(i * 2654435761u);
  std::vector<std::uint8_t> rgba(kBytes);
  for (auto _ : state) {
    Convert(pixels, rgba);
    benchmark::DoNotOptimize(rgba.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBytes));
}

void BM_ConvertFrame(benchmark::State& state) { convert_frame<gui_pixels_to_rgba>(state); }
BENCHMARK(BM_ConvertFrame);

void BM_ConvertFrameBaseline(benchmark::State& state) { convert_frame<gui_pixels_to_rgba_baseline>(state); }
BENCHMARK(BM_ConvertFrameBaseline);

void upload_frame(benchmark::State& state, const GuiFrame& frame) {
  gpu::RecordingBackend backend;
  gpu::InstanceFactory factory = gpu::InstanceFactory::defaults();
  factory.set(gpu::Backend::Vulkan, backend.entry());
  testing::FakeEventLoop loop;
  loop.initial_size = {kWidth, kHeight};
  RendererInputs inputs;
  inputs.window = loop.create_window({}).value();
  inputs.block_atlas = RgbaImage::blank(16, 16);
  Result<Renderer> renderer = create_renderer_for_backend(gpu::Backend::Vulkan, inputs, factory);
  if (!renderer) return state.SkipWithError(renderer.error().to_string().c_str());
  std::int64_t frames = 0;
  for (auto _ : state) {
    if (!GuiOverlay::upload(*renderer, frame, false)) return state.SkipWithError("upload failed");
    // The recording back end keeps a line per call; drop them now and then, off the clock.
    if (++frames % 256 == 0) {
      state.PauseTiming();
      backend.take_trace();
      state.ResumeTiming();
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBytes));
}

// Every pixel different, so few of them clear that the search for visible pixels stops at once.
void BM_GuiOverlayUpload(benchmark::State& state) {
  GuiFrame frame{std::vector<std::uint32_t>(std::size_t{kWidth} * kHeight), std::nullopt, kWidth, kHeight};
  for (std::size_t i = 0; i < frame.pixels.size(); ++i) frame.pixels[i] = static_cast<std::uint32_t>(i * 2654435761u);
  upload_frame(state, frame);
}
BENCHMARK(BM_GuiOverlayUpload);

// The frame of play: transparent but for a hotbar at the foot, a crosshair in the middle and a few
// lines of chat at the left, so that most rows are clear from end to end.
void BM_GuiOverlayUploadHud(benchmark::State& state) {
  GuiFrame frame{std::vector<std::uint32_t>(std::size_t{kWidth} * kHeight), std::nullopt, kWidth, kHeight};
  const auto fill = [&](std::uint32_t x0, std::uint32_t y0, std::uint32_t w, std::uint32_t h, std::uint32_t colour) {
    for (std::uint32_t y = y0; y < y0 + h; ++y) {
      for (std::uint32_t x = x0; x < x0 + w; ++x) frame.pixels[std::size_t{y} * kWidth + x] = colour;
    }
  };
  fill(kWidth / 2 - 364, kHeight - 88, 728, 88, 0xC0404040u);
  fill(kWidth / 2 - 15, kHeight / 2 - 15, 30, 30, 0xFFFFFFFFu);
  fill(4, kHeight - 400, 640, 180, 0x80000000u);
  upload_frame(state, frame);
}
BENCHMARK(BM_GuiOverlayUploadHud);

}  // namespace
}  // namespace loam
