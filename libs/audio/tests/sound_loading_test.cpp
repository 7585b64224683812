/*
 * Follows a sound from encoded Ogg bytes to a playable Voice. audio::decode_sound is tested on
 * generated sines and damaged streams, and audio::play_sound on a temporary game folder that load
 * writes and opens as SoundResources. The voices refer to decoded sounds shared with a
 * DecodedSoundCache, whose eviction is tested alone, as is the removal of finished voices by
 * audio::retain_voices.
 */
#include "audio/sound_loading.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "testing/ogg_vorbis.h"
#include "testing/result_text.h"
#include "testing/sound_folder.h"
#include "testing/temp_dir.h"

namespace loam {
namespace {

using testing::error_of;
using testing::SoundFolderBuilder;
using testing::SoundsJson;
using testing::SoundSpec;
using testing::TempDir;

// options can make the header contradict the audio, such as 0 channels over a normal mono stream.
Bytes sound_loading_ogg(std::uint64_t frames, std::uint32_t channels, std::uint32_t rate, testing::OggVorbisOptions options = {}) {
  return testing::ogg_vorbis(testing::sine_samples(frames, channels, rate), channels, rate, options);
}

SoundResources load(const TempDir& dir, const SoundFolderBuilder& builder) {
  builder.write(dir.path());
  auto resources = SoundResources::load(ResourceContext{dir.path(), {}});
  // ASSERT cannot be used in a function that returns a value, so a failed load is reported here
  // with its text before value() is called.
  if (!resources) ADD_FAILURE() << resources.error().to_string();
  return std::move(resources).value();
}

constexpr SoundPosition kAt{1, 2, 3};

TEST(SoundLoading, DecodingKeepsEveryFrameUpToTheFinalGranule) {
  // Vorbis blocks are powers of two in length, and these frame counts do not fill them evenly, so
  // the decoder has to cut the end at the final granule position. One frame is the smallest such
  // case.
  const struct {
    std::uint64_t frames;
    std::uint32_t channels;
    std::uint32_t rate;
  } cases[] = {{1, 1, 44'100}, {1000, 1, 48'000}, {4321, 2, 22'050}, {70'001, 2, 44'100}};
  for (const auto& c : cases) {
    auto sound = audio::decode_sound(sound_loading_ogg(c.frames, c.channels, c.rate));
    ASSERT_TRUE(sound) << sound.error().to_string();
    EXPECT_EQ(sound->channels, c.channels);
    EXPECT_EQ(sound->sample_rate, c.rate);
    EXPECT_EQ(sound->frames(), c.frames) << c.frames;
    EXPECT_EQ(sound->samples.size(), c.frames * c.channels);
  }
  // Lossy, but close to the sine it was made from.
  const auto source = testing::sine_samples(4800, 1, 48'000);
  const auto sound = audio::decode_sound(testing::ogg_vorbis(source, 1, 48'000, {.quality = 1.0f})).value();
  for (std::size_t i = 0; i < source.size(); i += 97) EXPECT_NEAR(sound.samples[i], source[i], 600) << i;
}

TEST(SoundLoading, DecodingRefusesUnsupportedEmptyAndBrokenStreams) {
  const Bytes stereo = sound_loading_ogg(2000, 2, 44'100);
  const Bytes garbage(4000, 0x5A);
  const Bytes truncated(stereo.begin(), stereo.begin() + static_cast<std::ptrdiff_t>(stereo.size() / 2));
  EXPECT_EQ(error_of(audio::decode_sound(sound_loading_ogg(100, 3, 44'100))), "unsupported OGG format");
  EXPECT_EQ(error_of(audio::decode_sound(sound_loading_ogg(100, 1, 44'100, {.header_sample_rate = 0}))), "unsupported OGG format");
  EXPECT_EQ(error_of(audio::decode_sound(sound_loading_ogg(100, 1, 44'100, {.header_channels = 0}))), "unsupported OGG format");
  EXPECT_EQ(error_of(audio::decode_sound(sound_loading_ogg(0, 1, 44'100))), "empty or incomplete sound");
  EXPECT_EQ(error_of(audio::decode_sound(garbage)), "not a Vorbis stream");
  EXPECT_EQ(error_of(audio::decode_sound({})), "not a Vorbis stream");
  // A stream cut in the middle ends early: fewer frames, never a crash.
  auto cut = audio::decode_sound(truncated);
  if (cut) {
    EXPECT_LT(cut->frames(), 2000u);
  }
}

TEST(SoundLoading, OneSoundHoldsAtMostFourMillionSamples) {
  testing::OggVorbisOptions low{.quality = 0.0f};
  // The limit counts samples over all channels: 2000000 stereo frames make exactly 4000000 and
  // pass, while one more frame makes 4000002. Mono reaches the limit at 4000000 frames.
  auto longest = audio::decode_sound(sound_loading_ogg(2'000'000, 2, 8000, low));
  ASSERT_TRUE(longest) << longest.error().to_string();
  EXPECT_EQ(longest->samples.size(), 4'000'000u);
  EXPECT_EQ(error_of(audio::decode_sound(sound_loading_ogg(2'000'001, 2, 8000, low))), "sound is too long");
  EXPECT_EQ(error_of(audio::decode_sound(sound_loading_ogg(4'000'001, 1, 8000, low))), "sound is too long");
}

TEST(SoundLoading, VoicesApplyFactorsClampsRangeAndStep) {
  TempDir dir;
  SoundResources resources =
      load(dir, SoundFolderBuilder()
                    .events(SoundsJson()
                                .event("nested", {{.name = "inner", .volume = 0.5, .event = true}})
                                .event("inner", {{.name = "click", .volume = 0.8}})
                                .event("far", {{.name = "click", .attenuation_distance = 16}})
                                .event("slow", {{.name = "slow"}})
                                .event("huge", {{.name = "click", .volume = 1e39}})
                                .event("absent", {{.name = "nowhere"}}))
                    .client_sound("click", sound_loading_ogg(500, 1, 48'000))
                    .client_sound("slow", sound_loading_ogg(500, 2, 22'050)));
  auto random = Lcg48Random::from_state(1);
  // rate is the output rate; the step is the file's rate divided by it, times the clamped pitch.
  const auto play = [&](std::string_view event, float volume, float pitch, std::optional<SoundPosition> at,
                        std::uint32_t rate = 48'000) {
    return audio::play_sound(resources, event, volume, pitch, at, random, rate);
  };

  const Voice nested = play("nested", 0.5f, 1, std::nullopt).value().value();
  // 0.5 from the call, 0.5 from the reference and 0.8 from the file entry multiply to 0.2.
  EXPECT_EQ(nested.volume, 0.2f);
  EXPECT_FALSE(nested.position);
  EXPECT_EQ(nested.step, 1.0);
  EXPECT_EQ(nested.play_position, 0.0);
  EXPECT_FALSE(nested.own_cell);
  EXPECT_FALSE(nested.player);

  const Voice far = play("far", 4, 1, kAt).value().value();
  // Volume 4 is clamped to 1 for loudness, yet it stretches the range: 16 * 4 = 64.
  EXPECT_EQ(far.volume, 1.0f);
  ASSERT_TRUE(far.position);
  EXPECT_EQ(far.position->range, 64.0);
  EXPECT_EQ(far.position->x, 1.0);
  EXPECT_EQ(far.position->z, 3.0);
  EXPECT_EQ(play("far", 0.25f, 1, kAt).value()->position->range, 16.0);  // quieter does not shorten the range

  EXPECT_EQ(play("slow", 1, 3.0f, std::nullopt, 44'100).value()->step, 1.0);
  EXPECT_EQ(play("slow", 1, 0.1f, std::nullopt, 44'100).value()->step, 0.25);
  EXPECT_EQ(play("slow", 1, 1, std::nullopt, 22'050).value()->step, 1.0);

  // 1e39 is above the largest float, about 3.4e38, so the factor cannot be applied and the play
  // fails.
  EXPECT_EQ(error_of(play("huge", 1, 1, std::nullopt)), "invalid sound provider");
  // A missing file or an undefined event is a success without a voice; a malformed id, below, is
  // an error.
  EXPECT_FALSE(play("absent", 1, 1, std::nullopt).value());
  EXPECT_FALSE(play("undefined.event", 1, 1, std::nullopt).value());
  EXPECT_FALSE(play("Not An Id", 1, 1, std::nullopt));
}

TEST(SoundLoading, PlaysShareOneDecodedSound) {
  TempDir dir;
  SoundResources resources =
      load(dir, SoundFolderBuilder()
                    .events(SoundsJson().event("a", {{.name = "click"}}).event("b", {{.name = "click", .pitch = 1e39}}))
                    .index_sound("click", sound_loading_ogg(300, 2, 44'100)));
  auto random = Lcg48Random::from_state(1);
  const Voice first = audio::play_sound(resources, "a", 1, 1, std::nullopt, random, 44'100).value().value();
  EXPECT_EQ(resources.cache().size(), 1u);
  // 300 frames of 2 channels at 2 bytes a sample, 1200 bytes.
  EXPECT_EQ(resources.cache().sample_bytes(), 300u * 2 * 2);
  const Voice second = audio::play_sound(resources, "a", 1, 1, std::nullopt, random, 44'100).value().value();
  EXPECT_TRUE(Shared<DecodedSound>::same(first.sound, second.sound));
  // A factor error after decoding leaves the sound cached.
  EXPECT_EQ(error_of(audio::play_sound(resources, "b", 1, 1, std::nullopt, random, 44'100)), "invalid sound provider");
  EXPECT_EQ(resources.cache().size(), 1u);
}

TEST(SoundLoading, ChosenFileBeyondTheReadBudgetIsReadAgain) {
  TempDir dir;
  SoundFolderBuilder builder;
  std::vector<SoundSpec> entries;
  // The fillers are listed before click, so their bytes go first against the read budget. They are
  // plain x characters and no Vorbis stream, so picking one would fail to decode.
  const std::string filler(kMaxResourceBytes, 'x');
  for (int i = 0; i < 4; ++i) {
    const std::string name = fmt::format("filler{}", i);
    builder.game().asset(fmt::format("voxelmoor/sounds/{}.ogg", name), filler);
    entries.push_back({.name = name});
  }
  // The weight dwarfs the fillers', so with the fixed generator state click is the one chosen on
  // each run.
  entries.push_back({.name = "click", .weight = 1'000'000});
  builder.events(SoundsJson().event("e", entries)).client_sound("click", sound_loading_ogg(640, 1, 48'000));
  SoundResources resources = load(dir, builder);
  auto random = Lcg48Random::from_state(0x5DEECE66D);
  auto voice = audio::play_sound(resources, "e", 1, 1, std::nullopt, random, 48'000);
  ASSERT_TRUE(voice && *voice) << error_of(voice);
  EXPECT_EQ((*voice)->sound->frames(), 640u);
}

TEST(SoundLoading, CacheDropsTheLeastRecentlyPlayedPastItsBound) {
  const auto sound = [](std::size_t samples) {
    return Shared<DecodedSound>::make(DecodedSound{std::vector<std::int16_t>(samples), 1, 48'000});
  };
  const ResourceId a{"voxelmoor", "a"}, b{"voxelmoor", "b"}, c{"voxelmoor", "c"}, big{"voxelmoor", "big"};
  DecodedSoundCache cache(100);
  cache.insert(a, sound(20));
  cache.insert(b, sound(20));
  // Marks a as just played, so b becomes the oldest, and keeps a handle for the check after a is
  // evicted.
  auto held = cache.use(a);
  cache.insert(c, sound(20));  // 120 bytes: b was played least recently
  EXPECT_TRUE(cache.contains(a));
  EXPECT_FALSE(cache.contains(b));
  EXPECT_TRUE(cache.contains(c));
  // 20 samples are 40 bytes, so dropping b alone brings the total from 120 back to 80, under the
  // bound of 100.
  EXPECT_EQ(cache.sample_bytes(), 80u);
  // A sound alone above the bound still goes in, so it is decoded once per play at worst.
  cache.insert(big, sound(60));
  // big is 120 bytes, so even an empty cache would be over 100; a and c go and big alone stays.
  EXPECT_EQ(cache.size(), 1u);
  EXPECT_TRUE(cache.contains(big));
  EXPECT_EQ((*held)->samples.size(), 20u);  // a voice keeps its own handle
  EXPECT_EQ(DecodedSoundCache::kMaxSampleBytes, 256u * 1024 * 1024);
}

TEST(SoundLoading, VoicesEndWhenTheirPositionReachesTheLastFrame) {
  // 8 samples on 2 channels are 4 frames, so positions 4.0 and 9.0 are finished while 3.999 still
  // plays. The voice at 2.0 stands behind them and shows that the survivors keep their order.
  auto sound = Shared<DecodedSound>::make(DecodedSound{std::vector<std::int16_t>(8), 2, 48'000});
  std::vector<Voice> voices;
  for (double position : {0.0, 3.999, 4.0, 9.0, 2.0})
    voices.push_back(Voice{.sound = sound, .play_position = position});
  audio::retain_voices(voices);
  ASSERT_EQ(voices.size(), 3u);
  EXPECT_EQ(voices[0].play_position, 0.0);
  EXPECT_EQ(voices[1].play_position, 3.999);
  EXPECT_EQ(voices[2].play_position, 2.0);
}

}  // namespace
}  // namespace loam
