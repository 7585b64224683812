#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "audio/sound_loading.h"
#include "core/channel.h"
#include "core/error.h"
#include "core/listener_state.h"
#include "core/random.h"
#include "core/shared.h"
#include "platform/audio_output.h"
#include "session/items/event_queues.h"

namespace loam {

// The five category volumes in this order; the mixer reads the first three, voices carry the other two
// as their own cells.
enum class VolumeCellIndex : std::uint8_t { Ui, Block, Player, Neutral, Ambient };
inline constexpr std::size_t kVolumeCellCount = 5;
using VolumeCells = std::array<Shared<VolumeCell>, kVolumeCellCount>;

// Five new cells at 1.0.
VolumeCells make_volume_cells();

// One sound wanted by the menu or the game, with the sources of its sender. The alternatives of
// `payload` are the kinds 0 to 10 in order; the game's records are copied whole, fields the audio
// thread does not read included.
struct AudioRequest {
  struct Preload {};
  struct UiClick {};
  struct ButtonClick {
    std::string_view block_id;  // one of the game's static button ids
    std::uint64_t game_tick = 0;
    std::uint64_t sequence = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t z = 0;
    bool powered = false;
  };
  struct LeverClick {
    std::uint64_t game_tick = 0;
    std::uint64_t sequence = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t z = 0;
    bool powered = false;
  };
  struct ChestLid {
    double x = 0;
    double y = 0;
    double z = 0;
    std::uint64_t game_tick = 0;
    std::uint64_t sequence = 0;
    float pitch = 1;
    bool open = false;
  };
  struct ChestLocked {
    double x = 0;
    double y = 0;
    double z = 0;
    std::uint64_t sequence = 0;
  };
  struct FluidCue {
    double x = 0;
    double y = 0;
    double z = 0;
    std::uint64_t sequence = 0;
    float volume = 1;
    float pitch = 1;
    std::uint8_t cue = 0;  // 0..11
  };
  struct LodestoneLock {
    double x = 0;
    double y = 0;
    double z = 0;
    std::uint64_t sequence = 0;
  };
  struct Pickup {
    double x = 0;
    double y = 0;
    double z = 0;
    bool experience_orb = false;
  };
  struct PositionedSound {
    std::string event;
    float volume = 1;
    float pitch = 1;
    PositionedSoundCategory category = PositionedSoundCategory::Player;
    double x = 0;
    double y = 0;
    double z = 0;
  };
  struct ExtinguishFire {
    double x = 0;
    double y = 0;
    double z = 0;
    float pitch = 1;
  };

  using Payload = std::variant<Preload, UiClick, ButtonClick, LeverClick, ChestLid, ChestLocked, FluidCue,
                               LodestoneLock, Pickup, PositionedSound, ExtinguishFire>;

  ResourceContext context;
  Payload payload;

  std::uint8_t kind() const { return static_cast<std::uint8_t>(payload.index()); }
};

// What the menu and the play windows hold for sound. Without a request sender there is no audio and
// every operation on the handle does nothing.
struct AudioHandle {
  std::optional<Sender<AudioRequest>> requests;
  VolumeCells cells = make_volume_cells();
  Shared<ListenerState> listener = Shared<ListenerState>::make();
  std::filesystem::path game_folder;
  std::vector<SelectedPack> packs;

  bool has_audio() const { return requests.has_value(); }
};

// The request loop's state on the audio thread.
struct AudioService {
  std::optional<SoundResources> resources;
  Lcg48Random random = Lcg48Random::from_state(Lcg48Random::kMultiplier);
  Sender<Voice> voices;
  std::uint32_t output_rate = 48'000;
  VolumeCells cells;
};

namespace audio {

inline constexpr std::size_t kRequestCapacity = 32;
inline constexpr std::size_t kVoiceCapacity = 64;
inline constexpr std::size_t kSoundSettingCount = 11;  // master, music, record, weather, block, hostile,
                                                       // neutral, player, ambient, voice, ui

// The body of "audio-resources": opens the default output and serves requests until every sender is
// gone; an error means the output could not be set up.
Result<void> audio_thread(Receiver<AudioRequest> requests, VolumeCells cells, Shared<ListenerState> listener);
Result<void> audio_thread(Receiver<AudioRequest> requests, VolumeCells cells, Shared<ListenerState> listener,
                          platform::AudioHost& host);

// The "audio-resources" task: runs the thread body and reports a set-up failure on standard error.
void run_audio_service(Receiver<AudioRequest> requests, VolumeCells cells, Shared<ListenerState> listener);
void run_audio_service(Receiver<AudioRequest> requests, VolumeCells cells, Shared<ListenerState> listener,
                       platform::AudioHost& host);

// One turn of the request loop: resources for the request's sources, then its voice, handed on without
// waiting. Problems go to standard error.
void serve_request(AudioService& service, const AudioRequest& request);

// The senders: offer a request with the handle's sources without waiting; a full channel drops it.
void send_button_click_sound(AudioHandle& handle, const AudioRequest::ButtonClick& record);
void send_lever_click_sound(AudioHandle& handle, const AudioRequest::LeverClick& record);
void send_chest_lid_sound(AudioHandle& handle, const AudioRequest::ChestLid& record);
void send_chest_locked_sound(AudioHandle& handle, const AudioRequest::ChestLocked& record);
void send_fluid_cue_sound(AudioHandle& handle, const AudioRequest::FluidCue& record);
void send_lodestone_lock_sound(AudioHandle& handle, const AudioRequest::LodestoneLock& record);
// The game's pickup record: tag 1 is an experience orb.
void send_pickup_sound(AudioHandle& handle, std::uint64_t tag, double x, double y, double z);
void send_positioned_sound(AudioHandle& handle, const AudioRequest::PositionedSound& record);
void send_extinguish_fire_sound(AudioHandle& handle, const AudioRequest::ExtinguishFire& record);
void send_ui_click(AudioHandle& handle, const std::filesystem::path& game_folder, std::span<const SelectedPack> packs);
// Any request, as the senders offer it.
void try_send_request(AudioHandle& handle, AudioRequest request);

// A cell's value from a category setting and the master volume: their 32-bit product within 0..1.
float cell_volume(double volume, double master);

// Takes `handle` over into the play window's slot and, when it has audio, sets the five cells from the
// 11 sound settings.
void attach_output(std::optional<AudioHandle>& slot, AudioHandle handle,
                   std::span<const double, kSoundSettingCount> volumes);

// Publishes the listener when it changed and all four values are finite.
void write_listener(const ListenerState& listener, const ListenerPosition& position);

}  // namespace audio

}  // namespace loam
