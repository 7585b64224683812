// End to end through SDL's file-writing and null audio drivers: no sound card needed. Each test sets
// its driver in its own process's environment.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <variant>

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

// Sets the given variables for as long as it lives and removes them when it ends; an earlier value
// is not put back. The tests declare it before their RunningAudio, so it is destroyed after it and
// the driver choice holds until the audio thread has been joined.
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
  // Pointers only, so the names passed in must outlive this object; the tests pass string
  // literals.
  std::vector<const char*> names_;
};

// The peak is in 16-bit sample units: 12000 comes out near 12000 / 32768 = 0.366 of full scale
// before any volume is applied.
Bytes click_ogg(double hertz, double peak) {
  return testing::ogg_vorbis(testing::sine_samples(kClickFrames, 1, kRate, hertz, peak), 1, kRate, {.quality = 1.0f});
}

// Every buffer the device's stream was given, as its handler filled it, kept as floats: the same
// samples the disk driver writes to its file, seen as they are made. On Windows the driver holds the file
// unshared until the device closes, so the file is read only once the audio has stopped.
class OutputTap {
 public:
  void append(const platform::OutputSamples& samples) {
    {
      // The lock covers the copy alone and is released before the notification, so a woken waiter
      // does not at once block on the mutex.
      const std::lock_guard lock(mutex_);
      // The variant's span type picks the as_float overload, so each sample format is scaled to
      // floats where its silence is exactly 0.
      std::visit(
          [&](auto span) {
            using Sample = typename decltype(span)::value_type;
            for (const Sample s : span) samples_.push_back(as_float(s));
          },
          samples);
    }
    changed_.notify_all();
  }
  // Waits until `enough` holds of the samples so far; false once the failure bound has passed.
  bool wait_until(const std::function<bool(const std::vector<float>&)>& enough) {
    // The predicate runs under the lock, with all samples since the start, and append blocks
    // meanwhile. It must not call back into the tap, since the mutex is not recursive.
    std::unique_lock lock(mutex_);
    // Checking the predicate first means samples that arrived before the call count, and a
    // spurious wakeup just checks again.
    return changed_.wait_for(lock, std::chrono::seconds(60), [&] { return enough(samples_); });
  }

 private:
  static float as_float(float s) { return s; }
  static float as_float(std::int16_t s) { return static_cast<float>(s) / 32768; }
  // Flipping the top bit moves the unsigned midpoint to zero: 0x8000 becomes 0, and 0xC000 becomes
  // 0x4000, which is 16384 / 32768 = 0.5.
  static float as_float(std::uint16_t s) { return static_cast<float>(static_cast<std::int16_t>(s ^ 0x8000)) / 32768; }
  static float as_float(std::int32_t s) { return static_cast<float>(static_cast<double>(s) / 2147483648.0); }
  // Unsigned bytes have their silence at 128, so 192 becomes 64 / 128 = 0.5.
  static float as_float(std::uint8_t s) { return static_cast<float>(static_cast<int>(s) - 128) / 128; }
  static float as_float(std::int8_t s) { return static_cast<float>(s) / 128; }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<float> samples_;
};

// The system's audio host, its streams' buffers copied to a tap once filled.
class TappedHost final : public platform::AudioHost {
 public:
  explicit TappedHost(std::shared_ptr<OutputTap> tap) : tap_(std::move(tap)) {}
  Result<std::unique_ptr<platform::OutputDevice>> default_output_device() override {
    std::unique_ptr<platform::OutputDevice> device = LOAM_TRY(platform::default_audio_host().default_output_device());
    // No device is passed on as null. Wrapped in a Device it would look present, and the first
    // forwarded call would go through a null inner pointer.
    if (device == nullptr) return nullptr;
    return std::make_unique<Device>(std::move(device), tap_);
  }

 private:
  class Handler final : public platform::OutputHandler {
   public:
    Handler(std::unique_ptr<platform::OutputHandler> inner, std::shared_ptr<OutputTap> tap)
        : inner_(std::move(inner)), tap_(std::move(tap)) {}
    void on_samples(platform::OutputSamples samples) override {
      // The inner handler has to go first: it fills the device's buffer, which the tap then reads
      // through the same spans. The other way round the tap would record what the buffer held
      // before.
      inner_->on_samples(samples);
      tap_->append(samples);
    }
    void on_error(const Error& error) override { inner_->on_error(error); }

   private:
    std::unique_ptr<platform::OutputHandler> inner_;
    std::shared_ptr<OutputTap> tap_;
  };
  class Device final : public platform::OutputDevice {
   public:
    Device(std::unique_ptr<platform::OutputDevice> inner, std::shared_ptr<OutputTap> tap)
        : inner_(std::move(inner)), tap_(std::move(tap)) {}
    Result<platform::OutputConfig> default_output_config() override { return inner_->default_output_config(); }
    Result<std::unique_ptr<platform::OutputStream>> build_output_stream(
        const platform::OutputConfig& config, std::unique_ptr<platform::OutputHandler> handler) override {
      // The service's handler is wrapped before it reaches the real device, so each buffer passes
      // through the tap. The wrapper shares ownership of the tap, which therefore lives as long as
      // the stream needs it.
      return inner_->build_output_stream(config, std::make_unique<Handler>(std::move(handler), tap_));
    }

   private:
    std::unique_ptr<platform::OutputDevice> inner_;
    std::shared_ptr<OutputTap> tap_;
  };

  std::shared_ptr<OutputTap> tap_;
};

// The audio service on its own thread with a handle to it; closing the handle ends the thread.
struct RunningAudio {
  AudioHandle handle;
  std::shared_ptr<OutputTap> tap = std::make_shared<OutputTap>();
  std::jthread thread;

  RunningAudio() {
    auto [send, receive] = bounded_channel<AudioRequest>(audio::kRequestCapacity);
    handle.requests = std::move(send);
    // The receiver sits behind a shared pointer because a lambda that is not mutable sees its
    // captures as const; through the pointer it can still be moved into the service. The cells and
    // listener are the handle's own, so a volume the test stores on the handle reaches the running
    // service.
    thread = platform::spawn_named("audio-resources",
                                   [receive = std::make_shared<Receiver<AudioRequest>>(std::move(receive)),
                                    cells = handle.cells, listener = handle.listener, tap = tap](std::stop_token) {
                                     // The host lives on the audio thread's stack and so outlasts
                                     // the service call that uses it.
                                     TappedHost host(tap);
                                     audio::run_audio_service(std::move(*receive), cells, listener, host);
                                   });
  }
  void stop() {
    // Dropping the sender is what ends the service; the thread ignores its stop token. Joining
    // first would wait for a thread that has no reason to return.
    handle.requests.reset();
    // The check lets the destructor run stop again after a test has already called it.
    if (thread.joinable()) thread.join();
  }
  ~RunningAudio() { stop(); }
};

// The device's samples as floats: what the disk driver wrote in the stream's format.
std::vector<float> read_output(const std::filesystem::path& file, platform::SampleFormat format) {
  // A missing file reads as no samples, which the callers then notice as a wrong count of sounds.
  const Bytes bytes = std::filesystem::exists(file) ? testing::read_file(file) : Bytes{};
  std::vector<float> out;
  if (bytes.empty()) return out;
  if (format == platform::SampleFormat::F32) {
    out.resize(bytes.size() / 4);
    std::memcpy(out.data(), bytes.data(), out.size() * 4);
  } else {
    // Every format other than F32 is read as 16-bit words here. A trailing odd byte is dropped by
    // the division, and the copy avoids reading the bytes through a wrongly aligned pointer.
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
  // Samples are interleaved, and an incomplete last frame is left out.
  const std::size_t frames = samples.size() / channels;
  for (std::size_t f = 0; f < frames; ++f) {
    bool loud = false;
    // A frame is silent only when every channel is exactly zero, so even the faintest sample
    // counts as sound.
    for (std::size_t c = 0; c < channels; ++c) loud = loud || samples[f * channels + c] != 0;
    if (!loud) continue;
    // The end of a run is exclusive. With a run ending at 2400, a loud frame at 7199 is 4799
    // frames on and extends it, while one at 7200 starts a new run. Zero crossings inside a sine
    // thus do not split a click.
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
    // A last line without a newline gives npos, which is clamped to the end of the text. The line
    // is still examined, and it gains a newline if kept.
    const std::size_t end = std::min(text.find('\n', at), text.size());
    const std::string_view line(text.data() + at, end - at);
    if (!line.starts_with("CRITICAL: ")) kept.append(line).append("\n");
    at = end + 1;
  }
  return kept;
}

// Must be called once the environment is set, because SDL picks its driver from there. It uses the
// non-fatal checks since gtest's ASSERT macros work only in functions returning void.
platform::OutputConfig disk_config() {
  auto device = platform::default_audio_host().default_output_device();
  EXPECT_TRUE(device && *device);
  auto config = (*device)->default_output_config();
  EXPECT_TRUE(config);
  return config.value_or(platform::OutputConfig{});
}

// Waits until `count` sounds have gone to the device and the last has been followed by some silence;
// the caller reads the output file once the audio has stopped.
void wait_for_sounds(RunningAudio& audio, const platform::OutputConfig& config, std::size_t count) {
  // Requires a count of at least 1, so that there is a last run to look at. The silence waited for
  // is 9600 frames, twice the 4800 that separate two runs, so a click sent after this returns is
  // counted as a new sound rather than merged into the last one.
  const bool got = audio.tap->wait_until([&](const std::vector<float>& samples) {
    const auto runs = sounds_in(samples, config.channels);
    return runs.size() >= count && samples.size() / config.channels > runs.back().second + kRate / 5;
  });
  // A timeout is recorded without ending the test, so the caller still stops the audio and
  // compares what was written.
  if (!got) ADD_FAILURE() << "the output did not get " << count << " sounds";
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
  // With equal rates and pitch 1 the click is stepped through one frame at a time, which is what
  // allows comparing output frame by frame with the decoded samples.
  ASSERT_EQ(config.sample_rate, kRate);

  ::testing::internal::CaptureStderr();
  RunningAudio audio;
  audio.handle.cells[0]->store(0.5f);
  audio::send_ui_click(audio.handle, folder, {});
  wait_for_sounds(audio, config, 1);
  // Stopping closes the stream before the file is read, and joins the thread before standard error
  // is collected, so lines printed on the way out are checked too.
  audio.stop();
  const std::vector<float> samples = read_output(output, config.format);
  EXPECT_EQ(our_lines(::testing::internal::GetCapturedStderr()), "");

  const DecodedSound decoded = audio::decode_sound(click).value();
  ASSERT_EQ(decoded.frames(), kClickFrames);
  // A run begins at the first sample that isn't zero, but the decoded click may open with zeros.
  // Their number is taken off to find where playback really began: with 1 leading zero and a run
  // from 5001, the click started at 5000.
  const auto first_sound = std::ranges::find_if(decoded.samples, [](std::int16_t s) { return s != 0; });
  const std::size_t lead = static_cast<std::size_t>(first_sound - decoded.samples.begin());
  const auto runs = sounds_in(samples, config.channels);
  ASSERT_EQ(runs.size(), 1u);
  // Keeps the unsigned subtraction below from wrapping around.
  ASSERT_GE(runs[0].first, lead);
  const std::size_t start = runs[0].first - lead;
  // The click's 0.25 times the cell's 0.5 leaves 0.125, so a peak of 12000 arrives at about 0.046.
  const float gain = 1.0f * 0.25f * 0.5f;
  for (std::size_t j = 0; j < kClickFrames; ++j) {
    const float expected = static_cast<float>(decoded.samples[j]) / 32768.0f * gain;
    for (std::size_t c = 0; c < config.channels; ++c) {
      // One 16-bit step of tolerance leaves room for rounding when the stream is not in floats.
      // Every channel must carry the mono click at the same level.
      ASSERT_NEAR(samples[(start + j) * config.channels + c], expected, 1.0f / 32768) << j << " " << c;
    }
  }
  for (std::size_t s = (start + kClickFrames) * config.channels; s < samples.size(); ++s) ASSERT_EQ(samples[s], 0.0f);
}

// Tells the two sounds apart by loudness alone: the base click peaks at 12000, the pack's at 4000.
// The pack's file is deleted before the third click, which can then be heard only if the decoded
// sound was kept.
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
  wait_for_sounds(audio, config, 1);
  const std::vector<SelectedPack> packs = {{pack, 0}};
  // The preload goes through the same channel ahead of the click, so the service switches to the
  // pack and decodes its sound before it serves that click.
  audio::try_send_request(audio.handle, AudioRequest{ResourceContext{folder, packs}, AudioRequest::Preload{}});
  audio::send_ui_click(audio.handle, folder, packs);
  wait_for_sounds(audio, config, 2);
  // Gone from the pack, the click still plays: it is decoded already and nothing was reloaded.
  std::filesystem::remove(pack / "assets/voxelmoor/sounds/quiet.ogg");
  audio::send_ui_click(audio.handle, folder, packs);
  wait_for_sounds(audio, config, 3);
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
  // The expected peaks are about 0.092 for the base sound and 0.031 for the pack's. The tolerance
  // of 0.003 allows for lossy encoding and is far smaller than the gap between them.
  EXPECT_NEAR(peaks[0], 12000.0f / 32768 * 0.25f, 0.003f);
  EXPECT_NEAR(peaks[1], 4000.0f / 32768 * 0.25f, 0.003f);
  // Both clicks come from the same decoded samples, so their peaks are compared much more tightly
  // than against the nominal level.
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
    // The inner scope ends the audio thread before standard error is read, so messages from
    // shutdown are caught as well.
    RunningAudio audio;
    audio::send_ui_click(audio.handle, folder, {});
    audio::try_send_request(audio.handle, AudioRequest{ResourceContext{folder, {}}, AudioRequest::Preload{}});
    // The null driver leaves no output to wait for, so a fixed pause gives the service time to
    // take both requests.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  EXPECT_EQ(our_lines(::testing::internal::GetCapturedStderr()), "");
}

}  // namespace
}  // namespace loam
