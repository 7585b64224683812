/*
 * Exercises the audio service from single requests up to its whole run. The lower tests call
 * serve_request on the test's own thread and read the resulting voices from a channel, without a
 * device or mixer. Others drive the senders, the volume cells and the listener state directly. The
 * last two run the full service against an in-memory host, where the test itself acts as the
 * device and asks for samples. A generated sound folder with two short files supplies the sounds,
 * and captured standard error shows which failures are reported.
 */
#include "audio/audio_thread.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

#include "platform/thread.h"
#include "testing/ogg_vorbis.h"
#include "testing/sound_folder.h"
#include "testing/temp_dir.h"

namespace loam {
namespace {

using testing::SoundFolderBuilder;
using testing::SoundsJson;
using testing::TempDir;

constexpr std::uint32_t kOutputRate = 48'000;
constexpr double kPopRatio = 22'050.0 / kOutputRate;  // "pop" steps by pitch times this

Bytes ogg(std::uint64_t frames, std::uint32_t channels, std::uint32_t rate) {
  return testing::ogg_vorbis(testing::sine_samples(frames, channels, rate), channels, rate);
}

// A game folder where every event the requests name plays "pop" (22,050 Hz) and the click plays
// "click" (48,000 Hz).
std::filesystem::path write_sound_folder(const std::filesystem::path& root) {
  SoundsJson json;
  json.event("ui.button.click", {{.name = "click"}}).event("custom", {{.name = "pop"}});
  // 1e39 is beyond the largest float, about 3.4e38. The event is there to be refused when played.
  json.event("huge", {{.name = "pop", .volume = 1e39}});
  // Each event lists a single file, so the weighted pick can have only one outcome, though it
  // still draws from the generator.
  for (const char* event : {"block.stone_button.click_on", "block.lever.click", "block.chest.open", "block.chest.close",
                            "block.chest.locked", "item.bucket.fill", "item.bottle.fill", "item.lodestone_compass.lock",
                            "entity.item.pickup", "entity.experience_orb.pickup", "entity.generic.extinguish_fire"}) {
    json.event(event, {{.name = "pop"}});
  }
  return SoundFolderBuilder()
      .events(json)
      .client_sound("click", ogg(480, 1, kOutputRate))
      .client_sound("pop", ogg(300, 1, 22'050))
      .write(root);
}

// Holds a service together with the receiving end of its voice channel, so a test can look at a
// voice before anything plays it. The order of members matters: the context writes its folder into
// the temporary directory, which must exist by then.
struct ServiceFixture {
  TempDir dir;
  ResourceContext context{write_sound_folder(dir.path()), {}};
  Receiver<Voice> voices;
  AudioService service;

  explicit ServiceFixture(std::uint64_t state = 42) {
    auto [send, receive] = bounded_channel<Voice>(audio::kVoiceCapacity);
    voices = std::move(receive);
    // The service starts without loaded resources; the first request it serves brings the context
    // to load them from. The fixed generator state makes random pitches repeatable.
    service =
        AudioService{std::nullopt, Lcg48Random::from_state(state), std::move(send), kOutputRate, make_volume_cells()};
  }

  // Serving happens on the calling thread, so the voice is already queued on return and a
  // non-blocking receive is enough. An empty result means the request played nothing. Passing
  // another context stands for a change of game folder or packs.
  std::optional<Voice> serve(AudioRequest::Payload payload, std::optional<ResourceContext> other = {}) {
    audio::serve_request(service, AudioRequest{other.value_or(context), std::move(payload)});
    auto voice = voices.try_recv();
    if (!voice) return std::nullopt;
    return std::move(*voice);
  }
  const Shared<VolumeCell>& cell(VolumeCellIndex index) const { return service.cells[static_cast<std::size_t>(index)]; }
};

// Runs each kind of request through the service and compares the whole voice. Block coordinates
// from buttons and levers are moved to the block's centre, so (1, -2, 3) gives (1.5, -1.5, 3.5),
// while the other kinds keep the position they were given. The last number of a fluid cue selects
// the category along with the sound.
TEST(AudioThread, EachKindPlaysItsEventWithItsVolumePitchPlaceAndCategory) {
  using R = AudioRequest;
  enum class Cell { None, Player, Neutral, Ambient };
  const struct {
    const char* name;
    R::Payload payload;
    float volume;
    double pitch;
    std::optional<SoundPosition> at;
    Cell category;
    // Only the ui click overrides this: its file is already at the output rate, so its ratio is 1.
    double rate_ratio = kPopRatio;
  } cases[] = {
      {"ui click", R::UiClick{}, 0.25f, 1, std::nullopt, Cell::None, 1.0},
      {"button", R::ButtonClick{"voxelmoor:stone_button", 5, 6, 1, -2, 3, true}, 1, 1, SoundPosition{1.5, -1.5, 3.5},
       Cell::None},
      {"lever on", R::LeverClick{5, 6, 0, 0, 0, true}, 0.3f, 0.6f, SoundPosition{0.5, 0.5, 0.5}, Cell::None},
      {"lever off", R::LeverClick{5, 6, 0, 0, 0, false}, 0.3f, 0.5f, SoundPosition{0.5, 0.5, 0.5}, Cell::None},
      {"chest lid", R::ChestLid{1, 2, 3, 0, 0, 0.95f, true}, 0.5f, 0.95f, SoundPosition{1, 2, 3}, Cell::None},
      {"chest closes", R::ChestLid{1, 2, 3, 0, 0, 0.9f, false}, 0.5f, 0.9f, SoundPosition{1, 2, 3}, Cell::None},
      {"locked chest", R::ChestLocked{1, 2, 3, 0}, 1, 1, SoundPosition{1, 2, 3}, Cell::None},
      {"fluid cue 0", R::FluidCue{1, 2, 3, 0, 0.5f, 1.5f, 0}, 0.5f, 1.5f, SoundPosition{1, 2, 3}, Cell::Player},
      {"fluid cue 2", R::FluidCue{1, 2, 3, 0, 1, 1, 2}, 1, 1, SoundPosition{1, 2, 3}, Cell::Neutral},
      {"fluid cue 3", R::FluidCue{1, 2, 3, 0, 1, 1, 3}, 1, 1, SoundPosition{1, 2, 3}, Cell::None},
      {"lodestone", R::LodestoneLock{1, 2, 3, 0}, 1, 1, SoundPosition{1, 2, 3}, Cell::Player},
      {"positioned player", R::PositionedSound{"custom", 0.7f, 1.2f, PositionedSoundCategory::Player, 1, 2, 3}, 0.7f,
       1.2f, SoundPosition{1, 2, 3}, Cell::Player},
      {"positioned neutral", R::PositionedSound{"custom", 1, 1, PositionedSoundCategory::Neutral, 1, 2, 3}, 1, 1,
       SoundPosition{1, 2, 3}, Cell::Neutral},
      {"positioned ambient", R::PositionedSound{"custom", 1, 1, PositionedSoundCategory::Ambient, 1, 2, 3}, 1, 1,
       SoundPosition{1, 2, 3}, Cell::Ambient},
      {"positioned block", R::PositionedSound{"custom", 1, 1, PositionedSoundCategory::Block, 1, 2, 3}, 1, 1,
       SoundPosition{1, 2, 3}, Cell::None},
      {"extinguish", R::ExtinguishFire{1, 2, 3, 1.1f}, 0.7f, 1.1f, SoundPosition{1, 2, 3}, Cell::Ambient},
  };
  // One fixture serves all cases with the same context, so the resources loaded for the first case
  // carry over to the rest.
  ServiceFixture f;
  for (const auto& c : cases) {
    ::testing::internal::CaptureStderr();
    auto voice = f.serve(c.payload);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << c.name;
    ASSERT_TRUE(voice) << c.name;
    EXPECT_EQ(voice->volume, c.volume) << c.name;
    // The step is how far playback moves through the file per output frame. For the lever switched
    // on it is 0.6 * 0.459375, about 0.2756. The comparison is exact, so the pitch has to be held
    // as a float, as in the service.
    EXPECT_EQ(voice->step, static_cast<double>(static_cast<float>(c.pitch)) * c.rate_ratio) << c.name;
    EXPECT_EQ(voice->position.has_value(), c.at.has_value()) << c.name;
    if (c.at && voice->position) {
      EXPECT_EQ(voice->position->x, c.at->x) << c.name;
      EXPECT_EQ(voice->position->y, c.at->y) << c.name;
      EXPECT_EQ(voice->position->z, c.at->z) << c.name;
    }
    EXPECT_EQ(voice->player, c.category == Cell::Player) << c.name;
    // Player sounds are marked by the voice's flag instead of a cell of their own, so they expect
    // none here, just like sounds without a category.
    const Shared<VolumeCell>* expected_cell = c.category == Cell::Neutral   ? &f.cell(VolumeCellIndex::Neutral)
                                              : c.category == Cell::Ambient ? &f.cell(VolumeCellIndex::Ambient)
                                                                            : nullptr;
    ASSERT_EQ(voice->own_cell.has_value(), expected_cell != nullptr) << c.name;
    if (expected_cell) {
      // Compares identity, not value: the cells all start at the same volume, so equal readings
      // would not prove that the right one was attached.
      EXPECT_TRUE(Shared<VolumeCell>::same(*voice->own_cell, *expected_cell)) << c.name;
    }
  }
}

// Two services start from the same generator state, and one gets a preload before every pickup. If
// a preload drew even one number, the pitches of the two would part from there on.
TEST(AudioThread, PickupPitchesComeFromTheThreadGeneratorAndPreloadLeavesItAlone) {
  using R = AudioRequest;
  ServiceFixture plain(1234);
  ServiceFixture preloading(1234);
  const std::vector<R::Payload> pickups = {R::Pickup{0, 0, 0, false}, R::Pickup{0, 0, 0, true},
                                           R::Pickup{0, 0, 0, false}, R::Pickup{0, 0, 0, true}};
  // A third generator replays the draws by hand, which pins their number and order as well as the
  // resulting pitch.
  auto expected = Lcg48Random::from_state(1234);
  for (const R::Payload& payload : pickups) {
    const bool orb = std::get<R::Pickup>(payload).experience_orb;
    const Voice a = plain.serve(payload).value();
    EXPECT_FALSE(preloading.serve(R::Preload{}));
    const Voice b = preloading.serve(payload).value();
    EXPECT_EQ(a.step, b.step);
    EXPECT_TRUE(a.player);
    EXPECT_EQ(a.volume, orb ? 0.1f : 0.2f);
    // 24 random bits scaled by 2^-24 give a fraction from 0 up to but not including 1. The two
    // draws are separate statements because their order decides the sign of the difference.
    const float r1 = static_cast<float>(expected.next(24)) * 0x1.0p-24f;
    const float r2 = static_cast<float>(expected.next(24)) * 0x1.0p-24f;
    // The result is unused, but the draw must be made: without it the next pickup's expected
    // numbers would be one step behind the service's.
    expected.next(31);  // the weighted pick of the one-file event
    // With draws of 0.75 and 0.25 an orb gets 0.9 + 0.175 = 1.075, and an item gets 2.0 + 0.7 =
    // 2.7, which the clamp below lowers to 2.0. An orb stays between 0.55 and 1.25, so the clamp
    // never touches it.
    const float pitch = orb ? 0.9f + 0.35f * (r1 - r2) : 2.0f + 1.4f * (r1 - r2);
    EXPECT_EQ(a.step, static_cast<double>(std::clamp(pitch, 0.5f, 2.0f)) * kPopRatio);
  }
}

TEST(AudioThread, ResourcesAreRebuiltOnlyWhenFolderOrPackPathsChange) {
  ServiceFixture f;
  // Each pack defines the click with a sound named after itself, so the cached name reveals which
  // pack was used.
  const auto pack = [&](const char* name) {
    return testing::sound_pack(SoundsJson().event("ui.button.click", {{.name = name}}, true),
                               {{name, ogg(100, 1, kOutputRate)}})
        .write_folder(f.dir / name);
  };
  const auto a = pack("a");
  const auto b = pack("b");
  const auto with_packs = [&](std::vector<SelectedPack> packs) {
    return ResourceContext{f.context.game_folder, packs};
  };

  // A pack change followed by a preload decodes the click once; the click after it is served from the cache.
  ASSERT_FALSE(f.serve(AudioRequest::Preload{}, with_packs({{a, 0}, {b, 0}})));
  ASSERT_TRUE(f.service.resources);
  // Just one sound was decoded although both packs define the click: the later pack, b, takes
  // precedence over a.
  EXPECT_EQ(f.service.resources->cache().size(), 1u);
  // Kept as the reference for the steps below, which ask whether a voice holds this very sound or
  // a fresh decode.
  const auto cached = f.service.resources->cache().use({"voxelmoor", "b"}).value();
  // Only the flags differ from the preload's packs, and flags do not count towards a change, so
  // the resources must stay.
  auto click = f.serve(AudioRequest::UiClick{}, with_packs({{a, 1}, {b, 7}}));
  ASSERT_TRUE(click);
  EXPECT_EQ(click->volume, 0.25f);
  EXPECT_TRUE(Shared<DecodedSound>::same(click->sound, cached));
  // The same paths spelled with doubled separators are the same paths.
  click = f.serve(AudioRequest::UiClick{}, with_packs({{a.parent_path() / "" / "a", 0}, {b, 0}}));
  EXPECT_TRUE(Shared<DecodedSound>::same(click.value().sound, cached));

  // Another order is another resource set, with a new cache.
  click = f.serve(AudioRequest::UiClick{}, with_packs({{b, 0}, {a, 0}}));
  // With the order reversed, a is the last pack and supplies the click.
  ASSERT_TRUE(click);
  EXPECT_FALSE(Shared<DecodedSound>::same(click->sound, cached));
  // The service now remembers the context it rebuilt from, which the next request will be compared
  // with.
  EXPECT_EQ(f.service.resources->context().packs[0].path, b);
}

TEST(AudioThread, FailuresAreReportedPerRequestAndLoadingIsRetried) {
  ServiceFixture f;
  const ResourceContext broken{f.dir / "missing", {}};
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(f.serve(AudioRequest::UiClick{}, broken));
  // The same broken context again: a failed load is not remembered, so each request tries anew and
  // prints its own line, and no resources are left behind.
  EXPECT_FALSE(f.serve(AudioRequest::UiClick{}, broken));
  EXPECT_FALSE(f.service.resources);
  const std::string load_errors = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::ranges::count(load_errors, '\n'), 2) << load_errors;
  EXPECT_TRUE(load_errors.starts_with("Cannot load sound resources: ")) << load_errors;

  ::testing::internal::CaptureStderr();
  // The same service recovers as soon as a request brings a folder that loads.
  EXPECT_TRUE(f.serve(AudioRequest::UiClick{}));
  EXPECT_FALSE(f.serve(AudioRequest::PositionedSound{"huge", 1, 1, PositionedSoundCategory::Block, 0, 0, 0}));
  EXPECT_FALSE(f.serve(AudioRequest::PositionedSound{"not.defined", 1, 1, PositionedSoundCategory::Block, 0, 0, 0}));
  EXPECT_FALSE(f.serve(AudioRequest::FluidCue{0, 0, 0, 0, 1, 1, 12}));
  // Three requests fail but only two lines appear: an event that is not defined plays nothing
  // without a message, while an unusable volume and an unknown cue number are reported.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Cannot play sound: invalid sound provider\nCannot play sound: unknown fluid cue 12\n");
}

TEST(AudioThread, FullChannelsDropWithoutWaiting) {
  ServiceFixture f;
  // Nothing receives during this loop and it runs on the test's own thread, so a send that waited
  // for room would hang the test. Of the 70 voices the first 64 fit and 6 are dropped.
  for (int i = 0; i < 70; ++i) audio::serve_request(f.service, AudioRequest{f.context, AudioRequest::UiClick{}});
  int queued = 0;
  while (f.voices.try_recv()) ++queued;
  EXPECT_EQ(queued, 64);

  auto [send, receive] = bounded_channel<AudioRequest>(audio::kRequestCapacity);
  AudioHandle handle{.requests = std::move(send)};
  // One more than the channel holds. The numbered folders show below that the newest request is
  // dropped and the earlier 32 keep their order.
  for (int i = 0; i < 33; ++i) {
    audio::send_ui_click(handle, fmt::format("folder{}", i), std::vector<SelectedPack>{{"p", 3}});
  }
  for (int i = 0; i < 32; ++i) {
    auto request = receive.try_recv();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->context.game_folder, fmt::format("folder{}", i));
    // Requests also report their payload as a number: 1 for the ui click here, 10 for the
    // extinguished fire further down.
    EXPECT_EQ(request->kind(), 1);
    EXPECT_EQ(request->context.packs.at(0).flag, 3);
  }
  EXPECT_FALSE(receive.try_recv());

  // The other senders carry the handle's sources; a closed channel or a handle without audio drops quietly.
  handle.game_folder = "game";
  handle.packs = {{"pack", 0}};
  // The first argument chooses the kind of pickup: 1 is an experience orb and 0 an item, as the
  // two received payloads confirm.
  audio::send_pickup_sound(handle, 1, 1, 2, 3);
  audio::send_pickup_sound(handle, 0, 1, 2, 3);
  audio::send_extinguish_fire_sound(handle, {1, 2, 3, 0.5f});
  const auto orb = receive.try_recv().value();
  EXPECT_EQ(orb.context.game_folder, "game");
  EXPECT_EQ(orb.context.packs.at(0).path, "pack");
  EXPECT_TRUE(std::get<AudioRequest::Pickup>(orb.payload).experience_orb);
  EXPECT_FALSE(std::get<AudioRequest::Pickup>(receive.try_recv().value().payload).experience_orb);
  EXPECT_EQ(receive.try_recv().value().kind(), 10);
  { Receiver<AudioRequest> gone = std::move(receive); }
  audio::send_button_click_sound(handle, {"voxelmoor:oak_button"});
  // A default handle has no sender at all, which the senders must accept just as they do a closed
  // channel.
  AudioHandle silent;
  audio::send_ui_click(silent, "x", {});
}

TEST(AudioThread, AttachOutputSetsTheFiveCellsFromTheSettings) {
  auto [send, receive] = bounded_channel<AudioRequest>(audio::kRequestCapacity);
  AudioHandle handle{.requests = std::move(send)};
  // Taken before the handle is moved away; the cells are shared, so the values stored while
  // attaching can be read through this copy.
  const VolumeCells cells = handle.cells;
  //                                  master music record weather block hostile neutral player ambient voice ui
  const std::array<double, 11> volumes{0.5, 0.1, 0.1, 0.1, 3.0, 0.1, 0.5, -1.0, 0.25, 0.1, 0.5};
  // The slot starts occupied, so attaching has to replace the handle already there.
  std::optional<AudioHandle> slot = AudioHandle{};
  audio::attach_output(slot, std::move(handle), volumes);
  ASSERT_TRUE(slot && slot->has_audio());
  // Each cell holds master times category, clamped to 0 through 1 after multiplying: block gives
  // 0.5 * 3.0 = 1.5 and becomes 1, player gives -0.5 and becomes 0, ambient gives 0.125. Clamping
  // the block's 3.0 first would have given 0.5 instead.
  EXPECT_EQ(cells[0]->load(), 0.25f);
  EXPECT_EQ(cells[1]->load(), 1.0f);
  EXPECT_EQ(cells[2]->load(), 0.0f);
  EXPECT_EQ(cells[3]->load(), 0.25f);
  EXPECT_EQ(cells[4]->load(), 0.125f);

  AudioHandle without;
  const VolumeCells untouched = without.cells;
  audio::attach_output(slot, std::move(without), volumes);
  EXPECT_FALSE(slot->has_audio());
  // A handle without audio still takes the slot, but its cells keep their starting volume of 1
  // because the settings are not applied.
  for (const auto& cell : untouched) EXPECT_EQ(cell->load(), 1.0f);
  EXPECT_EQ(audio::cell_volume(0.5, 0.5), 0.25f);
}

TEST(AudioThread, ListenerIsWrittenOnlyWhenItChangedAndIsFinite) {
  const auto listener = Shared<ListenerState>::make();
  const ListenerPosition at{1, 2, 3, 0.5f};
  // The default position equals the initial state, so even this first call writes nothing.
  audio::write_listener(*listener, {});
  EXPECT_EQ(listener->counter.load(), 0u);
  audio::write_listener(*listener, at);
  // Each write that goes through raises the counter by two, so the counter tells how many writes
  // really happened.
  EXPECT_EQ(listener->counter.load(), 2u);
  EXPECT_EQ(listener->try_load(), at);
  audio::write_listener(*listener, at);
  audio::write_listener(*listener, {1, 2, std::nan(""), 0.5f});
  audio::write_listener(*listener, {1, 2, 3, std::numeric_limits<float>::infinity()});
  // The repeated position, the NaN coordinate and the infinite angle were all skipped, leaving the
  // last good state in place.
  EXPECT_EQ(listener->counter.load(), 2u);
  audio::write_listener(*listener, {1, 2, 4, 0.5f});
  EXPECT_EQ(listener->counter.load(), 4u);
  EXPECT_EQ(listener->try_load()->z, 4.0);
}

// An output device in memory: the test plays the device's part and calls the stream's handler.
struct FakeHost final : platform::AudioHost {
  Result<platform::OutputConfig> config = platform::OutputConfig{2, kOutputRate, platform::SampleFormat::F32};
  bool device = true;
  std::optional<Error> host_error, build_error, play_error;
  // Atomic because the service's thread sets and clears it while the test's thread reads it to
  // play the device's part. It only points at the handler; the stream owns it.
  std::atomic<platform::OutputHandler*> handler{nullptr};
  std::atomic<bool> playing{false};

  struct Stream final : platform::OutputStream {
    FakeHost& host;
    std::unique_ptr<platform::OutputHandler> owned;
    Stream(FakeHost& h, std::unique_ptr<platform::OutputHandler> o) : host(h), owned(std::move(o)) {
      host.handler = owned.get();
    }
    ~Stream() override {
      // Cleared in the destructor's body, before the owned handler is destroyed as a member. A
      // null pointer after the service has ended therefore shows that the stream was released.
      host.handler = nullptr;
      host.playing = false;
    }
    Result<void> play() override {
      if (host.play_error) return std::unexpected(*host.play_error);
      // Set after construction has published the handler, so a test that has seen playing become
      // true can rely on a handler being there.
      host.playing = true;
      return {};
    }
  };
  struct Device final : platform::OutputDevice {
    FakeHost& host;
    explicit Device(FakeHost& h) : host(h) {}
    Result<platform::OutputConfig> default_output_config() override { return host.config; }
    Result<std::unique_ptr<platform::OutputStream>> build_output_stream(
        const platform::OutputConfig& config, std::unique_ptr<platform::OutputHandler> handler) override {
      if (host.build_error) return std::unexpected(*host.build_error);
      // The service has to open the stream with the very configuration the device reported.
      EXPECT_EQ(config, host.config.value());
      return std::make_unique<Stream>(host, std::move(handler));
    }
  };
  Result<std::unique_ptr<platform::OutputDevice>> default_output_device() override {
    if (host_error) return std::unexpected(*host_error);
    // A missing device is a successful result holding null, separate from a host error, and the
    // service words the two differently.
    if (!device) return std::unique_ptr<platform::OutputDevice>();
    return std::make_unique<Device>(*this);
  }
};

// Breaks one stage of setup at a time and expects a single line for each. Only a failure to get
// the device is prefixed with what was being sought; later errors pass their own message through.
TEST(AudioThread, SetUpFailuresEndTheThreadWithOneLine) {
  using platform::SampleFormat;
  const struct {
    const char* name;
    void (*set)(FakeHost&);
    std::string line;
  } cases[] = {
      {"S32",
       [](FakeHost& h) {
         h.config = platform::OutputConfig{2, 48'000, SampleFormat::S32};
       },
       "Audio unavailable: unsupported output sample format S32\n"},
      {"U8",
       [](FakeHost& h) {
         h.config = platform::OutputConfig{2, 48'000, SampleFormat::U8};
       },
       "Audio unavailable: unsupported output sample format U8\n"},
      {"no device", [](FakeHost& h) { h.device = false; }, "Audio unavailable: no default audio device\n"},
      {"host", [](FakeHost& h) { h.host_error = Error::msg("no driver"); },
       "Audio unavailable: no default audio device: no driver\n"},
      {"channels",
       [](FakeHost& h) {
         h.config = platform::OutputConfig{0, 48'000, SampleFormat::S16};
       },
       "Audio unavailable: audio device has no channels\n"},
      {"config", [](FakeHost& h) { h.config = std::unexpected(Error::msg("cannot ask")); },
       "Audio unavailable: cannot ask\n"},
      {"build", [](FakeHost& h) { h.build_error = Error::msg("cannot build"); }, "Audio unavailable: cannot build\n"},
      {"play", [](FakeHost& h) { h.play_error = Error::msg("cannot play"); }, "Audio unavailable: cannot play\n"},
  };
  for (const auto& c : cases) {
    FakeHost host;
    c.set(host);
    auto [send, receive] = bounded_channel<AudioRequest>(audio::kRequestCapacity);
    ::testing::internal::CaptureStderr();
    // Runs on the test's own thread while the sender is still open, so it can return only because
    // setup failed. A service that went on to wait for requests would hang here.
    audio::run_audio_service(std::move(receive), make_volume_cells(), Shared<ListenerState>::make(), host);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.line) << c.name;
    // The service drops its receiver on the way out, which is how senders find out that nobody is
    // listening.
    EXPECT_TRUE(send.is_disconnected()) << c.name;
  }
}

TEST(AudioThread, ServesRequestsIntoTheStreamUntilTheChannelCloses) {
  TempDir dir;
  const auto folder = write_sound_folder(dir.path());
  FakeHost host;
  auto [send, receive] = bounded_channel<AudioRequest>(audio::kRequestCapacity);
  AudioHandle handle{.requests = std::move(send), .game_folder = folder};
  handle.cells[0]->store(0.5f);
  ::testing::internal::CaptureStderr();
  std::jthread thread = platform::spawn_named(
      "audio-resources", [&, receive = std::make_shared<Receiver<AudioRequest>>(std::move(receive))](std::stop_token) {
        // The host and handle are captured by reference; the join below comes before either goes
        // out of scope.
        audio::run_audio_service(std::move(*receive), handle.cells, handle.listener, host);
      });
  // One deadline covers both loops below, so a service that never starts or never plays fails the
  // test instead of hanging it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!host.playing && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(host.playing);
  audio::send_ui_click(handle, folder, {});
  // 64 samples are 32 frames of the fake device's two channels.
  std::vector<float> buffer(64);
  float loudest = 0;
  // The request travels through the service's thread before its voice can be mixed, so the first
  // buffers may be silent. The loop stops after the first buffer with any sound in it, so the peak
  // checked below has to occur within that buffer.
  while (loudest == 0 && std::chrono::steady_clock::now() < deadline) {
    host.handler.load()->on_samples(std::span<float>(buffer));
    for (float s : buffer) loudest = std::max(loudest, std::abs(s));
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // The sine's peak of 12,000 at the click's 0.25 and the ui cell's 0.5.
  EXPECT_NEAR(loudest, 12'000.0f / 32768 * 0.125f, 0.002f);
  // A device error is printed but does not end the service; closing the channel on the next line
  // does.
  host.handler.load()->on_error(Error::msg("device lost"));
  handle.requests.reset();
  thread.join();
  // Checked after the join, when the service has destroyed its stream and with it the handler.
  EXPECT_EQ(host.handler.load(), nullptr);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Audio output error: device lost\n");
}

}  // namespace
}  // namespace loam
