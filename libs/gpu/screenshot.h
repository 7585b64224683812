#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/channel.h"
#include "core/error.h"
#include "core/shared.h"
#include "gpu/gpu.h"
#include "platform/fs.h"

namespace loam::gpu {

// Screenshots are written on a thread of their own so that no window ever waits for a PNG encoder
// or the disk; every queue on the way is bounded and refuses a request rather than block.

inline constexpr std::size_t kScreenshotRequestCapacity = 3;
inline constexpr std::size_t kScreenshotResultLimit = 100;
// The largest width whose 4-byte rows, rounded up to the copy alignment, still fit in 32 bits.
inline constexpr std::uint32_t kMaxScreenshotWidth = 1'073'741'760;
inline constexpr std::uint32_t kScreenshotRowAlignment = 256;
inline constexpr std::chrono::seconds kScreenshotPollTimeout{30};
inline constexpr std::chrono::seconds kScreenshotMapTimeout{1};

inline constexpr std::string_view kScreenshotQueueFull = "screenshot queue is full";
inline constexpr std::string_view kMenuRendererStoppedBeforeScreenshot =
    "menu renderer stopped before taking screenshot";

using ScreenshotClock = std::chrono::steady_clock;

// Called by the writer after each reply, so the window that shows results can wake up.
using ScreenshotWaker = Shared<std::function<void()>>;

// An image the software renderer drew: pixels 0x00RRGGBB (the top byte is ignored), rows top to bottom.
struct SoftwareScreenshotImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint32_t> pixels;
};

// A frame copied into a readback buffer by submission `submission`.
struct GpuScreenshotImage {
  Device device;
  Buffer buffer;
  SubmissionIndex submission;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t padded_bytes_per_row = 0;
  bool bgra = false;
};

// The message to the writer; the variant's index is the image kind (0 GPU, 1 software).
struct ScreenshotRequest {
  std::filesystem::path folder;
  std::string stem;
  std::variant<GpuScreenshotImage, SoftwareScreenshotImage> image;
};

struct ScreenshotResult {
  Result<std::filesystem::path> outcome;
  ScreenshotClock::time_point finished_at;
};

// What a requester holds to talk to one writer; copies share the writer and the waker.
struct ScreenshotChannels {
  Sender<ScreenshotRequest> requests;
  Sender<ScreenshotResult> replies;
  ScreenshotWaker waker;
};

// A screenshot asked of a frame not drawn yet: where to store it and whom to answer.
struct FrameScreenshotRequest {
  ScreenshotChannels channels;
  std::filesystem::path base_folder;
};

struct ScreenshotWriter {
  Sender<ScreenshotRequest> requests;
  Receiver<ScreenshotResult> results;
  ScreenshotWaker waker;
  // For answers that never reach the writer (refused before it, or failed on the way).
  Sender<ScreenshotResult> replies;

  ScreenshotChannels channels() const { return {requests, replies, waker}; }
};

// The owner's ring of results not shown yet.
struct ScreenshotResultQueue {
  std::deque<ScreenshotResult> results;
};

struct TakenScreenshotResult {
  ScreenshotResult result;
  ScreenshotClock::duration age;
};

struct ScreenshotReadback {
  Buffer buffer;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t padded_bytes_per_row = 0;
  bool bgra = false;
};

// Starts "screenshot-writer", which is never joined: it ends once every request sender is gone.
Result<ScreenshotWriter> start_screenshot_writer(ScreenshotWaker waker);

// The writer's loop over `requests`; each outcome is sent with its completion instant, then `waker` runs.
void screenshot_writer_task(Receiver<ScreenshotRequest> requests, Sender<ScreenshotResult> replies,
                            ScreenshotWaker waker);

// Waits for the pixels, encodes the PNG and stores it under the first free name; the file's path.
Result<std::filesystem::path> write_screenshot(ScreenshotRequest request);

// "2025-03-07_09.05.01".
std::string screenshot_stem(const platform::LocalTime& time);

// 4 x width rounded up to the copy alignment; none when that would not fit in 32 bits.
std::optional<std::uint32_t> screenshot_padded_row(std::uint32_t width);

// Records the copy of `texture` into a new "screenshot readback" buffer.
Result<ScreenshotReadback> plan_screenshot_readback(const CommandEncoder& encoder, TextureFormat format,
                                                    const Device& device, const Texture& texture, std::uint32_t width,
                                                    std::uint32_t height);

// Hands a submitted readback to the writer without waiting.
Result<void> submit_screenshot_capture(const ScreenshotChannels& channels, const Device& device,
                                       ScreenshotReadback readback, const std::filesystem::path& base_folder,
                                       SubmissionIndex submission);

// Hands a software frame (pixels 0x00RRGGBB) to the writer without waiting.
Result<void> save_software_screenshot(const ScreenshotChannels& channels, std::vector<std::uint32_t> pixels,
                                      std::uint32_t width, std::uint32_t height,
                                      const std::filesystem::path& base_folder);

// Answers a request that will not be served; a requester that has gone away is ignored.
void reply_screenshot_error(FrameScreenshotRequest request, Error error);

// Moves every waiting reply into the ring, dropping the oldest beyond its limit.
void drain_screenshot_results(Receiver<ScreenshotResult>& replies, ScreenshotResultQueue& queue);
// Drains, then takes the oldest result with the time from its finish to `now`.
std::optional<TakenScreenshotResult> take_screenshot_result(Receiver<ScreenshotResult>& replies,
                                                            ScreenshotResultQueue& queue,
                                                            ScreenshotClock::time_point now = ScreenshotClock::now());

}  // namespace loam::gpu
