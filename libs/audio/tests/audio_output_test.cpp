// End to end through SDL's file-writing and null audio drivers: no sound card needed. Each test sets
// its driver in its own process's environment.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <thread>

#include "audio/audio_thread.h"
#include "platform/env.h"
#include "platform/fs.h"
#include "platform/thread.h"
#include "testing/ogg_vorbis.h"
#include "testing/sound_folder.h"
#include "testing/temp_dir.h"

namespace loam {
namespace {

using testing::SoundsJson;
using testing::TempDir;

constexpr std::uint32_t kRate = 48'000;
constexpr std::size_t kClickFrames = 2400;

class ScopedEnvironment {
 public:
  ScopedEnvironment(std::initializer_list<std::pair<const char*, std::string>> values) {
    for (const auto& [name, value] : values) {
      names_.push_back(name);
      platform::set_env_var(name, value);
    }
  }
  ~ScopedEnvironment() {
    for (const char* name : names_) platform::unset_env_var(name);
  }

 private:
  std::vector<const char*> names_;
};

Bytes click_ogg(double hertz, double peak) {
  return testing::ogg_vorbis(testing::sine_samples(kClickFrames, 1, kRate, hertz, peak), 1, kRate, {.quality = 1.0f});
}

// The audio service on its own thread with a handle to it; closing the handle ends the thread.
struct RunningAudio {
  AudioHandle handle;
  std::jthread thread;

  RunningAudio() {
    auto [send, receive] = bounded_channel<AudioRequest>(audio::kRequestCapacity);
    handle.requests = std::move(send);
    thread = platform::spawn_named("audio-resources",
                                   [receive = std::make_shared<Receiver<AudioRequest>>(std::move(receive)),
                                    cells = handle.cells, listener = handle.listener](std::stop_token) {
                                     audio::run_audio_service(std::move(*receive), cells, listener);
                                   });
  }
  void stop() {
    handle.requests.reset();
    if (thread.joinable()) thread.join();
  }
  ~RunningAudio() { stop(); }
};

// The device's samples as floats: what the disk driver wrote in the stream's format.
std::vector<float> read_output(const std::filesystem::path& file, platform::SampleFormat format) {
  const Bytes bytes = std::filesystem::exists(file) ? testing::read_file(file) : Bytes{};
  std::vector<float> out;
  if (bytes.empty()) return out;
  if (format == platform::SampleFormat::F32) {
    out.resize(bytes.size() / 4);
    std::memcpy(out.data(), bytes.data(), out.size() * 4);
  } else {
    std::vector<std::int16_t> s16(bytes.size() / 2);
    std::memcpy(s16.data(), bytes.data(), s16.size() * 2);
    for (std::int16_t s : s16) {
      out.push_back(format == platform::SampleFormat::U16
                        ? static_cast<float>(static_cast<std::int16_t>(s ^ 0x8000)) / 32768
                        : static_cast<float>(s) / 32768);
    }
  }
  return out;
}

// The runs of sound in the output, frame ranges separated by at least a tenth of a second of silence.
std::vector<std::pair<std::size_t, std::size_t>> sounds_in(const std::vector<float>& samples, std::size_t channels) {
  std::vector<std::pair<std::size_t, std::size_t>> runs;
  const std::size_t frames = samples.size() / channels;
  for (std::size_t f = 0; f < frames; ++f) {
    bool loud = false;
    for (std::size_t c = 0; c < channels; ++c) loud = loud || samples[f * channels + c] != 0;
    if (!loud) continue;
    if (!runs.empty() && f - runs.back().second < kRate / 10) {
      runs.back().second = f + 1;
    } else {
      runs.emplace_back(f, f + 1);
    }
  }
  return runs;
}

// Standard error without the disk driver's own notice of the file it writes.
std::string our_lines(const std::string& text) {
  std::string kept;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    const std::string_view line(text.data() + at, end - at);
    if (!line.starts_with("CRITICAL: ")) kept.append(line).append("\n");
    at = end + 1;
  }
  return kept;
}

platform::OutputConfig disk_config() {
  auto device = platform::default_audio_host().default_output_device();
  EXPECT_TRUE(device && *device);
  auto config = (*device)->default_output_config();
  EXPECT_TRUE(config);
  return config.value_or(platform::OutputConfig{});
}

// Waits until `count` sounds have been written and the last has been followed by some silence; the
// caller reads the output once the audio has stopped. On Windows the disk driver holds its file
// unshared while the device is open, so there the wait goes by the file's size, which its folder entry
// gives without opening it: a second and a half of output for each sound, far more than one click and
// the silence after it take.
void wait_for_sounds(const std::filesystem::path& file, const platform::OutputConfig& config, std::size_t count) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  const std::size_t sample_bytes = config.format == platform::SampleFormat::F32 ? 4 : 2;
  const std::uintmax_t paced_bytes = count * (kRate * 3 / 2) * config.channels * sample_bytes;
  while (std::chrono::steady_clock::now() < deadline) {
    if (std::filesystem::exists(file) && !std::ifstream(file, std::ios::binary)) {
      std::error_code error;
      if (std::filesystem::file_size(file, error) >= paced_bytes && !error) return;
    } else {
      const std::vector<float> samples = read_output(file, config.format);
      const auto runs = sounds_in(samples, config.channels);
      if (runs.size() >= count && samples.size() / config.channels > runs.back().second + kRate / 5) return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ADD_FAILURE() << "the output did not get " << count << " sounds";
}

TEST(AudioOutputEndToEnd, UiClickIsWrittenToTheDeviceAsDecodedTimesVolumeAndCell) {
  TempDir dir;
  const Bytes click = click_ogg(440, 12000);
  const auto folder = testing::SoundFolderBuilder()
                          .events(SoundsJson().event("ui.button.click", {{.name = "random/click"}}))
                          .client_sound("random/click", click)
                          .write(dir / "game");
  const auto output = dir / "out.raw";
  ScopedEnvironment environment{{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", output.string()}};
  const platform::OutputConfig config = disk_config();
  ASSERT_GE(config.channels, 1);
  ASSERT_EQ(config.sample_rate, kRate);

  ::testing::internal::CaptureStderr();
  RunningAudio audio;
  audio.handle.cells[0]->store(0.5f);
  audio::send_ui_click(audio.handle, folder, {});
  wait_for_sounds(output, config, 1);
  audio.stop();
  const std::vector<float> samples = read_output(output, config.format);
  EXPECT_EQ(our_lines(::testing::internal::GetCapturedStderr()), "");

  const DecodedSound decoded = audio::decode_sound(click).value();
  ASSERT_EQ(decoded.frames(), kClickFrames);
  const auto first_sound = std::ranges::find_if(decoded.samples, [](std::int16_t s) { return s != 0; });
  const std::size_t lead = static_cast<std::size_t>(first_sound - decoded.samples.begin());
  const auto runs = sounds_in(samples, config.channels);
  ASSERT_EQ(runs.size(), 1u);
  ASSERT_GE(runs[0].first, lead);
  const std::size_t start = runs[0].first - lead;
  const float gain = 1.0f * 0.25f * 0.5f;
  for (std::size_t j = 0; j < kClickFrames; ++j) {
    const float expected = static_cast<float>(decoded.samples[j]) / 32768.0f * gain;
    for (std::size_t c = 0; c < config.channels; ++c) {
      ASSERT_NEAR(samples[(start + j) * config.channels + c], expected, 1.0f / 32768) << j << " " << c;
    }
  }
  for (std::size_t s = (start + kClickFrames) * config.channels; s < samples.size(); ++s) ASSERT_EQ(samples[s], 0.0f);
}

TEST(AudioOutputEndToEnd, PreloadAfterAPackChangeServesTheNextClicksFromTheCache) {
  TempDir dir;
  const auto folder = testing::SoundFolderBuilder()
                          .events(SoundsJson().event("ui.button.click", {{.name = "base"}}))
                          .client_sound("base", click_ogg(440, 12000))
                          .write(dir / "game");
  const auto pack = testing::sound_pack(SoundsJson().event("ui.button.click", {{.name = "quiet"}}, true),
                                        {{"quiet", click_ogg(880, 4000)}})
                        .write_folder(dir / "pack");
  const auto output = dir / "out.raw";
  ScopedEnvironment environment{{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", output.string()}};
  const platform::OutputConfig config = disk_config();

  ::testing::internal::CaptureStderr();
  RunningAudio audio;
  audio.handle.game_folder = folder;
  audio::send_ui_click(audio.handle, folder, {});
  wait_for_sounds(output, config, 1);
  const std::vector<SelectedPack> packs = {{pack, 0}};
  audio::try_send_request(audio.handle, AudioRequest{ResourceContext{folder, packs}, AudioRequest::Preload{}});
  audio::send_ui_click(audio.handle, folder, packs);
  wait_for_sounds(output, config, 2);
  // Gone from the pack, the click still plays: it is decoded already and nothing was reloaded.
  std::filesystem::remove(pack / "assets/voxelmoor/sounds/quiet.ogg");
  audio::send_ui_click(audio.handle, folder, packs);
  wait_for_sounds(output, config, 3);
  audio.stop();
  const std::vector<float> samples = read_output(output, config.format);
  EXPECT_EQ(our_lines(::testing::internal::GetCapturedStderr()), "");

  const auto runs = sounds_in(samples, config.channels);
  ASSERT_EQ(runs.size(), 3u);
  std::vector<float> peaks;
  for (const auto& [from, to] : runs) {
    float peak = 0;
    for (std::size_t s = from * config.channels; s < to * config.channels; ++s)
      peak = std::max(peak, std::abs(samples[s]));
    peaks.push_back(peak);
  }
  EXPECT_NEAR(peaks[0], 12000.0f / 32768 * 0.25f, 0.003f);
  EXPECT_NEAR(peaks[1], 4000.0f / 32768 * 0.25f, 0.003f);
  EXPECT_NEAR(peaks[2], peaks[1], 1.0f / 32768);
}

TEST(AudioOutputEndToEnd, NullDriverRunsQuietly) {
  TempDir dir;
  const auto folder = testing::SoundFolderBuilder()
                          .events(SoundsJson().event("ui.button.click", {{.name = "click"}}))
                          .client_sound("click", click_ogg(440, 12000))
                          .write(dir / "game");
  ScopedEnvironment environment{{"SDL_AUDIODRIVER", "dummy"}};
  ::testing::internal::CaptureStderr();
  {
    RunningAudio audio;
    audio::send_ui_click(audio.handle, folder, {});
    audio::try_send_request(audio.handle, AudioRequest{ResourceContext{folder, {}}, AudioRequest::Preload{}});
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  EXPECT_EQ(our_lines(::testing::internal::GetCapturedStderr()), "");
}

}  // namespace
}  // namespace loam
