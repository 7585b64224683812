/*
 * Turns GPU textures or CPU pixel arrays into PNG files on a worker thread. For a GPU capture,
 * plan_screenshot_readback records a texture-to-buffer copy, the caller submits that encoder, and
 * submit_screenshot_capture queues the buffer with its submission index; software pixels are
 * queued directly by save_software_screenshot. The worker converts either kind to tightly packed
 * RGBA, encodes it and creates a file under an unused name. Outcomes return over an unbounded
 * reply channel, followed by a call to the waker, and take_screenshot_result hands them out one at
 * a time, oldest first.
 */
#include "gpu/screenshot.h"

#include <fmt/format.h>

#include <limits>
#include <memory>
#include <system_error>
#include <utility>

#include "gpu/texture_format.h"
#include "platform/thread.h"
#include "resources/png.h"

namespace loam::gpu {
namespace {

// Both the handle and the function it points to may be empty; either way nobody is woken.
void wake(const ScreenshotWaker& waker) {
  if (waker && *waker) (*waker)();
}

// Pixels hold red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7. The top byte is ignored
// and alpha is forced opaque, so 0x00112233 becomes the bytes 11 22 33 FF.
Result<std::vector<std::uint8_t>> software_pixels(const SoftwareScreenshotImage& image) {
  std::vector<std::uint8_t> rgba(image.pixels.size() * 4);
  for (std::size_t i = 0; i < image.pixels.size(); ++i) {
    const std::uint32_t pixel = image.pixels[i];
    rgba[i * 4 + 0] = static_cast<std::uint8_t>(pixel >> 16);
    rgba[i * 4 + 1] = static_cast<std::uint8_t>(pixel >> 8);
    rgba[i * 4 + 2] = static_cast<std::uint8_t>(pixel);
    rgba[i * 4 + 3] = 255;
  }
  return rgba;
}

// Drops the padding at the end of each mapped row, swaps red and blue for BGRA sources and forces
// alpha to 255.
Result<std::vector<std::uint8_t>> copy_mapped_rows(const GpuScreenshotImage& image,
                                                   std::span<const std::uint8_t> mapped) {
  const std::uint64_t row_bytes = std::uint64_t{image.width} * 4;
  // These two bounds keep the raw pointer reads below inside the mapping: a row must hold its
  // pixels, and the mapping must hold all padded rows. The product is taken in 64 bits so it
  // cannot wrap.
  if (image.padded_bytes_per_row < row_bytes ||
      mapped.size() < std::uint64_t{image.padded_bytes_per_row} * image.height) {
    return fail("invalid screenshot buffer");
  }
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(row_bytes) * image.height);
  for (std::uint32_t y = 0; y < image.height; ++y) {
    const std::uint8_t* source = mapped.data() + std::size_t{y} * image.padded_bytes_per_row;
    std::uint8_t* target = rgba.data() + std::size_t{y} * row_bytes;
    for (std::uint32_t x = 0; x < image.width; ++x) {
      const std::uint8_t* in = source + std::size_t{x} * 4;
      std::uint8_t* out = target + std::size_t{x} * 4;
      out[0] = image.bgra ? in[2] : in[0];
      out[1] = in[1];
      out[2] = image.bgra ? in[0] : in[2];
      out[3] = 255;
    }
  }
  return rgba;
}

// Blocks the calling thread until the copy has finished and the buffer is mapped, or a timeout
// passes. The map callback reports through a channel, so its outcome can be awaited with a limit.
Result<std::vector<std::uint8_t>> gpu_pixels(const GpuScreenshotImage& image) {
  auto [mapped_sender, mapped_receiver] = unbounded_channel<Result<void>>();
  image.buffer.map_async(MapMode::Read, [sender = std::move(mapped_sender)](Result<void> outcome) mutable {
    sender.send(std::move(outcome));
  });
  // Waits for the submission that fills the buffer; without it the mapping might never complete.
  if (auto polled = image.device.poll(image.submission, kScreenshotPollTimeout); !polled) {
    return std::unexpected(std::move(polled).error().context("screenshot GPU readback failed"));
  }
  auto mapped = mapped_receiver.recv_timeout(kScreenshotMapTimeout);
  if (!mapped) {
    // Empty means no answer came in time; any other error means the callback was dropped without
    // sending.
    if (mapped.error() == TryRecvError::Empty) return fail("screenshot readback timed out");
    return fail("screenshot mapping channel closed");
  }
  // The outer result was the channel's; this inner one is the mapping's own outcome.
  if (!*mapped) return std::unexpected(std::move(*mapped).error());
  const std::span<const std::uint8_t> bytes = image.buffer.get_mapped_range();
  if (bytes.empty() && image.buffer.size() != 0) {
    image.buffer.unmap();
    return std::unexpected(Error::msg("mapped range is empty").context("cannot access screenshot pixels"));
  }
  // The span points into mapped memory, so the copy must come before the unmap. Its error is
  // returned only afterwards, so the buffer is unmapped on failure too.
  auto rgba = copy_mapped_rows(image, bytes);
  image.buffer.unmap();
  return rgba;
}

// Counter 1 gives "stem.png", counter 2 gives "stem_2.png".
std::string file_name(const std::string& stem, std::uint32_t counter) {
  return counter == 1 ? stem + ".png" : fmt::format("{}_{}.png", stem, counter);
}

// Overwrites folder and stem. The time is read when the request is queued, so a backlog in the
// writer does not shift the name.
ScreenshotRequest request_for(ScreenshotRequest request, const std::filesystem::path& base_folder) {
  request.folder = base_folder / "screenshots";
  request.stem = screenshot_stem(platform::local_time_now());
  return request;
}

// Never waits for space: a full queue fails at once, and the caller gets an error instead of a
// stall.
Result<void> send_request(const ScreenshotChannels& channels, ScreenshotRequest request) {
  Sender<ScreenshotRequest> sender = channels.requests;
  auto sent = sender.try_send(std::move(request));
  if (sent) return {};
  return fail(std::string(sent.error() == TrySendError::Full ? kScreenshotQueueFull : "screenshot writer stopped"));
}

}  // namespace

// Fields are zero-padded so names sort by time, and dots separate the time because Windows forbids
// colons in file names: 7 h 5 min 9 s ends in "07.05.09". Captures within one second share a stem;
// write_screenshot tells them apart by counter.
std::string screenshot_stem(const platform::LocalTime& time) {
  return fmt::format("{:04}-{:02}-{:02}_{:02}.{:02}.{:02}", time.year, time.month, time.day, time.hour, time.minute,
                     time.second);
}

std::optional<std::uint32_t> screenshot_padded_row(std::uint32_t width) {
  if (width > kMaxScreenshotWidth) return std::nullopt;
  const std::uint64_t bytes = std::uint64_t{width} * 4;
  // Rounds up to the next multiple of the alignment. If that were 256, a width of 100 gives 400
  // bytes and 512 padded, while a width of 64 gives exactly 256 and stays there. The width limit
  // above must keep the result within 32 bits.
  const std::uint64_t padded =
      (bytes + kScreenshotRowAlignment - 1) / kScreenshotRowAlignment * kScreenshotRowAlignment;
  return static_cast<std::uint32_t>(padded);
}

Result<ScreenshotWriter> start_screenshot_writer(ScreenshotWaker waker) {
  auto [request_sender, request_receiver] = bounded_channel<ScreenshotRequest>(kScreenshotRequestCapacity);
  auto [reply_sender, reply_receiver] = unbounded_channel<ScreenshotResult>();
  // Built before the spawn because waker and reply_sender are moved into the thread body below;
  // the writer keeps its own copies.
  ScreenshotWriter writer{request_sender, std::move(reply_receiver), waker, reply_sender};
  try {
    // The thread body must be copyable, the receiver is not.
    auto requests = std::make_shared<Receiver<ScreenshotRequest>>(std::move(request_receiver));
    platform::spawn_program_worker("screenshot-writer",
                                   [requests, replies = std::move(reply_sender), waker = std::move(waker)] {
                                     screenshot_writer_task(std::move(*requests), replies, waker);
                                   });
  } catch (const std::system_error& error) {
    // A thread that cannot be started becomes an ordinary error result; other exceptions still
    // propagate.
    return std::unexpected(Error::msg(error.what()).context("cannot start screenshot writer"));
  }
  return writer;
}

void screenshot_writer_task(Receiver<ScreenshotRequest> requests, Sender<ScreenshotResult> replies,
                            ScreenshotWaker waker) {
  // Requests are handled one at a time in queue order, and a failed one is answered like a
  // success, so it does not end the loop.
  while (auto request = requests.recv()) {
    auto outcome = write_screenshot(std::move(*request));
    // A requester that went away only loses its answer; later requests are still written.
    (void)replies.send(ScreenshotResult{std::move(outcome), ScreenshotClock::now()});
    // Woken only after the reply is queued, so whoever wakes can already find it.
    wake(waker);
  }
}

Result<std::filesystem::path> write_screenshot(ScreenshotRequest request) {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;
  if (auto* software = std::get_if<SoftwareScreenshotImage>(&request.image)) {
    width = software->width;
    height = software->height;
    rgba = LOAM_TRY(software_pixels(*software));
  } else {
    auto& gpu = std::get<GpuScreenshotImage>(request.image);
    width = gpu.width;
    height = gpu.height;
    rgba = LOAM_TRY(gpu_pixels(gpu));
  }
  // The image is released before the slow part, so a GPU buffer does not outlive its use.
  request.image = SoftwareScreenshotImage{};

  auto encoded = png::encode_rgba(width, height, rgba, {.fast_compression = true, .adaptive_filters = true});
  if (!encoded) return std::unexpected(std::move(encoded).error().context("cannot encode screenshot"));

  std::error_code folder_error;
  std::filesystem::create_directories(request.folder, folder_error);
  if (folder_error) {
    return std::unexpected(Error::msg(folder_error.message()).context("cannot create screenshots directory"));
  }

  // The counter is 64 bits wide so the loop can end: a 32-bit one would wrap to 0 after its
  // maximum and always pass the test.
  for (std::uint64_t counter = 1; counter <= std::numeric_limits<std::uint32_t>::max(); ++counter) {
    const std::filesystem::path path = request.folder / file_name(request.stem, static_cast<std::uint32_t>(counter));
    // Creation fails if the name exists, so an earlier screenshot is never overwritten and no
    // separate existence check can race with another program. Only that error moves on to the next
    // counter.
    auto file = platform::File::create_new(path);
    if (!file) {
      if (file.error().is(ErrorKind::AlreadyExists)) continue;
      return std::unexpected(std::move(file).error().context("cannot create screenshot file"));
    }
    auto written = file->write_all(*encoded);
    // Closed before the removal below, since Windows may refuse to delete an open file.
    file->close();
    if (!written) {
      // A truncated file must not keep the screenshot's name.
      (void)platform::remove_file(path);
      return std::unexpected(std::move(written).error().context("cannot write screenshot"));
    }
    return path;
  }
  return fail("no available screenshot filename");
}

// Only records the copy; the pixels exist once the caller has submitted the encoder. All checks
// come before the buffer is created, so a refused capture leaves the encoder untouched. The
// texture needs CopySrc usage.
Result<ScreenshotReadback> plan_screenshot_readback(const CommandEncoder& encoder, TextureFormat format,
                                                    const Device& device, const Texture& texture, std::uint32_t width,
                                                    std::uint32_t height) {
  bool bgra = false;
  switch (format) {
    case TextureFormat::Rgba8Unorm:
    case TextureFormat::Rgba8UnormSrgb: break;
    case TextureFormat::Bgra8Unorm:
    case TextureFormat::Bgra8UnormSrgb: bgra = true; break;
    default: return fail(fmt::format("unsupported screenshot surface format: {}", texture_format_name(format)));
  }
  if (width == 0 || height == 0) return fail("screenshot has no pixels");
  const auto padded = screenshot_padded_row(width);
  if (!padded) return fail("screenshot row too wide");
  const std::uint64_t size = std::uint64_t{*padded} * height;
  if (size > device.limits().max_buffer_size) return fail("screenshot exceeds GPU buffer limit");
  Buffer buffer = device.create_buffer(BufferDescriptor{
      .label = "screenshot readback", .size = size, .usage = BufferUsage::MapRead | BufferUsage::CopyDst});
  encoder.copy_texture_to_buffer(
      TexelCopyTextureInfo{.texture = texture},
      TexelCopyBufferInfo{.buffer = buffer,
                          .layout = {.offset = 0, .bytes_per_row = *padded, .rows_per_image = height}},
      Extent3d{width, height, 1});
  return ScreenshotReadback{std::move(buffer), width, height, *padded, bgra};
}

// The submission must be the one containing the planned copy, because the writer waits for exactly
// that index before reading the buffer.
Result<void> submit_screenshot_capture(const ScreenshotChannels& channels, const Device& device,
                                       ScreenshotReadback readback, const std::filesystem::path& base_folder,
                                       SubmissionIndex submission) {
  ScreenshotRequest request{.folder = {},
                            .stem = {},
                            .image = GpuScreenshotImage{device, std::move(readback.buffer), submission, readback.width,
                                                        readback.height, readback.padded_bytes_per_row, readback.bgra}};
  return send_request(channels, request_for(std::move(request), base_folder));
}

Result<void> save_software_screenshot(const ScreenshotChannels& channels, std::vector<std::uint32_t> pixels,
                                      std::uint32_t width, std::uint32_t height,
                                      const std::filesystem::path& base_folder) {
  // The size must match exactly, as the encoder later trusts these dimensions. The product is
  // widened first: 65536 by 65536 would wrap to 0 in 32 bits and match an empty vector.
  if (width == 0 || height == 0 || std::uint64_t{width} * height != pixels.size()) {
    return fail("invalid software screenshot dimensions");
  }
  ScreenshotRequest request{
      .folder = {}, .stem = {}, .image = SoftwareScreenshotImage{width, height, std::move(pixels)}};
  return send_request(channels, request_for(std::move(request), base_folder));
}

// Answers a request that failed before reaching the writer, in the same form and with the same
// wake-up, so the requester has one place to look.
void reply_screenshot_error(FrameScreenshotRequest request, Error error) {
  (void)request.channels.replies.send(ScreenshotResult{std::unexpected(std::move(error)), ScreenshotClock::now()});
  wake(request.channels.waker);
}

void drain_screenshot_results(Receiver<ScreenshotResult>& replies, ScreenshotResultQueue& queue) {
  while (auto result = replies.try_recv()) {
    // At the limit the oldest result makes room, so the newest survive: with a limit of 4 and 6
    // replies waiting, the first two are lost.
    if (queue.results.size() >= kScreenshotResultLimit) queue.results.pop_front();
    queue.results.push_back(std::move(*result));
  }
}

std::optional<TakenScreenshotResult> take_screenshot_result(Receiver<ScreenshotResult>& replies,
                                                            ScreenshotResultQueue& queue,
                                                            ScreenshotClock::time_point now) {
  drain_screenshot_results(replies, queue);
  if (queue.results.empty()) return std::nullopt;
  ScreenshotResult result = std::move(queue.results.front());
  queue.results.pop_front();
  // Computed before the result is moved away. The caller samples now, so a reply finished after
  // that moment gives a negative age.
  const auto age = now - result.finished_at;
  return TakenScreenshotResult{std::move(result), age};
}

}  // namespace loam::gpu
