#include "platform/audio_output.h"

#include <SDL.h>
#include <fmt/format.h>

#include <cstring>
#include <mutex>
#include <optional>

namespace loam::platform {

namespace {

// SDL's subsystem start and stop are not safe to race; the audio thread and its tests may do both.
std::mutex g_subsystem_mutex;

// Without a word from the driver the stream asks for this and takes whatever the driver makes of it.
constexpr OutputConfig kFallbackConfig{2, 48'000, SampleFormat::F32};

Error sdl_error(std::string_view what) { return Error::msg(SDL_GetError()).context(std::string(what)); }

Result<void> start_subsystem() {
  std::lock_guard lock(g_subsystem_mutex);
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return std::unexpected(sdl_error("cannot start the audio system"));
  return {};
}

// The audio thread is not one of SDL's own, so SDL never frees what it keeps for the thread (its error
// text) unless told to.
void stop_subsystem() {
  std::lock_guard lock(g_subsystem_mutex);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  SDL_TLSCleanup();
}

std::optional<SampleFormat> from_sdl(SDL_AudioFormat format) {
  switch (format) {
    case AUDIO_S16SYS: return SampleFormat::S16;
    case AUDIO_U16SYS: return SampleFormat::U16;
    case AUDIO_F32SYS: return SampleFormat::F32;
    case AUDIO_S32SYS: return SampleFormat::S32;
    case AUDIO_U8: return SampleFormat::U8;
    case AUDIO_S8: return SampleFormat::S8;
    default: return std::nullopt;
  }
}

SDL_AudioFormat to_sdl(SampleFormat format) {
  switch (format) {
    case SampleFormat::S16: return AUDIO_S16SYS;
    case SampleFormat::U16: return AUDIO_U16SYS;
    case SampleFormat::F32: return AUDIO_F32SYS;
    case SampleFormat::S32: return AUDIO_S32SYS;
    case SampleFormat::U8: return AUDIO_U8;
    case SampleFormat::S8: return AUDIO_S8;
  }
  return AUDIO_F32SYS;
}

Result<OutputConfig> config_of(const SDL_AudioSpec& spec) {
  auto format = from_sdl(spec.format);
  if (!format) return fail(fmt::format("unsupported output sample format 0x{:04X}", spec.format));
  return OutputConfig{spec.channels, static_cast<std::uint32_t>(spec.freq < 0 ? 0 : spec.freq), *format};
}

// What SDL's callback reaches through its user pointer; the handler arrives when the stream is built,
// while the device is still paused.
struct CallbackState {
  SampleFormat format = SampleFormat::F32;
  std::uint8_t silence = 0;
  std::unique_ptr<OutputHandler> handler;
};

template <typename T>
std::span<T> typed(Uint8* stream, int len) {
  return {reinterpret_cast<T*>(stream), static_cast<std::size_t>(len) / sizeof(T)};
}

void SDLCALL fill_buffer(void* userdata, Uint8* stream, int len) {
  auto* state = static_cast<CallbackState*>(userdata);
  if (!state->handler) {
    std::memset(stream, state->silence, static_cast<std::size_t>(len));
    return;
  }
  switch (state->format) {
    case SampleFormat::S16: state->handler->on_samples(typed<std::int16_t>(stream, len)); break;
    case SampleFormat::U16: state->handler->on_samples(typed<std::uint16_t>(stream, len)); break;
    case SampleFormat::F32: state->handler->on_samples(typed<float>(stream, len)); break;
    case SampleFormat::S32: state->handler->on_samples(typed<std::int32_t>(stream, len)); break;
    case SampleFormat::U8: state->handler->on_samples(typed<std::uint8_t>(stream, len)); break;
    case SampleFormat::S8: state->handler->on_samples(typed<std::int8_t>(stream, len)); break;
  }
}

// One opened SDL device with its callback state; closing waits for a running callback to return.
struct OpenDevice {
  SDL_AudioDeviceID id = 0;
  OutputConfig config;
  std::unique_ptr<CallbackState> state;

  static Result<OpenDevice> open(const OutputConfig& wanted, int allowed_changes) {
    auto state = std::make_unique<CallbackState>();
    SDL_AudioSpec desired{};
    desired.freq = static_cast<int>(wanted.sample_rate);
    desired.format = to_sdl(wanted.format);
    desired.channels = static_cast<Uint8>(wanted.channels);
    desired.samples = 0;  // the driver's default buffer length
    desired.callback = fill_buffer;
    desired.userdata = state.get();
    SDL_AudioSpec obtained{};
    const SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &desired, &obtained, allowed_changes);
    if (id == 0) return std::unexpected(sdl_error("cannot open the audio output"));
    OpenDevice device{id, wanted, std::move(state)};
    auto config = config_of(obtained);
    if (!config) return std::unexpected(std::move(config).error());
    device.config = *config;
    device.state->format = device.config.format;
    device.state->silence = obtained.silence;
    return device;
  }

  OpenDevice() = default;
  OpenDevice(SDL_AudioDeviceID i, OutputConfig c, std::unique_ptr<CallbackState> s)
      : id(i), config(c), state(std::move(s)) {}
  OpenDevice(OpenDevice&& other) noexcept
      : id(std::exchange(other.id, 0)), config(other.config), state(std::move(other.state)) {}
  OpenDevice& operator=(OpenDevice&&) = delete;
  ~OpenDevice() {
    if (id != 0) SDL_CloseAudioDevice(id);
  }
};

class SdlOutputStream final : public OutputStream {
 public:
  explicit SdlOutputStream(OpenDevice device) : device_(std::move(device)) {}
  ~SdlOutputStream() override {
    { OpenDevice closing(std::move(device_)); }
    stop_subsystem();
  }

  Result<void> play() override {
    SDL_PauseAudioDevice(device_.id, 0);
    return {};
  }

 private:
  OpenDevice device_;
};

class SdlOutputDevice final : public OutputDevice {
 public:
  ~SdlOutputDevice() override {
    pending_.reset();
    stop_subsystem();
  }

  Result<OutputConfig> default_output_config() override {
    SDL_AudioSpec spec{};
    if (SDL_GetDefaultAudioInfo(nullptr, &spec, 0) == 0) return config_of(spec);
    // The driver cannot tell: open the device in the fallback form with every change allowed, and
    // report what it made of it; the stream then takes over that device.
    pending_.reset();
    auto device = LOAM_TRY(OpenDevice::open(kFallbackConfig, SDL_AUDIO_ALLOW_ANY_CHANGE));
    const OutputConfig config = device.config;
    pending_.emplace(std::move(device));
    return config;
  }

  Result<std::unique_ptr<OutputStream>> build_output_stream(const OutputConfig& config,
                                                            std::unique_ptr<OutputHandler> handler) override {
    std::optional<OpenDevice> device;
    if (pending_ && pending_->config == config) {
      device.emplace(std::move(*pending_));
    } else {
      pending_.reset();
      // SDL converts from the asked form to whatever the hardware takes.
      auto opened = LOAM_TRY(OpenDevice::open(config, 0));
      device.emplace(std::move(opened));
    }
    pending_.reset();
    SDL_LockAudioDevice(device->id);
    device->state->handler = std::move(handler);
    SDL_UnlockAudioDevice(device->id);
    LOAM_TRY(start_subsystem());  // the stream holds its own share of the subsystem
    return std::make_unique<SdlOutputStream>(std::move(*device));
  }

 private:
  std::optional<OpenDevice> pending_;
};

class SdlAudioHost final : public AudioHost {
 public:
  Result<std::unique_ptr<OutputDevice>> default_output_device() override {
    LOAM_TRY(start_subsystem());
    // -1 means the driver cannot count its devices; it may still have a default one.
    if (SDL_GetNumAudioDevices(0) == 0) {
      stop_subsystem();
      return std::unique_ptr<OutputDevice>();
    }
    return std::make_unique<SdlOutputDevice>();
  }
};

}  // namespace

std::string_view sample_format_name(SampleFormat format) {
  switch (format) {
    case SampleFormat::S16: return "S16";
    case SampleFormat::U16: return "U16";
    case SampleFormat::F32: return "F32";
    case SampleFormat::S32: return "S32";
    case SampleFormat::U8: return "U8";
    case SampleFormat::S8: return "S8";
  }
  return "unknown";
}

AudioHost& default_audio_host() {
  static SdlAudioHost host;
  return host;
}

}  // namespace loam::platform
