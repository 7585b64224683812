/*
 * Loads, decodes and caches sounds, and builds the voice for a play request. play_sound resolves
 * the event and picks a file, takes its samples from the cache or decodes them, and then derives
 * volume, range and step from the request and the picked factors. Decoding runs vorbisfile over
 * bytes in memory through a small set of callbacks. The cache belongs to SoundResources and
 * outlives single plays, while the memos and kept bytes last for one play.
 */
#include "audio/sound_loading.h"

#include <fmt/format.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <variant>

namespace loam {

bool ResourceContext::same_sources(const ResourceContext& other) const {
  // Comparing the counts first also keeps the loop within the other list.
  if (game_folder != other.game_folder || packs.size() != other.packs.size()) return false;
  for (std::size_t i = 0; i < packs.size(); ++i) {
    if (packs[i].path != other.packs[i].path) return false;
  }
  return true;
}

std::optional<Shared<DecodedSound>> DecodedSoundCache::use(const ResourceId& file) {
  auto found = entries_.find(file);
  if (found == entries_.end()) return std::nullopt;
  // The old stamp has to go before the new one is added, so that each entry keeps exactly one
  // place in the play order. Stamps come from a counter that only rises, so no two entries share
  // one.
  by_last_played_.erase(found->second.last_played);
  found->second.last_played = ++clock_;
  by_last_played_.emplace(clock_, file);
  return found->second.sound;
}

void DecodedSoundCache::drop(std::map<ResourceId, Entry>::iterator entry) {
  // The size and the stamp are read through the entry, so it is erased last.
  sample_bytes_ -= entry->second.sound->samples.size() * sizeof(std::int16_t);
  by_last_played_.erase(entry->second.last_played);
  entries_.erase(entry);
}

void DecodedSoundCache::insert(const ResourceId& file, Shared<DecodedSound> sound) {
  // Dropping an older copy first keeps its bytes from being counted twice and its stamp from
  // staying behind.
  if (auto existing = entries_.find(file); existing != entries_.end()) drop(existing);
  const std::uint64_t bytes = sound->samples.size() * sizeof(std::int16_t);
  // The smallest stamp is the least recently played. With a budget of 100 and sounds of 60 (older)
  // and 30 held, inserting 40 drops the 60 and ends at 70. A sound larger than the whole budget
  // empties the cache and is then stored anyway.
  while (!entries_.empty() && sample_bytes_ + bytes > budget_) {
    drop(entries_.find(by_last_played_.begin()->second));
  }
  sample_bytes_ += bytes;
  entries_.emplace(file, Entry{std::move(sound), ++clock_});
  // Reuses the stamp that the line above drew from the counter; both maps must hold the same value
  // for use and drop to work.
  by_last_played_.emplace(clock_, file);
}

Result<SoundResources> SoundResources::load(const ResourceContext& context) {
  const GameFolder folder{context.game_folder};
  auto index = LOAM_TRY(AssetIndex::load(folder));
  auto resources = LOAM_TRY(GameResources::open(folder));
  // Packs are opened in the listed order, before the sound events are loaded through the same
  // resources.
  for (const SelectedPack& pack : context.packs) LOAM_TRY(resources.open_pack(pack.path));
  auto events = LOAM_TRY(sounds::load_sound_events(index, folder, resources));
  return SoundResources(context, std::move(index), std::move(resources), std::move(events));
}

Result<Bytes> SoundResources::read_sound_file(const ResourceId& file) const {
  return sounds::read_sound_file(index_, GameFolder{context_.game_folder}, resources_, file);
}

namespace audio {

namespace {

// The decoder reads the file from memory.
struct MemorySource {
  std::span<const std::uint8_t> bytes;
  std::size_t at = 0;
};

std::size_t read_memory(void* out, std::size_t size, std::size_t count, void* source) {
  auto* memory = static_cast<MemorySource*>(source);
  // Follows the contract of fread: only whole items are copied and their number is returned. With
  // 10 bytes left, a size of 4 and a count of 5, it copies 2 items, or 8 bytes. A size of 0 would
  // otherwise divide by zero.
  if (size == 0) return 0;
  const std::size_t items = std::min(count, (memory->bytes.size() - memory->at) / size);
  if (items == 0) return 0;
  std::memcpy(out, memory->bytes.data() + memory->at, items * size);
  memory->at += items * size;
  return items;
}

int seek_memory(void* source, ogg_int64_t offset, int whence) {
  auto* memory = static_cast<MemorySource*>(source);
  const auto size = static_cast<ogg_int64_t>(memory->bytes.size());
  ogg_int64_t base = 0;
  // Any other value of whence counts from the start.
  if (whence == SEEK_CUR) base = static_cast<ogg_int64_t>(memory->at);
  if (whence == SEEK_END) base = size;
  // Testing against the room on either side avoids a sum that might overflow. At byte 40 of 100, a
  // relative offset may run from -40 to 60; the end itself is allowed. A refused seek leaves the
  // position alone, and the position never passes the size, which read_memory relies on when
  // subtracting.
  if (offset < -base || offset > size - base) return -1;
  memory->at = static_cast<std::size_t>(base + offset);
  return 0;
}

// Together with seek_memory this makes the stream seekable for vorbisfile, which ov_pcm_total
// needs to report a length.
long tell_memory(void* source) { return static_cast<long>(static_cast<MemorySource*>(source)->at); }

std::string decoder_error(long code) {
  switch (code) {
    case OV_EREAD: return "cannot read the Ogg stream";
    case OV_EFAULT: return "Vorbis decoder fault";
    case OV_EIMPL: return "Vorbis feature not implemented";
    case OV_EINVAL: return "invalid Vorbis stream";
    case OV_ENOTVORBIS: return "not a Vorbis stream";
    case OV_EBADHEADER: return "invalid Vorbis header";
    case OV_EVERSION: return "unsupported Vorbis version";
    case OV_ENOTAUDIO: return "Vorbis packet is not audio";
    case OV_EBADPACKET: return "invalid Vorbis packet";
    case OV_EBADLINK: return "broken Ogg link";
    case OV_ENOSEEK: return "Ogg stream is not seekable";
    case OV_HOLE: return "Ogg stream has a gap";
    default: return fmt::format("Vorbis decoder error {}", code);
  }
}

struct IdentificationHeader {
  std::uint32_t channels = 0;
  std::uint32_t sample_rate = 0;
};

// The identification header in the first page, read before the decoder, which refuses a rate of 0 with
// a header error of its own; none when the bytes do not start that way (the decoder then says why).
std::optional<IdentificationHeader> read_identification(std::span<const std::uint8_t> bytes) {
  constexpr std::size_t kPageHeader = 27;
  constexpr std::size_t kPacket = 30;
  if (bytes.size() < kPageHeader || std::memcmp(bytes.data(), "OggS", 4) != 0) return std::nullopt;
  // Byte 26 of an Ogg page header is the number of segment table entries, one byte each, and the
  // packet follows that table. With one segment it starts at byte 28, so at least 58 bytes are
  // needed.
  const std::size_t body = kPageHeader + bytes[26];
  if (bytes.size() < body + kPacket) return std::nullopt;
  const std::uint8_t* packet = bytes.data() + body;
  if (packet[0] != 1 || std::memcmp(packet + 1, "vorbis", 6) != 0) return std::nullopt;
  // Assembles a little-endian value whatever the host's byte order: 44 AC 00 00 in hex gives
  // 0xAC44, or 44100. Widening each byte before the shift keeps the top one out of a signed int's
  // sign bit.
  const auto u32 = [&](std::size_t at) {
    return std::uint32_t(packet[at]) | std::uint32_t(packet[at + 1]) << 8 | std::uint32_t(packet[at + 2]) << 16 |
           std::uint32_t(packet[at + 3]) << 24;
  };
  return IdentificationHeader{packet[11], u32(12)};
}

bool supported(std::uint64_t channels, long rate) { return rate > 0 && (channels == 1 || channels == 2); }

// Owns the decoder's state. ov_clear frees memory that the struct points to, so a copy would free
// it twice. The decoder keeps a pointer to the source given to open, which must therefore outlive
// this object.
class VorbisFile {
 public:
  VorbisFile() = default;
  VorbisFile(const VorbisFile&) = delete;
  VorbisFile& operator=(const VorbisFile&) = delete;
  ~VorbisFile() {
    if (open_) ov_clear(&file_);
  }

  Result<void> open(MemorySource& source) {
    // There is no close callback because the bytes belong to the caller.
    const ov_callbacks callbacks{read_memory, seek_memory, nullptr, tell_memory};
    const int status = ov_open_callbacks(&source, &file_, nullptr, 0, callbacks);
    if (status != 0) return fail(decoder_error(status));
    // Set only after success: vorbisfile cleans up by itself when opening fails, so the destructor
    // then has nothing to clear.
    open_ = true;
    return {};
  }
  OggVorbis_File* get() { return &file_; }

 private:
  OggVorbis_File file_{};
  bool open_ = false;
};

// A factor of a sounds.json entry as a 32-bit float: positive, not so small that it becomes 0 and not
// so large that it becomes infinite.
Result<float> factor_value(const SoundNumber& number) {
  const double value = std::visit([](auto v) { return static_cast<double>(v); }, number);
  // Half the smallest denormal, and the midpoint above the largest float: beyond them the float is 0 or
  // infinite.
  constexpr double kSmallest = 7.006492321624085e-46;
  constexpr double kOverflow = 3.4028235677973366e38;
  // Written as negated comparisons so that a NaN is refused as well.
  if (!(value > kSmallest) || !(value < kOverflow)) return fail("invalid sound provider");
  return static_cast<float>(value);
}

Result<float> product_of(const std::vector<SoundNumber>& factors) {
  // An empty list leaves the product at 1, and factors of 0.5 and 0.25 give 0.125.
  float product = 1.0f;
  for (const SoundNumber& factor : factors) product *= LOAM_TRY(factor_value(factor));
  return product;
}

}  // namespace

Result<DecodedSound> decode_sound(std::span<const std::uint8_t> bytes) {
  if (auto header = read_identification(bytes); header && !supported(header->channels, header->sample_rate)) {
    return fail("unsupported OGG format");
  }
  // Declared before the file so that it is destroyed after it.
  MemorySource source{bytes};
  VorbisFile file;
  LOAM_TRY(file.open(source));
  const vorbis_info* info = ov_info(file.get(), -1);
  // A negative channel count is raised to 0 before the cast, which would otherwise turn it into a
  // huge number.
  if (info == nullptr || !supported(static_cast<std::uint64_t>(std::max(info->channels, 0)), info->rate)) {
    return fail("unsupported OGG format");
  }
  DecodedSound sound;
  sound.channels = static_cast<std::uint64_t>(info->channels);
  sound.sample_rate = static_cast<std::uint32_t>(info->rate);
  // The length only sizes the reservation. An error code or a length over the limit, such as more
  // than 2,000,000 stereo frames, is ignored here, and the loop below enforces the limit on what
  // is really decoded.
  if (const ogg_int64_t frames = ov_pcm_total(file.get(), -1);
      frames > 0 && static_cast<std::uint64_t>(frames) <= kMaxSoundSamples / sound.channels) {
    sound.samples.reserve(static_cast<std::size_t>(frames) * sound.channels);
  }
  constexpr int kBigEndian = std::endian::native == std::endian::big ? 1 : 0;
  std::array<std::int16_t, 4096> chunk{};
  int current_link = -1;
  for (;;) {
    int link = 0;
    // Asks for signed 16-bit samples in the host's byte order, so the chunk can be used as
    // integers directly. The result counts bytes, not samples.
    const long read =
        ov_read(file.get(), reinterpret_cast<char*>(chunk.data()), sizeof(chunk), kBigEndian, 2, 1, &link);
    if (read == 0) break;
    // Every negative result ends the decoding, even a gap that vorbisfile could read past.
    if (read < 0) return fail(decoder_error(read));
    // Starting from -1 makes the first link go through the check too.
    if (link != current_link) {
      // A chained stream whose links differ cannot be one interleaved sound.
      const vorbis_info* link_info = ov_info(file.get(), link);
      if (link_info == nullptr || static_cast<std::uint64_t>(link_info->channels) != sound.channels ||
          link_info->rate != static_cast<long>(sound.sample_rate)) {
        return fail("unsupported OGG format");
      }
      current_link = link;
    }
    const std::size_t count = static_cast<std::size_t>(read) / sizeof(std::int16_t);
    // The samples held never exceed the limit, so the subtraction cannot wrap.
    if (count > kMaxSoundSamples - sound.samples.size()) return fail("sound is too long");
    sound.samples.insert(sound.samples.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(count));
  }
  if (sound.samples.empty() || sound.samples.size() % sound.channels != 0) return fail("empty or incomplete sound");
  return sound;
}

Result<std::optional<Voice>> play_sound(SoundResources& resources, std::string_view event, float volume, float pitch,
                                        const std::optional<SoundPosition>& position, Lcg48Random& random,
                                        std::uint32_t output_rate) {
  const ResourceId id = LOAM_TRY(ResourceId::parse(event));
  SoundWeightMemo weights;
  SoundAvailabilityMemo available;
  SoundFileStore store;
  std::vector<ResourceId> path;
  // Has to run before the pick, which reads both memos and treats an event absent from them as
  // weighing nothing.
  LOAM_TRY(resolve_sound_event(resources.events(), id, {resources, store}, weights, available, path));
  auto picked = LOAM_TRY(pick_weighted_sound(resources.events(), id, weights, available, random, 0));
  if (!picked) return std::nullopt;

  Shared<DecodedSound> sound;
  // A file found playable because it was already decoded has no bytes in the store; it is served
  // from the cache here.
  if (auto cached = resources.cache().use(picked->file)) {
    sound = std::move(*cached);
  } else {
    std::optional<Bytes> bytes = store.take(picked->file);
    if (!bytes) {
      // Not kept under the per-play budget: read once more.
      auto again = resources.read_sound_file(picked->file);
      if (!again) return std::unexpected(std::move(again).error().context("sound disappeared"));
      bytes = std::move(*again);
    }
    auto decoded = LOAM_TRY(decode_sound(*bytes));
    sound = Shared<DecodedSound>::make(std::move(decoded));
    // Hands over a copy of the handle, so the voice keeps its samples even if the cache later
    // drops them.
    resources.cache().insert(picked->file, sound);
  }

  const float v = volume * LOAM_TRY(product_of(picked->volume_factors));
  const float p = pitch * LOAM_TRY(product_of(picked->pitch_factors));
  const float clamped_pitch = std::clamp(p, 0.5f, 2.0f);
  Voice voice;
  // Factors multiply before the clamp, so a request of 4 with a factor of 0.5 makes v 2: the voice
  // plays at volume 1 and, with an attenuation distance of 16, reaches 32 blocks.
  voice.volume = std::clamp(v, 0.0f, 1.0f);
  if (position) {
    // A volume above 1 carries the sound farther, never louder.
    const double range = static_cast<double>(std::max(v, 1.0f)) * static_cast<double>(picked->attenuation_distance);
    voice.position = VoicePosition{position->x, position->y, position->z, range};
  }
  // A 22050 Hz sound on a 44100 Hz output at pitch 1.5 advances 0.75 frames per output frame. The
  // output rate must not be 0.
  voice.step =
      static_cast<double>(clamped_pitch) * (static_cast<double>(sound->sample_rate) / static_cast<double>(output_rate));
  // Moved only now because the step above still reads the sample rate through the handle.
  voice.sound = std::move(sound);
  return voice;
}

void retain_voices(std::vector<Voice>& voices) {
  std::erase_if(voices, [](const Voice& voice) {
    // With 100 frames, position 99.5 stays and 100 goes, matching where mix_voice stops. The
    // negated comparison also removes a voice whose position is NaN.
    return !voice.sound || !(voice.play_position < static_cast<double>(voice.sound->frames()));
  });
}

}  // namespace audio

}  // namespace loam
