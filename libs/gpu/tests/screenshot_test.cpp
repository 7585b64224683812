/*
 * Follows screenshots from capture to PNG file and back to the requester. Requests from GPU frames
 * or software pixels go through a bounded channel to a writer, and outcomes return through an
 * unbounded one together with a wake-up call. Several tests hold the receiving ends themselves, so
 * they can inspect a request, fill the queue or drop a receiver, while one runs the real writer
 * thread. The slot tests post render jobs that carry screenshot requests and check that a request
 * which is pushed out or left over gets an error reply.
 */
#include "gpu/screenshot.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "gpu/menu_render_slot.h"
#include "gpu_fixture.h"
#include "resources/png.h"
#include "testing/result_text.h"
#include "testing/temp_dir.h"

namespace loam::gpu {
namespace {

using loam::testing::error_of;
using loam::testing::TempDir;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The name stem is fixed, so files saved into one folder compete for the same name and the counter
// suffix can be tested without depending on the clock.
ScreenshotRequest software_request(const std::filesystem::path& folder, std::vector<std::uint32_t> pixels,
                                   std::uint32_t width, std::uint32_t height) {
  return ScreenshotRequest{folder, "2025-03-07_09.05.01", SoftwareScreenshotImage{width, height, std::move(pixels)}};
}

// Reads the file back from disk, so a pixel check covers the PNG encoding as well as the channel
// order.
RgbaImage decode(const std::filesystem::path& path) {
  return png::decode_rgba(loam::testing::read_file(path), 4096, 1 << 26).value();
}

// A writer-less requester whose replies the test reads.
struct Requester {
  // The test keeps both receivers, and the senders go into channels with a waker that counts its
  // calls. The waker captures this, so a Requester has to stay at its address and outlive whatever
  // may still wake it; the atomic member already rules out copying and moving.
  Requester() {
    auto [request_sender, request_receiver] = bounded_channel<ScreenshotRequest>(kScreenshotRequestCapacity);
    auto [reply_sender, reply_receiver] = unbounded_channel<ScreenshotResult>();
    requests = std::move(request_receiver);
    replies = std::move(reply_receiver);
    channels = {request_sender, reply_sender,
                ScreenshotWaker::make([this] { wakes.fetch_add(1, std::memory_order_relaxed); })};
  }

  // Replies to such a request arrive in replies, and its wake-ups are counted in wakes.
  FrameScreenshotRequest frame_request() { return {channels, "game"}; }

  // Takes replies until none is waiting, so a second call returns only what has arrived since the
  // first.
  std::vector<std::string> answers() {
    std::vector<std::string> texts;
    while (auto result = replies.try_recv()) texts.push_back(error_of(result->outcome));
    return texts;
  }

  // Holding this receiver keeps the request channel open. Replacing it with an empty one is how a
  // test plays a stopped writer.
  Receiver<ScreenshotRequest> requests;
  Receiver<ScreenshotResult> replies;
  ScreenshotChannels channels;
  std::atomic<int> wakes{0};
};

TEST(ScreenshotStem, IsTheLocalDateAndTimeZeroPadded) {
  EXPECT_EQ(screenshot_stem({2025, 3, 7, 9, 5, 1}), "2025-03-07_09.05.01");
  // A year below 1000 is padded to four digits too, so 812 becomes 0812 and names still sort by
  // time.
  EXPECT_EQ(screenshot_stem({812, 12, 31, 23, 59, 59}), "0812-12-31_23.59.59");
}

TEST(WriteScreenshot, SameSecondNamesTakeTheFirstFreeCounterFromThePlainName) {
  TempDir dir;
  const auto folder = dir / "game/screenshots";
  auto save = [&] { return write_screenshot(software_request(folder, {0x00FF8000}, 1, 1)).value().filename(); };
  // The plain name is used while it is free. The second file gets _2, not _1.
  EXPECT_EQ(save(), "2025-03-07_09.05.01.png");
  EXPECT_EQ(save(), "2025-03-07_09.05.01_2.png");
  EXPECT_EQ(save(), "2025-03-07_09.05.01_3.png");
  EXPECT_EQ(save(), "2025-03-07_09.05.01_4.png");
  // A gap at counter 2 is found again, since each search starts at the plain name.
  std::filesystem::remove(folder / "2025-03-07_09.05.01_2.png");
  EXPECT_EQ(save(), "2025-03-07_09.05.01_2.png");
}

TEST(WriteScreenshot, SoftwarePixelsAreOpaqueRgbAndMissingParentsAreCreated) {
  TempDir dir;
  const auto folder = dir / "a/b/c/screenshots";
  // Red sits in bits 16 to 23, green in 8 to 15 and blue in 0 to 7, so 0xFF102030 gives 0x10,
  // 0x20, 0x30. The top byte is dropped: 0x00405060 also comes out with alpha 255.
  const auto path = write_screenshot(software_request(folder, {0xFF102030, 0x00405060}, 2, 1)).value();
  EXPECT_EQ(path, folder / "2025-03-07_09.05.01.png");
  const RgbaImage image = decode(path);
  EXPECT_EQ(image.width, 2u);
  EXPECT_THAT(image.pixels, ElementsAre(0x10, 0x20, 0x30, 255, 0x40, 0x50, 0x60, 255));
}

TEST(WriteScreenshot, FolderThatIsAFileFailsWithItsMessage) {
  TempDir dir;
  // No directory can be made below a regular file, whatever the permissions, so the failure does
  // not depend on which user runs the test.
  const auto folder = dir.write("screenshots", "not a folder");
  const auto result = write_screenshot(software_request(folder / "inner", {0}, 1, 1));
  EXPECT_EQ(result.error().message(), "cannot create screenshots directory");
}

TEST(ScreenshotReadback, PaddedRowsAreRoundedToTheCopyAlignment) {
  // A row takes 4 bytes per pixel, rounded up to a multiple of 256: 100 pixels are 400 bytes and
  // become 512, 64 pixels are exactly 256 and stay, and 1 pixel still takes 256.
  EXPECT_EQ(screenshot_padded_row(100), 512u);
  EXPECT_EQ(screenshot_padded_row(64), 256u);
  EXPECT_EQ(screenshot_padded_row(1), 256u);
  // This is 2^32 - 256, the largest multiple of 256 that fits in 32 bits. One pixel more would
  // round up to 2^32, so the result is nullopt instead of a wrapped number.
  EXPECT_EQ(screenshot_padded_row(kMaxScreenshotWidth), 4'294'967'040u);
  EXPECT_EQ(screenshot_padded_row(kMaxScreenshotWidth + 1), std::nullopt);
}

TEST(ScreenshotReadback, RefusalsRecordNothing) {
  struct Case {
    TextureFormat format;
    std::uint32_t width;
    std::uint32_t height;
    std::string_view message;
  };
  const Case cases[] = {
      {TextureFormat::Rgba16Float, 4, 4, "unsupported screenshot surface format: rgba16float"},
      {TextureFormat::Bgra8Unorm, 0, 4, "screenshot has no pixels"},
      {TextureFormat::Bgra8Unorm, 4, 0, "screenshot has no pixels"},
      {TextureFormat::Rgba8Unorm, kMaxScreenshotWidth + 1, 1, "screenshot row too wide"},
      // 256 MiB is the default buffer limit: 65536 rows of 4096 bytes, plus one.
      {TextureFormat::Rgba8UnormSrgb, 1024, 65537, "screenshot exceeds GPU buffer limit"},
  };
  for (const Case& c : cases) {
    testing::Gpu gpu;
    // The texture is the same for all cases. The format and size under test are passed as
    // arguments, and the refusal comes from those.
    const Texture texture = gpu.device.create_texture(
        {.label = "frame", .size = {4, 4, 1}, .format = TextureFormat::Bgra8Unorm, .usage = TextureUsage::CopySrc});
    const CommandEncoder encoder = gpu.device.create_command_encoder("frame");
    // Drops whatever the setup has recorded, so anything in the trace below comes from the
    // planning call.
    gpu.backend.take_trace();
    const auto readback = plan_screenshot_readback(encoder, c.format, gpu.device, texture, c.width, c.height);
    EXPECT_EQ(error_of(readback), c.message);
    EXPECT_THAT(gpu.backend.take_trace(), IsEmpty()) << c.message;
  }
}

TEST(ScreenshotReadback, BgraSrgbFrameIsWrittenWithRedAndBlueSwappedBackAndOpaque) {
  testing::Gpu gpu;
  TempDir dir;
  const Texture texture = gpu.device.create_texture({.label = "frame",
                                                     .size = {2, 2, 1},
                                                     .format = TextureFormat::Bgra8UnormSrgb,
                                                     .usage = TextureUsage::CopySrc | TextureUsage::CopyDst});
  // B, G, R, A bytes with varying alpha.
  const std::vector<std::uint8_t> bgra = {1, 2, 3, 0, 4, 5, 6, 10, 7, 8, 9, 128, 10, 11, 12, 255};
  gpu.queue.write_texture({.texture = texture}, bgra, {.offset = 0, .bytes_per_row = 8, .rows_per_image = 2},
                          {2, 2, 1});
  const CommandEncoder encoder = gpu.device.create_command_encoder("frame");
  // The copy is recorded into the caller's encoder, so planning has to come before finish and
  // submit. The submission index then tells the capture which submission its copy belongs to.
  ScreenshotReadback readback =
      plan_screenshot_readback(encoder, TextureFormat::Bgra8UnormSrgb, gpu.device, texture, 2, 2).value();
  // Two pixels are 8 bytes, padded to 256 per row, so two rows take 512 bytes. The padding must be
  // skipped when the pixels are read out.
  EXPECT_EQ(readback.padded_bytes_per_row, 256u);
  EXPECT_TRUE(readback.bgra);
  EXPECT_EQ(readback.buffer.size(), 512u);
  const SubmissionIndex submission = gpu.queue.submit({encoder.finish()});

  Requester requester;
  ASSERT_EQ(
      error_of(submit_screenshot_capture(requester.channels, gpu.device, std::move(readback), dir.path(), submission)),
      loam::testing::kSuccess);
  auto request = requester.requests.try_recv().value();
  EXPECT_EQ(request.folder, dir / "screenshots");
  EXPECT_EQ(request.image.index(), 0u);
  // The test plays the writer here and turns the received request into a file itself.
  const auto path = write_screenshot(std::move(request)).value();
  // The first pixel's bytes 1, 2, 3, 0 are blue, green, red and alpha, so it is written as 3, 2,
  // 1, 255. The sRGB values pass through without conversion.
  EXPECT_THAT(decode(path).pixels, ElementsAre(3, 2, 1, 255, 6, 5, 4, 255, 9, 8, 7, 255, 12, 11, 10, 255));
  EXPECT_THAT(gpu.take_errors(), IsEmpty());
}

TEST(ScreenshotRequests, SoftwareDimensionsMustMatchThePixels) {
  Requester requester;
  // 0x1 and 1x0 come with the zero pixels they multiply to, so an empty image is refused even when
  // the count agrees. 2x2 needs four pixels and gets three.
  for (auto [width, height, count] : {std::tuple{0u, 1u, 0u}, {1u, 0u, 0u}, {2u, 2u, 3u}}) {
    EXPECT_EQ(error_of(save_software_screenshot(requester.channels, std::vector<std::uint32_t>(count), width, height,
                                                "game")),
              "invalid software screenshot dimensions");
  }
  EXPECT_FALSE(requester.requests.try_recv().has_value());
}

TEST(ScreenshotRequests, AFullChannelRefusesAndAStoppedWriterIsNamed) {
  Requester requester;
  // Nothing reads the requests, so they stay queued: three fit, and the fourth is refused at once
  // instead of blocking the caller.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(error_of(save_software_screenshot(requester.channels, {1}, 1, 1, "game")), loam::testing::kSuccess);
  }
  EXPECT_EQ(error_of(save_software_screenshot(requester.channels, {1}, 1, 1, "game")), "screenshot queue is full");
  // Dropping the old receiver closes the channel. The stopped writer is then reported, although
  // the queue was full a moment before.
  requester.requests = Receiver<ScreenshotRequest>();
  EXPECT_EQ(error_of(save_software_screenshot(requester.channels, {1}, 1, 1, "game")), "screenshot writer stopped");
}

TEST(ScreenshotWriterThread, WritesEachRequestRepliesAndWakesThenEndsWithItsSenders) {
  TempDir dir;
  // Declared before the writer so that it is destroyed after it, since the waker refers to it.
  std::atomic<int> wakes{0};
  auto writer = start_screenshot_writer(ScreenshotWaker::make([&] { wakes.fetch_add(1); })).value();
  const ScreenshotChannels channels = writer.channels();
  ASSERT_TRUE(save_software_screenshot(channels, {0x112233}, 1, 1, dir.path()).has_value());
  ASSERT_TRUE(save_software_screenshot(channels, {0x112233, 0}, 2, 1, dir.path()).has_value());
  std::vector<std::filesystem::path> written;
  // The writer works on its own thread, so the results are polled. The deadline turns a missing
  // reply into a failed assertion instead of a hang.
  const auto deadline = ScreenshotClock::now() + std::chrono::seconds(20);
  ScreenshotResultQueue queue;
  while (written.size() < 2 && ScreenshotClock::now() < deadline) {
    if (auto taken = take_screenshot_result(writer.results, queue)) {
      written.push_back(taken->result.outcome.value());
      EXPECT_GE(taken->age, ScreenshotClock::duration::zero());
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  ASSERT_EQ(written.size(), 2u);
  EXPECT_EQ(written[0].parent_path(), dir / "screenshots");
  // Both files may or may not fall in the same second, so the exact names are left open and only
  // their difference is checked.
  EXPECT_NE(written[0], written[1]);
  EXPECT_EQ(wakes.load(), 2);
}

TEST(ScreenshotResults, TheRingKeepsTheNewestHundred) {
  auto [sender, receiver] = unbounded_channel<ScreenshotResult>();
  ScreenshotResultQueue queue;
  // The first drain moves results 0 to 50 into the ring and the second adds 51 to 100. That makes
  // 101, so the oldest, 0, falls out and 1 is in front.
  for (int i = 0; i < 101; ++i) {
    sender.send({std::filesystem::path(std::to_string(i)), ScreenshotClock::now()});
    if (i == 50) drain_screenshot_results(receiver, queue);
  }
  drain_screenshot_results(receiver, queue);
  ASSERT_EQ(queue.results.size(), 100u);
  EXPECT_EQ(queue.results.front().outcome.value(), "1");
  EXPECT_EQ(take_screenshot_result(receiver, queue)->result.outcome.value(), "1");
  EXPECT_EQ(queue.results.size(), 99u);
}

TEST(ScreenshotResults, ReplyingAnErrorStampsItAndWakes) {
  Requester requester;
  const auto before = ScreenshotClock::now();
  reply_screenshot_error(requester.frame_request(), Error::msg("menu renderer stopped"));
  auto result = requester.replies.try_recv().value();
  EXPECT_EQ(error_of(result.outcome), "menu renderer stopped");
  EXPECT_GE(result.finished_at, before);
  EXPECT_EQ(requester.wakes.load(), 1);
  // A requester that has gone away is ignored.
  requester.replies = Receiver<ScreenshotResult>();
  reply_screenshot_error(requester.frame_request(), Error::msg("nobody listens"));
  // The waker runs even when the reply had nobody to receive it.
  EXPECT_EQ(requester.wakes.load(), 2);
}

// A small job for the slot tests. The slot carries screenshots and a missing overlay over from a
// job nobody has taken, while id shows which job came out.
struct FakeJob {
  int id = 0;
  std::vector<FrameScreenshotRequest> screenshots;
  std::optional<int> overlay;
};

TEST(MenuRenderSlot, ANewerJobKeepsTheOlderScreenshotsFirstAndItsOverlay) {
  Requester requester;
  MenuRenderJobSlot<FakeJob> slot;
  FakeJob first{1, {}, 7};
  // The base folder numbers the requests, so their order can be read back from the job.
  for (int i = 0; i < 3; ++i) first.screenshots.push_back({requester.channels, std::to_string(i)});
  ASSERT_TRUE(post_menu_render_job(slot, std::move(first), nullptr).has_value());
  FakeJob second{2, {}, std::nullopt};
  for (int i = 3; i < 6; ++i) second.screenshots.push_back({requester.channels, std::to_string(i)});
  // The first job has not been taken, so its three requests go ahead of the three new ones. Four
  // fit: 0 to 3 stay, and 4 and 5 are answered with an error.
  ASSERT_TRUE(post_menu_render_job(slot, std::move(second), nullptr).has_value());
  EXPECT_THAT(requester.answers(), ElementsAre("screenshot queue is full", "screenshot queue is full"));

  auto job = take_menu_render_job(slot).value();
  EXPECT_EQ(job.id, 2);
  EXPECT_EQ(job.overlay, 7);
  std::vector<std::filesystem::path> folders;
  for (const auto& request : job.screenshots) folders.push_back(request.base_folder);
  EXPECT_THAT(folders, ElementsAre("0", "1", "2", "3"));
}

TEST(MenuRenderSlot, ClosingAnswersPendingScreenshotsAndEndsTheWaiter) {
  Requester requester;
  MenuRenderJobSlot<FakeJob> slot;
  ASSERT_TRUE(post_menu_render_job(slot, FakeJob{1, {requester.frame_request()}, 1}, nullptr).has_value());
  close_menu_render_slot(slot);
  EXPECT_THAT(requester.answers(), ElementsAre("menu renderer stopped before taking screenshot"));
  EXPECT_EQ(requester.wakes.load(), 1);
  EXPECT_FALSE(take_menu_render_job(slot).has_value());

  MenuRenderJobSlot<FakeJob> waited;
  // Starts out filled, so an empty value after the join proves that the take returned nothing.
  std::optional<FakeJob> taken{FakeJob{}};
  std::jthread renderer([&] { taken = take_menu_render_job(waited); });
  // Gives the renderer time to block in the take. If it has not got there yet, it finds the slot
  // closed and the outcome is the same.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  close_menu_render_slot(waited);
  // The thread writes taken, so it must be joined before the value is read.
  renderer.join();
  EXPECT_FALSE(taken.has_value());
  EXPECT_THAT(requester.answers(), IsEmpty());
}

TEST(MenuRenderSlot, PostingToAStoppedSlotAnswersAndTellsWhy) {
  Requester requester;
  MenuRenderJobSlot<FakeJob> slot;
  close_menu_render_slot(slot);
  auto [error_sender, error_receiver] = unbounded_channel<Error>();
  error_sender.send(Error::msg("menu surface validation failed"));
  auto post = [&] {
    return error_of(post_menu_render_job(slot, FakeJob{1, {requester.frame_request()}, 1}, &error_receiver));
  };
  // The first post picks up the queued error. The second finds the error channel empty but open
  // and gets the plain message. Once the sender is gone, the closed channel is reported as an
  // unexpected stop.
  EXPECT_EQ(post(), "menu surface validation failed");
  EXPECT_EQ(post(), "menu renderer stopped");
  error_sender = Sender<Error>();
  EXPECT_EQ(post(), "menu renderer stopped unexpectedly");
  // Whatever the poster is told, the request inside each refused job is answered too, once per
  // post.
  EXPECT_THAT(requester.answers(), ElementsAre("menu renderer stopped before taking screenshot",
                                               "menu renderer stopped before taking screenshot",
                                               "menu renderer stopped before taking screenshot"));
}

}  // namespace
}  // namespace loam::gpu
