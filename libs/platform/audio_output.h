#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <variant>

#include "core/error.h"

namespace loam::platform {

// The audio output layer: the default output device of the system's audio host and one stream on it
// whose callback the device calls on its own thread whenever it wants samples.

enum class SampleFormat : std::uint8_t { S16, U16, F32, S32, U8, S8 };

// "S16", "U16", "F32", "S32", "U8", "S8".
std::string_view sample_format_name(SampleFormat format);

struct OutputConfig {
  std::uint16_t channels = 0;
  std::uint32_t sample_rate = 0;
  SampleFormat format = SampleFormat::F32;
  friend bool operator==(const OutputConfig&, const OutputConfig&) = default;
};

// One device buffer of interleaved samples, typed by the stream's format (alternatives in `SampleFormat`
// order).
using OutputSamples = std::variant<std::span<std::int16_t>, std::span<std::uint16_t>, std::span<float>,
                                   std::span<std::int32_t>, std::span<std::uint8_t>, std::span<std::int8_t>>;

// What a stream calls: `on_samples` on the device's thread, once per buffer, which it must fill whole;
// `on_error` when the running stream fails.
class OutputHandler {
 public:
  virtual ~OutputHandler() = default;
  virtual void on_samples(OutputSamples samples) = 0;
  virtual void on_error(const Error& error) = 0;
};

// A built stream, silent until `play`; dropping it stops the output and the handler with it.
class OutputStream {
 public:
  virtual ~OutputStream() = default;
  virtual Result<void> play() = 0;
};

class OutputDevice {
 public:
  virtual ~OutputDevice() = default;
  // The device's own channel count, rate and sample format.
  virtual Result<OutputConfig> default_output_config() = 0;
  // A stream in exactly `config`, with the host's default buffer size.
  virtual Result<std::unique_ptr<OutputStream>> build_output_stream(const OutputConfig& config,
                                                                    std::unique_ptr<OutputHandler> handler) = 0;
};

class AudioHost {
 public:
  virtual ~AudioHost() = default;
  // Null when the host has no default output device.
  virtual Result<std::unique_ptr<OutputDevice>> default_output_device() = 0;
};

// The system's audio host (SDL's audio subsystem, started on first use by the calling thread).
AudioHost& default_audio_host();

}  // namespace loam::platform
