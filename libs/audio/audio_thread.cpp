/*
 * Turns sound requests into voices for a mixer that runs behind an audio output stream. A sender
 * pairs a payload with its resource sources and offers it to the request channel; audio_thread
 * sets up the output, then passes each request to serve_request until the channel ends.
 * serve_request keeps the loaded resources, turns the payload into an order, makes a voice and
 * offers it to a second, bounded channel that the mixer reads. Volumes and the listener position
 * bypass both channels: they sit in shared state that attach_output and write_listener store into.
 */
#include "audio/audio_thread.h"

#include <fmt/format.h>

#include <chrono>
#include <cmath>
#include <cstdio>

#include "audio/mixer.h"
#include "world/button_table.h"

namespace loam {

VolumeCells make_volume_cells() {
  VolumeCells cells;
  // Each slot needs its own make() call. Copies of one Shared would name the same cell, and the
  // categories would then change volume together.
  for (auto& cell : cells) cell = Shared<VolumeCell>::make();
  return cells;
}

namespace audio {

namespace {

// Positions in the 11 sound settings that attach_output receives, in the order listed beside
// kSoundSettingCount. Reordering that list means changing these too.
constexpr std::size_t kMaster = 0;
constexpr std::size_t kBlockSetting = 4;
constexpr std::size_t kNeutralSetting = 6;
constexpr std::size_t kPlayerSetting = 7;
constexpr std::size_t kAmbientSetting = 8;
constexpr std::size_t kUiSetting = 10;

void print_line(std::string_view prefix, const Error& error) {
  std::fprintf(stderr, "%s\n", fmt::format("{}{}", prefix, error.to_string()).c_str());
}

enum class Category : std::uint8_t { Ui, Block, Player, Neutral, Ambient };

// What a request asks `play_sound` for, and the category of the voice it makes.
struct SoundOrder {
  // A view, not a copy: for a positioned sound it points into the request's own string, so an
  // order must not outlive its request.
  std::string_view event;
  float volume = 1;
  float pitch = 1;
  // Empty for the preload and the menu click, which have no place in the world.
  std::optional<SoundPosition> position;
  Category category = Category::Ui;
};

struct FluidCueSound {
  std::string_view event;
  Category category;
};

// Indexed directly by the cue number in the request, so the order of entries is part of the
// contract with the sender. The same event can appear under two categories: cues 0 and 4 both fill
// a bucket, the first as Player, the second as Block.
constexpr std::array<FluidCueSound, 12> kFluidCues = {{
    {"item.bucket.fill", Category::Player},
    {"item.bucket.fill_lava", Category::Player},
    {"item.bottle.fill", Category::Neutral},
    {"item.bottle.fill", Category::Block},
    {"item.bucket.fill", Category::Block},
    {"item.bucket.fill_lava", Category::Block},
    {"item.bottle.empty", Category::Block},
    {"entity.generic.splash", Category::Block},
    {"item.bucket.empty", Category::Block},
    {"item.bucket.empty_lava", Category::Block},
    {"block.fire.extinguish", Category::Block},
    {"block.grass.break", Category::Block},
}};

constexpr std::string_view kClickEvent = "ui.button.click";

// Block coordinates name the lowest corner, so half a block is added on each axis: -3 becomes
// -2.5, not -3.5.
SoundPosition block_centre(std::int32_t x, std::int32_t y, std::int32_t z) {
  return {static_cast<double>(x) + 0.5, static_cast<double>(y) + 0.5, static_cast<double>(z) + 0.5};
}

// The top 24 of the 48 state bits, as a float in [0, 1).
float next_unit(Lcg48Random& random) { return static_cast<float>(random.next(24)) * 0x1.0p-24f; }

Category positioned_category(PositionedSoundCategory category) {
  switch (category) {
    case PositionedSoundCategory::Player: return Category::Player;
    case PositionedSoundCategory::Neutral: return Category::Neutral;
    case PositionedSoundCategory::Ambient: return Category::Ambient;
    // Every category not listed above plays as Block, so a newly added enumerator lands here
    // without a compile error.
    default: return Category::Block;
  }
}

// One overload for each payload alternative; std::visit does not compile if one is missing. The
// operators are const but can still advance the generator, because it is held by reference.
struct OrderFor {
  Lcg48Random& random;

  Result<SoundOrder> operator()(const AudioRequest::Preload&) const {
    return SoundOrder{kClickEvent, 1, 1, std::nullopt};
  }
  Result<SoundOrder> operator()(const AudioRequest::UiClick&) const {
    return SoundOrder{kClickEvent, 0.25f, 1, std::nullopt};
  }
  Result<SoundOrder> operator()(const AudioRequest::ButtonClick& r) const {
    return SoundOrder{button_table::button_click_sounds(r.block_id, r.powered), 1, 1, block_centre(r.x, r.y, r.z),
                      Category::Block};
  }
  Result<SoundOrder> operator()(const AudioRequest::LeverClick& r) const {
    return SoundOrder{"block.lever.click", 0.3f, r.powered ? 0.6f : 0.5f, block_centre(r.x, r.y, r.z), Category::Block};
  }
  Result<SoundOrder> operator()(const AudioRequest::ChestLid& r) const {
    return SoundOrder{r.open ? "block.chest.open" : "block.chest.close", 0.5f, r.pitch, SoundPosition{r.x, r.y, r.z},
                      Category::Block};
  }
  Result<SoundOrder> operator()(const AudioRequest::ChestLocked& r) const {
    return SoundOrder{"block.chest.locked", 1, 1, SoundPosition{r.x, r.y, r.z}, Category::Block};
  }
  Result<SoundOrder> operator()(const AudioRequest::FluidCue& r) const {
    // The cue is a raw byte, so it is checked before it indexes the table: 11 is the last valid
    // one, and 12 becomes an error that serve_request prints instead of a sound.
    if (r.cue >= kFluidCues.size()) return fail(fmt::format("unknown fluid cue {}", r.cue));
    const FluidCueSound& cue = kFluidCues[r.cue];
    return SoundOrder{cue.event, r.volume, r.pitch, SoundPosition{r.x, r.y, r.z}, cue.category};
  }
  Result<SoundOrder> operator()(const AudioRequest::LodestoneLock& r) const {
    return SoundOrder{"item.lodestone_compass.lock", 1, 1, SoundPosition{r.x, r.y, r.z}, Category::Player};
  }
  Result<SoundOrder> operator()(const AudioRequest::Pickup& r) const {
    // Two statements fix which draw is subtracted from which; inside one expression the order of
    // the calls would be unspecified. Both draws come before the branch, so either kind of pickup
    // advances the sequence equally. The difference lies between -1 and 1 and clusters around 0,
    // giving pitches of about 0.55 to 1.25 for an orb and 0.6 to 3.4 for an item.
    const float r1 = next_unit(random);
    const float r2 = next_unit(random);
    if (r.experience_orb) {
      return SoundOrder{"entity.experience_orb.pickup", 0.1f, 0.9f + 0.35f * (r1 - r2), SoundPosition{r.x, r.y, r.z},
                        Category::Player};
    }
    return SoundOrder{"entity.item.pickup", 0.2f, 2.0f + 1.4f * (r1 - r2), SoundPosition{r.x, r.y, r.z},
                      Category::Player};
  }
  Result<SoundOrder> operator()(const AudioRequest::PositionedSound& r) const {
    return SoundOrder{r.event, r.volume, r.pitch, SoundPosition{r.x, r.y, r.z}, positioned_category(r.category)};
  }
  Result<SoundOrder> operator()(const AudioRequest::ExtinguishFire& r) const {
    return SoundOrder{"entity.generic.extinguish_fire", 0.7f, r.pitch, SoundPosition{r.x, r.y, r.z}, Category::Ambient};
  }
};

// The wall clock in nanoseconds since the epoch, folded into the generator's 48 bits.
Lcg48Random clock_seeded_random() {
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count();
  // A clock set before the epoch gives a negative count; a fixed state is used then.
  if (nanos < 0) return Lcg48Random::from_state(Lcg48Random::kMultiplier);
  const std::uint64_t t = static_cast<std::uint64_t>(nanos);
  return Lcg48Random::from_state((t & Lcg48Random::kMask) ^ Lcg48Random::kMultiplier);
}

bool playable_format(platform::SampleFormat format) {
  using platform::SampleFormat;
  return format == SampleFormat::S16 || format == SampleFormat::U16 || format == SampleFormat::F32;
}

// Owns the mixer, and with it the receiving end of the voice channel. The handler is handed to the
// output stream, so the mixer's lifetime follows the stream and not the request loop.
class StreamHandler final : public platform::OutputHandler {
 public:
  explicit StreamHandler(MixerState mixer) : mixer_(std::move(mixer)) {}
  void on_samples(platform::OutputSamples samples) override { mixer_.render(samples); }
  void on_error(const Error& error) override { print_line("Audio output error: ", error); }

 private:
  MixerState mixer_;
};

ResourceContext context_of(const AudioHandle& handle) { return {handle.game_folder, handle.packs}; }

// The payload's type alone selects the variant alternative, and so the OrderFor overload that will
// answer it.
template <typename Payload>
void send_payload(AudioHandle& handle, Payload payload) {
  // Checked here as well as in try_send_request, so that a handle without audio does not build a
  // resource context for nothing.
  if (!handle.has_audio()) return;
  try_send_request(handle, AudioRequest{context_of(handle), std::move(payload)});
}

}  // namespace

void serve_request(AudioService& service, const AudioRequest& request) {
  if (!service.resources || !service.resources->context().same_sources(request.context)) {
    // Emptied before loading, so a failed load leaves no resources behind: sounds from the
    // previous sources cannot play for the new ones, and the next request tries the load again.
    service.resources.reset();
    auto loaded = SoundResources::load(request.context);
    if (!loaded) {
      print_line("Cannot load sound resources: ", loaded.error());
      return;
    }
    service.resources.emplace(std::move(*loaded));
  }
  const bool preload = std::holds_alternative<AudioRequest::Preload>(request.payload);
  // Preloading must not move the thread's random sequence.
  Lcg48Random preload_random = Lcg48Random::from_state(Lcg48Random::kMultiplier);
  // The same generator serves the order and play_sound, so both draw from one sequence.
  Lcg48Random& random = preload ? preload_random : service.random;
  auto order = std::visit(OrderFor{random}, request.payload);
  if (!order) {
    print_line("Cannot play sound: ", order.error());
    return;
  }
  auto voice = play_sound(*service.resources, order->event, order->volume, order->pitch, order->position, random,
                          service.output_rate);
  if (!voice) {
    print_line("Cannot play sound: ", voice.error());
    return;
  }
  // An empty result without an error means there is nothing to play. A preload also ends here,
  // after the full loading path has run, and its voice is discarded.
  if (!*voice || preload) return;
  // Neutral and Ambient voices carry their own volume cell because the mixer is given only the Ui,
  // Block and Player cells. Ui and Block need no mark on the voice.
  switch (order->category) {
    case Category::Player: (*voice)->player = true; break;
    case Category::Neutral:
      (*voice)->own_cell = service.cells[static_cast<std::size_t>(VolumeCellIndex::Neutral)];
      break;
    case Category::Ambient:
      (*voice)->own_cell = service.cells[static_cast<std::size_t>(VolumeCellIndex::Ambient)];
      break;
    case Category::Ui:
    case Category::Block: break;
  }
  // A full voice channel, or an output that is gone, drops the voice.
  (void)service.voices.try_send(std::move(**voice));
}

Result<void> audio_thread(Receiver<AudioRequest> requests, VolumeCells cells, Shared<ListenerState> listener) {
  return audio_thread(std::move(requests), std::move(cells), std::move(listener), platform::default_audio_host());
}

Result<void> audio_thread(Receiver<AudioRequest> requests, VolumeCells cells, Shared<ListenerState> listener,
                          platform::AudioHost& host) {
  // The host can fail or can succeed with no device; both end with the same message.
  auto device = LOAM_TRY(with_context(host.default_output_device(), "no default audio device"));
  if (!device) return fail("no default audio device");
  const platform::OutputConfig config = LOAM_TRY(device->default_output_config());
  auto [voice_sender, voice_receiver] = bounded_channel<Voice>(kVoiceCapacity);
  if (!playable_format(config.format)) {
    return fail(fmt::format("unsupported output sample format {}", platform::sample_format_name(config.format)));
  }
  if (config.channels == 0) return fail("audio device has no channels");
  // The cells are copied here and moved into the service further down. Moving them earlier would
  // leave the mixer without its three.
  auto handler = std::make_unique<StreamHandler>(
      MixerState(std::move(voice_receiver), listener, cells[static_cast<std::size_t>(VolumeCellIndex::Ui)],
                 cells[static_cast<std::size_t>(VolumeCellIndex::Block)],
                 cells[static_cast<std::size_t>(VolumeCellIndex::Player)], config.channels));
  auto stream = LOAM_TRY(device->build_output_stream(config, std::move(handler)));
  LOAM_TRY(stream->play());

  AudioService service{std::nullopt, clock_seeded_random(), std::move(voice_sender), config.sample_rate,
                       std::move(cells)};
  while (auto request = requests.recv()) serve_request(service, *request);
  // Reached only when recv yields nothing more; a request that fails is printed by serve_request
  // and does not end the loop. Resetting the stream ends the output before the thread body
  // returns.
  service.resources.reset();
  stream.reset();
  return {};
}

void run_audio_service(Receiver<AudioRequest> requests, VolumeCells cells, Shared<ListenerState> listener) {
  run_audio_service(std::move(requests), std::move(cells), std::move(listener), platform::default_audio_host());
}

void run_audio_service(Receiver<AudioRequest> requests, VolumeCells cells, Shared<ListenerState> listener,
                       platform::AudioHost& host) {
  // The error stops here, so the caller sees a normal return and the game goes on without sound.
  if (auto ran = audio_thread(std::move(requests), std::move(cells), std::move(listener), host); !ran) {
    print_line("Audio unavailable: ", ran.error());
  }
}

void try_send_request(AudioHandle& handle, AudioRequest request) {
  if (!handle.requests) return;
  (void)handle.requests->try_send(std::move(request));
}

void send_button_click_sound(AudioHandle& handle, const AudioRequest::ButtonClick& record) {
  send_payload(handle, record);
}
void send_lever_click_sound(AudioHandle& handle, const AudioRequest::LeverClick& record) {
  send_payload(handle, record);
}
void send_chest_lid_sound(AudioHandle& handle, const AudioRequest::ChestLid& record) { send_payload(handle, record); }
void send_chest_locked_sound(AudioHandle& handle, const AudioRequest::ChestLocked& record) {
  send_payload(handle, record);
}
void send_fluid_cue_sound(AudioHandle& handle, const AudioRequest::FluidCue& record) { send_payload(handle, record); }
void send_lodestone_lock_sound(AudioHandle& handle, const AudioRequest::LodestoneLock& record) {
  send_payload(handle, record);
}
void send_pickup_sound(AudioHandle& handle, std::uint64_t tag, double x, double y, double z) {
  // Any tag other than 1, such as 0 or 2, plays as an item pickup.
  send_payload(handle, AudioRequest::Pickup{x, y, z, tag == 1});
}
void send_positioned_sound(AudioHandle& handle, const AudioRequest::PositionedSound& record) {
  send_payload(handle, record);
}
void send_extinguish_fire_sound(AudioHandle& handle, const AudioRequest::ExtinguishFire& record) {
  send_payload(handle, record);
}

// Takes its sources from the caller and not from the handle. If they differ from those last
// loaded, serve_request reloads the resources before the click.
void send_ui_click(AudioHandle& handle, const std::filesystem::path& game_folder, std::span<const SelectedPack> packs) {
  if (!handle.has_audio()) return;
  try_send_request(handle,
                   AudioRequest{ResourceContext{game_folder, {packs.begin(), packs.end()}}, AudioRequest::UiClick{}});
}

float cell_volume(double volume, double master) {
  // Settings of 0.5 and 0.5 give 0.25, and 2 with 1 is cut to 1. The argument order matters for
  // NaN: std::max returns its first argument when the comparison is false, so NaN becomes 0, which
  // swapped arguments would let through.
  return std::min(1.0f, std::max(0.0f, static_cast<float>(volume) * static_cast<float>(master)));
}

void attach_output(std::optional<AudioHandle>& slot, AudioHandle handle,
                   std::span<const double, kSoundSettingCount> volumes) {
  // The handle is stored even when it has no audio, so the slot is filled either way and only the
  // volumes are skipped.
  slot = std::move(handle);
  if (!slot->has_audio()) return;
  const auto set = [&](VolumeCellIndex cell, std::size_t setting) {
    // Each cell holds the product with the master volume already in it, so a change of master
    // means storing all five again.
    slot->cells[static_cast<std::size_t>(cell)]->store(cell_volume(volumes[setting], volumes[kMaster]));
  };
  set(VolumeCellIndex::Ui, kUiSetting);
  set(VolumeCellIndex::Block, kBlockSetting);
  set(VolumeCellIndex::Player, kPlayerSetting);
  set(VolumeCellIndex::Neutral, kNeutralSetting);
  set(VolumeCellIndex::Ambient, kAmbientSetting);
}

void write_listener(const ListenerState& listener, const ListenerPosition& position) {
  // NaN never equals itself, so a position containing one passes this comparison and is stopped by
  // the finiteness check, leaving the last stored position in place.
  if (position == listener.last_stored()) return;
  if (!std::isfinite(position.x) || !std::isfinite(position.y) || !std::isfinite(position.z) ||
      !std::isfinite(position.yaw)) {
    return;
  }
  listener.store(position);
}

}  // namespace audio

}  // namespace loam
