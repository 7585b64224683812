/*
 * Mixes small synthetic voices and compares the output samples with values worked out by hand.
 * Some tests call audio::fill_output directly with a voice list, category volumes and a listener;
 * the others go through MixerState::render, which takes waiting voices from a channel and reads
 * volumes and listener from shared cells. Voices carry their own play position, so the tests also
 * check which voices remain.
 */
#include "audio/mixer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace loam {
namespace {

Shared<DecodedSound> sound_of(std::vector<std::int16_t> samples, std::uint64_t channels = 1) {
  return Shared<DecodedSound>::make(DecodedSound{std::move(samples), channels, 48'000});
}

// step is how many source frames one output frame advances. A voice without a position is neither
// attenuated nor panned.
Voice voice_of(Shared<DecodedSound> sound, std::optional<VoicePosition> position = std::nullopt, double step = 1) {
  return Voice{.position = position, .sound = std::move(sound), .step = step};
}

// A mono voice half its range away, straight to the listener's right.
Voice right_of_listener() { return voice_of(sound_of({16384, 16384, 16384, 16384}), VoicePosition{8, 0, 0, 16}); }

struct MixerFixture {
  Sender<Voice> send;
  Shared<ListenerState> listener = Shared<ListenerState>::make();
  Shared<VolumeCell> ui = Shared<VolumeCell>::make();
  Shared<VolumeCell> block = Shared<VolumeCell>::make();
  Shared<VolumeCell> player = Shared<VolumeCell>::make();
  // Has to stay below the shared handles: members are initialised in declaration order, and the
  // mixer's initialiser uses listener and the three cells.
  MixerState mixer;

  explicit MixerFixture(std::uint16_t channels, std::pair<Sender<Voice>, Receiver<Voice>> channel =
                                                    bounded_channel<Voice>(MixerState::kMaxVoices))
      : send(std::move(channel.first)), mixer(std::move(channel.second), listener, ui, block, player, channels) {}
};

TEST(Mixer, PositionalVoiceIsAttenuatedPannedAndConvertedPerFormat) {
  MixerFixture f(2);
  // The voice has a position but neither its own cell nor the player flag, so the block volume
  // applies: 0.5 for the sample, times 0.5 for half the range, times the square root of 2 for hard
  // right, times 0.8 gives 0.2828.
  f.block->store(0.8f);
  std::vector<float> floats(2);
  std::vector<std::int16_t> s16(2);
  std::vector<std::uint16_t> u16(2);
  ASSERT_TRUE(f.send.try_send(right_of_listener()));
  f.mixer.render(std::span<float>(floats));
  EXPECT_EQ(floats, (std::vector<float>{0.0f, 0.28284273f}));
  ASSERT_TRUE(f.send.try_send(right_of_listener()));
  ASSERT_TRUE(f.send.try_send(right_of_listener()));
  // Removes the voice of the first render only; the two just sent still wait in the channel until
  // render takes them.
  f.mixer.voices.clear();
  f.mixer.render(std::span<std::int16_t>(s16));
  // Both waiting voices joined: twice the sample.
  EXPECT_EQ(s16, (std::vector<std::int16_t>{0, 18536}));
  // One voice stays, and its next sample is again 16384. Unsigned output has silence at 32768, so
  // 0.2828 becomes 32768 + 9268 = 42036.
  f.mixer.voices.resize(1);
  f.mixer.render(std::span<std::uint16_t>(u16));
  EXPECT_EQ(u16, (std::vector<std::uint16_t>{32768, 42036}));
}

struct MixCase {
  const char* name;
  std::vector<Voice> voices;
  std::uint16_t channels;
  std::size_t samples;
  std::vector<float> expected;
  ListenerPosition listener{};
  std::size_t voices_left = 1;
};

TEST(Mixer, EdgeCases) {
  // 600 frames outlast each buffer in the table, so a voice of half is removed only when its step
  // is not a number.
  const auto half = sound_of(std::vector<std::int16_t>(600, 16384));
  const auto stereo = sound_of({16384, -16384, 16384, -16384}, 2);
  // 27853 is 0.85 of full scale, so two of them sum to 1.7 and must be clamped.
  const auto loud = sound_of(std::vector<std::int16_t>(4, 27853));
  const auto quiet = sound_of(std::vector<std::int16_t>(4, -27853));
  // Fourth listener value in the cases. Turned by this angle, a listener at the origin has the
  // voice at z 8 on the right; from z 16 the same voice lies on the left.
  const float pi_2 = std::numbers::pi_v<float> / 2;
  Voice far = voice_of(half, VoicePosition{100, 0, 0, 0});
  Voice nan_volume = voice_of(half);
  nan_volume.volume = std::numeric_limits<float>::quiet_NaN();
  Voice nan_position = voice_of(half, VoicePosition{std::nan(""), 0, 0, 16});
  Voice nan_step = voice_of(half, std::nullopt, std::nan(""));

  // A mono source is panned over the first two channels, and further channels get the plain
  // attenuated sample. A stereo source fills just the first two, and on one output channel its
  // left sample is used: 0.5, not the average 0. Step 0.5 over 0 and 16384 reads positions 0, 0.5,
  // 1 and 1.5, giving 0, 0.25, 0.5 and a held 0.5, then silence.
  const std::vector<MixCase> cases = {
      {"at the listener", {voice_of(half, VoicePosition{0, 0, 0, 16})}, 2, 2, {0.5f, 0.5f}},
      {"right of a turned listener",
       {voice_of(half, VoicePosition{0, 0, 8, 16})},
       2,
       2,
       {0.0f, 0.35355338f},
       {0, 0, 0, pi_2}},
      {"behind a moved listener",
       {voice_of(half, VoicePosition{0, 0, 8, 16})},
       2,
       2,
       {0.35355338f, 0.0f},
       {0, 0, 16, pi_2}},
      {"stereo is not panned", {voice_of(stereo, VoicePosition{8, 0, 0, 16})}, 2, 2, {0.25f, -0.25f}},
      {"mono on four channels", {voice_of(half, VoicePosition{8, 0, 0, 16})}, 4, 4, {0.0f, 0.35355338f, 0.25f, 0.25f}},
      {"stereo on four channels", {voice_of(stereo)}, 4, 8, {0.5f, -0.5f, 0, 0, 0.5f, -0.5f, 0, 0}, {}, 0},
      {"stereo on one channel", {voice_of(stereo)}, 1, 2, {0.5f, 0.5f}, {}, 0},
      {"range 0 is silent", {far}, 2, 4, {0, 0, 0, 0}},
      {"step 0.5", {voice_of(sound_of({0, 16384}), std::nullopt, 0.5)}, 1, 5, {0, 0.25f, 0.5f, 0.5f, 0}, {}, 0},
      {"sum clamps at 1", {voice_of(loud), voice_of(loud)}, 1, 1, {1.0f}, {}, 2},
      {"sum clamps at -1", {voice_of(quiet), voice_of(quiet)}, 1, 1, {-1.0f}, {}, 2},
      {"a partial last frame stays 0", {voice_of(half)}, 2, 5, {0.5f, 0.5f, 0.5f, 0.5f, 0}},
      {"fewer samples than channels", {voice_of(half)}, 2, 1, {0}},
      {"not-a-number volume", {nan_volume}, 2, 2, {0, 0}},
      {"not-a-number position", {nan_position}, 2, 2, {0, 0}},
      // The first frame plays; then the position is lost and the voice ends silently.
      {"not-a-number step", {nan_step}, 1, 2, {0.5f, 0}, {}, 0},
  };
  for (const MixCase& c : cases) {
    std::vector<Voice> voices = c.voices;
    // Filled with 7 so that a sample fill_output fails to write stands out, also where silence is
    // expected.
    std::vector<float> mix(c.samples, 7.0f);
    audio::fill_output(voices, mix, c.channels, 1, 1, 1, c.listener);
    ASSERT_EQ(mix.size(), c.expected.size()) << c.name;
    for (std::size_t i = 0; i < mix.size(); ++i) EXPECT_FLOAT_EQ(mix[i], c.expected[i]) << c.name << " " << i;
    EXPECT_EQ(voices.size(), c.voices_left) << c.name;
  }
}

TEST(Mixer, VoicesKeepTheirPlaceAcrossBuffers) {
  std::vector<Voice> voices = {voice_of(sound_of({0, 16384}), std::nullopt, 0.5),
                               voice_of(sound_of(std::vector<std::int16_t>(1002, 8192)), VoicePosition{0, 0, 0, 0})};
  std::vector<float> mix(1001 * 2 + 1);
  audio::fill_output(voices, mix, 2, 1, 1, 1, {});
  // The silent voice of range 0 still plays its time; the short one ended after four output frames.
  ASSERT_EQ(voices.size(), 1u);
  EXPECT_EQ(voices[0].play_position, 1001.0);
  EXPECT_EQ(mix[2], 0.25f);
  EXPECT_EQ(mix[mix.size() - 1], 0.0f);
  audio::fill_output(voices, mix, 2, 1, 1, 1, {});
  EXPECT_TRUE(voices.empty());
}

TEST(Mixer, CategoryVolumeFollowsOwnCellThenPlayerThenPosition) {
  auto own = Shared<VolumeCell>::make();
  own->store(0.6f);
  const auto half = sound_of(std::vector<std::int16_t>(4, 16384));
  Voice with_cell = voice_of(half, VoicePosition{0, 0, 0, 16});
  with_cell.own_cell = own;
  // Own cell, player flag and position are all set, so 0.5 * 0.6 = 0.3 shows that the own cell
  // wins over the other two.
  with_cell.player = true;
  Voice player = voice_of(half, VoicePosition{0, 0, 0, 16});
  player.player = true;
  const struct {
    Voice voice;
    float expected;
  } cases[] = {
      {with_cell, 0.3f}, {player, 0.35f}, {voice_of(half, VoicePosition{0, 0, 0, 16}), 0.4f}, {voice_of(half), 0.45f}};
  for (const auto& c : cases) {
    std::vector<Voice> voices = {c.voice};
    std::vector<float> mix(1);
    audio::fill_output(voices, mix, 1, 0.9f, 0.8f, 0.7f, {});
    EXPECT_FLOAT_EQ(mix[0], c.expected);
  }
}

TEST(Mixer, AtMostSixtyFourVoicesPlay) {
  MixerFixture f(1, bounded_channel<Voice>(200));
  const auto long_sound = sound_of(std::vector<std::int16_t>(100, 1));
  for (int i = 0; i < 63; ++i) ASSERT_TRUE(f.send.try_send(voice_of(long_sound)));
  // Two frames long: it is at frame 1 after the first render and ends in the second, which frees a
  // place for the third.
  ASSERT_TRUE(f.send.try_send(voice_of(sound_of({1, 1}))));
  std::vector<float> out(1);
  f.mixer.render(std::span<float>(out));
  ASSERT_EQ(f.mixer.voices.size(), 64u);
  const auto late = sound_of(std::vector<std::int16_t>(100, 2));
  ASSERT_TRUE(f.send.try_send(voice_of(late)));
  f.mixer.render(std::span<float>(out));  // the short voice finishes here; the late one was already dropped
  EXPECT_EQ(f.mixer.voices.size(), 63u);
  ASSERT_TRUE(f.send.try_send(voice_of(late)));
  f.mixer.render(std::span<float>(out));
  ASSERT_EQ(f.mixer.voices.size(), 64u);
  EXPECT_TRUE(Shared<DecodedSound>::same(f.mixer.voices.back().sound, late));
}

TEST(Mixer, ListenerWrittenDuringABufferKeepsThePreviousOne) {
  MixerFixture f(1);
  const auto full = sound_of(std::vector<std::int16_t>(10, 16384));
  std::vector<float> out(1);
  const auto mix_once = [&] {
    ASSERT_TRUE(f.send.try_send(voice_of(full, VoicePosition{8, 0, 0, 16})));
    f.mixer.voices.clear();
    f.mixer.render(std::span<float>(out));
  };
  mix_once();
  EXPECT_EQ(out[0], 0.25f);  // from the origin: half the range
  // A writer between its two counter steps.
  f.listener->counter.store(1);
  // An odd counter marks a write in progress, so this x must not be used yet. It would put the
  // listener on the voice and raise the output from 0.25 to 0.5.
  f.listener->x.store(8);
  mix_once();
  EXPECT_EQ(out[0], 0.25f);
  f.listener->counter.store(2);
  mix_once();
  EXPECT_EQ(out[0], 0.5f);
  EXPECT_EQ(f.mixer.cached_listener, (ListenerPosition{8, 0, 0, 0}));
}

}  // namespace
}  // namespace loam
