/*
 * Checks the sample formats' names and plays a stream on SDL's dummy driver, so no sound hardware
 * is needed. The playing test goes from host to device to configuration to stream, and
 * CountingHandler reports back through an atomic counter that the test owns.
 */
#include "platform/audio_output.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "testing/scoped_env.h"
#include "testing/wait.h"

namespace loam::platform {
namespace {

TEST(AudioOutput, FormatsHaveShortNames) {
  const std::pair<SampleFormat, std::string_view> names[] = {
      {SampleFormat::S16, "S16"}, {SampleFormat::U16, "U16"}, {SampleFormat::F32, "F32"},
      {SampleFormat::S32, "S32"}, {SampleFormat::U8, "U8"},   {SampleFormat::S8, "S8"},
  };
  for (const auto& [format, name] : names) EXPECT_EQ(sample_format_name(format), name);
}

struct CountingHandler final : OutputHandler {
  // The stream takes over the handler, so the count lives in the test, where it can still be read.
  std::atomic<int>& calls;
  explicit CountingHandler(std::atomic<int>& c) : calls(c) {}
  void on_samples(OutputSamples samples) override {
    auto* floats = std::get_if<std::span<float>>(&samples);
    // A failed ASSERT returns from on_samples before the count, so only non-empty float buffers
    // raise it.
    ASSERT_NE(floats, nullptr);
    ASSERT_FALSE(floats->empty());
    for (float& s : *floats) s = 0;
    ++calls;
  }
  void on_error(const Error&) override {}
};

// SDL's null driver cannot name a default format, so the stream takes the fallback and plays it.
TEST(AudioOutput, DummyDriverTakesTheFallbackFormatAndCallsTheHandler) {
  const loam::testing::ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
  auto device = default_audio_host().default_output_device();
  ASSERT_TRUE(device && *device) << (device ? "no device" : device.error().to_string());
  auto config = (*device)->default_output_config();
  ASSERT_TRUE(config) << config.error().to_string();
  EXPECT_EQ(*config, (OutputConfig{2, 48'000, SampleFormat::F32}));
  std::atomic<int> calls{0};
  auto stream = (*device)->build_output_stream(*config, std::make_unique<CountingHandler>(calls));
  ASSERT_TRUE(stream) << stream.error().to_string();
  EXPECT_EQ(calls.load(), 0);  // silent until played
  ASSERT_TRUE((*stream)->play());
  EXPECT_TRUE(testing::wait_until([&] { return calls.load() >= 2; }));
  // The stream goes before its device, and while the counter its handler refers to still exists.
  stream->reset();
  device->reset();
}

}  // namespace
}  // namespace loam::platform
