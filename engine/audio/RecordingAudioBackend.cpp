/*
 * Keeps the state of music and effects in memory and lets time pass only in update(), which mixes
 * the step if mixing is on, then takes it off the remaining times and drops what has run out.
 * Lengths come from soundFileDuration(), which picks the WAV or MPEG parser by the first bytes and
 * reads through FileReader; durationOf() remembers them by path. Mixing stays off until startMix()
 * creates the limiter. The mix keeps its own sample positions in mixAt_ and musicAt_, apart from
 * the seconds in the effect and music states, so code that restarts a sound must reset both.
 */
#include "engine/audio/RecordingAudioBackend.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

namespace eng {
namespace {

// Frame-sum rounding (thirty steps of 1/60 s may fall a hair short of 0.5 s) must not cost a frame.
constexpr double kEndTolerance = 1e-9;
constexpr double kUnknownDuration = 1.0;

// Reads a file by absolute offsets. If opening or seeking fails, size_ stays 0, and read() then
// returns nothing before it touches the handle.
class FileReader {
 public:
  explicit FileReader(const std::string& path) : in_(std::fopen(path.c_str(), "rb"), std::fclose) {
    if (!in_ || fseeko(in_.get(), 0, SEEK_END) != 0) return;
    const off_t end = ftello(in_.get());
    if (end > 0) size_ = static_cast<uint64_t>(end);
  }

  bool ok() const { return in_ != nullptr; }
  uint64_t size() const { return size_; }

  // Up to `count` bytes from `offset`, fewer at the end of the file.
  std::vector<uint8_t> read(uint64_t offset, uint64_t count) {
    std::vector<uint8_t> bytes;
    // This test comes first so that the subtraction below cannot wrap. Cutting count to what the
    // file holds also keeps a huge size from a damaged header from becoming a huge allocation.
    if (offset >= size_) return bytes;
    if (count > size_ - offset) count = size_ - offset;
    bytes.resize(static_cast<std::size_t>(count));
    size_t got = 0;
    if (fseeko(in_.get(), static_cast<off_t>(offset), SEEK_SET) == 0)
      got = std::fread(bytes.data(), 1, bytes.size(), in_.get());
    // A failed seek or a short read leaves fewer bytes than asked for, so callers check the
    // returned size before indexing.
    bytes.resize(got);
    return bytes;
  }

 private:
  // stdio, not iostreams: the web program carries no stream or locale code.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> in_;
  uint64_t size_ = 0;
};

uint32_t le32(const uint8_t* p) {
  // Each byte is widened before the shift, since shifting a promoted int by 24 could reach its
  // sign bit. The bytes 44 AC 00 00 (hex) give 0xAC44, or 44100.
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
uint16_t le16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | p[1] << 8);
}
uint32_t be32(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]};
}
// Reads four bytes unconditionally; the caller must have checked that they are there.
bool tagIs(const uint8_t* p, const char* tag) {
  return std::memcmp(p, tag, 4) == 0;
}

// --- WAV: RIFF chunks; the duration is the data size over the byte rate. ---

std::optional<double> wavDuration(FileReader& file) {
  constexpr uint16_t kPcm = 1, kFloat = 3, kExtensible = 0xFFFE;
  uint16_t format = 0;
  uint32_t sampleRate = 0, byteRate = 0, factSamples = 0;
  uint16_t channels = 0, bitsPerSample = 0;
  bool haveFmt = false, haveFact = false;
  std::optional<uint64_t> dataSize;

  // The first chunk follows the 12 bytes of "RIFF", the overall size and "WAVE".
  uint64_t pos = 12;
  // The 8 header bytes must fit in the file, so body never exceeds file.size() and the subtraction
  // for the data size cannot wrap. The walk ends once both the format and the data are known, in
  // either order, so a "fact" chunk counts only if it comes before that.
  while (pos + 8 <= file.size() && !(haveFmt && dataSize)) {
    const std::vector<uint8_t> head = file.read(pos, 8);
    if (head.size() < 8) break;
    const uint64_t size = le32(&head[4]);
    const uint64_t body = pos + 8;
    if (tagIs(head.data(), "fmt ") && size >= 16) {
      const std::vector<uint8_t> fmt = file.read(body, 16);
      if (fmt.size() < 16) return std::nullopt;
      format = le16(&fmt[0]);
      channels = le16(&fmt[2]);
      sampleRate = le32(&fmt[4]);
      byteRate = le32(&fmt[8]);
      bitsPerSample = le16(&fmt[14]);
      haveFmt = true;
    } else if (tagIs(head.data(), "fact") && size >= 4) {
      const std::vector<uint8_t> fact = file.read(body, 4);
      if (fact.size() == 4) {
        factSamples = le32(fact.data());
        haveFact = true;
      }
    } else if (tagIs(head.data(), "data")) {
      // Streaming writers leave the size at its maximum; a cut-off file holds less than it says.
      dataSize = std::min(size, file.size() - body);
    }
    // A chunk of 5 bytes at offset 100 is followed by the next one at 106. pos grows by at least
    // the 8 header bytes, so even zero-sized chunks cannot stall the loop.
    pos = body + size + (size & 1);  // chunks are padded to an even length
  }
  if (!haveFmt || !dataSize) return std::nullopt;

  const bool plain = format == kPcm || format == kFloat || format == kExtensible;
  // In other formats the bytes do not map directly to samples, so the sample count from "fact" is
  // preferred; without it the byte rate has to do.
  if (!plain && haveFact && sampleRate > 0) return double(factSamples) / sampleRate;
  // A missing byte rate is rebuilt from the sample layout: 44100 Hz, 2 channels and 16 bits give
  // 44100 * 2 * 2 = 176400. If it is still 0, the division below must not happen.
  if (byteRate == 0) byteRate = sampleRate * channels * (bitsPerSample / 8u);
  if (byteRate == 0) return std::nullopt;
  return double(*dataSize) / byteRate;
}

// --- MP3: MPEG audio frames, optionally behind an ID3v2 tag and before an ID3v1 tag. ---

struct MpegFrame {
  int version = 0;  // 1 for MPEG-1, 2 for MPEG-2, 25 for MPEG-2.5
  int layer = 0;    // 1 to 3
  int bitrate = 0;  // bits per second
  int sampleRate = 0;
  bool mono = false;
  uint32_t bytes = 0;  // the whole frame, header included
  int samples = 0;     // per channel
};

// Decodes the four header bytes at h, all of which must be readable. The rejections below keep the
// table indexes in range and the sample rate non-zero for the divisions that size the frame.
std::optional<MpegFrame> parseFrameHeader(const uint8_t* h) {
  if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0) return std::nullopt;
  const int versionBits = (h[1] >> 3) & 3;
  const int layerBits = (h[1] >> 1) & 3;
  const int bitrateIndex = h[2] >> 4;
  const int rateIndex = (h[2] >> 2) & 3;
  // Reserved values, and the "free" bit rate, whose frames cannot be sized from the header.
  if (versionBits == 1 || layerBits == 0 || bitrateIndex == 0 || bitrateIndex == 15 ||
      rateIndex == 3) {
    return std::nullopt;
  }
  static constexpr std::array<std::array<int, 15>, 5> kKbps{{
      {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},  // MPEG-1 layer I
      {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},     // MPEG-1 layer II
      {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},      // MPEG-1 layer III
      {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},     // MPEG-2/2.5 I
      {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},          // MPEG-2/2.5 II, III
  }};
  static constexpr std::array<int, 3> kMpeg1Rates{44100, 48000, 32000};

  MpegFrame f;
  f.version = versionBits == 3 ? 1 : versionBits == 2 ? 2 : 25;
  // The layer bits count downwards: 3 is layer I, 2 is layer II and 1 is layer III.
  f.layer = 4 - layerBits;
  const std::size_t table = f.version == 1 ? std::size_t(f.layer - 1) : f.layer == 1 ? 3 : 4;
  f.bitrate = kKbps[table][std::size_t(bitrateIndex)] * 1000;
  f.sampleRate = kMpeg1Rates[std::size_t(rateIndex)] / (f.version == 1   ? 1
                                                        : f.version == 2 ? 2
                                                                         : 4);
  f.mono = (h[3] >> 6) == 3;
  const uint32_t padding = (h[2] >> 1) & 1;
  if (f.layer == 1) {
    f.samples = 384;
    f.bytes = (12u * uint32_t(f.bitrate) / uint32_t(f.sampleRate) + padding) * 4u;
  } else {
    f.samples = f.layer == 3 && f.version != 1 ? 576 : 1152;
    // The samples over 8, times the bit rate, over the sample rate: MPEG-1 layer III at 128000
    // bit/s and 44100 Hz gives 144 * 128000 / 44100 = 417 after truncation, or 418 with padding.
    f.bytes = uint32_t(f.samples / 8) * uint32_t(f.bitrate) / uint32_t(f.sampleRate) + padding;
  }
  return f;
}

// The bit rate is left out on purpose, as it may change from frame to frame within one
// variable-rate stream.
bool sameStream(const MpegFrame& a, const MpegFrame& b) {
  return a.version == b.version && a.layer == b.layer && a.sampleRate == b.sampleRate;
}

// The frame count of a Xing/Info (LAME) or VBRI (Fraunhofer) header in the first frame, which
// encoders write because a variable bit rate makes the first frame's rate meaningless.
std::optional<uint32_t> vbrFrameCount(const MpegFrame& f, const uint8_t* frame, std::size_t avail) {
  // The Xing tag sits behind the 4-byte header and the side information, whose length depends on
  // version and channels: offset 36 for MPEG-1 stereo, 21 for mono.
  const std::size_t sideInfo = f.version == 1 ? (f.mono ? 17 : 32) : (f.mono ? 9 : 17);
  const std::size_t xing = 4 + sideInfo;
  if (xing + 12 <= avail && (tagIs(frame + xing, "Xing") || tagIs(frame + xing, "Info"))) {
    const uint32_t flags = be32(frame + xing + 4);
    // Bit 0 of the flags says that the frame count is present. Without it the caller falls back to
    // the bit rate.
    if (flags & 1) return be32(frame + xing + 8);
    return std::nullopt;
  }
  // The VBRI tag has a fixed place, whatever the version or channels; its frame count starts 14
  // bytes in, so 18 bytes must be available.
  const std::size_t vbri = 4 + 32;
  if (vbri + 18 <= avail && tagIs(frame + vbri, "VBRI")) return be32(frame + vbri + 14);
  return std::nullopt;
}

std::optional<double> mp3Duration(FileReader& file) {
  uint64_t start = 0;
  const std::vector<uint8_t> id3 = file.read(0, 10);
  if (id3.size() == 10 && std::memcmp(id3.data(), "ID3", 3) == 0) {
    if ((id3[6] | id3[7] | id3[8] | id3[9]) & 0x80) return std::nullopt;  // not a syncsafe size
    // Each size byte carries 7 bits: 00 00 02 01 means 2 * 128 + 1 = 257, and the audio starts at
    // 267 because the size excludes the 10-byte tag header.
    start = 10 + (uint64_t{id3[6]} << 21 | uint64_t{id3[7]} << 14 | uint64_t{id3[8]} << 7 | id3[9]);
    if (id3[5] & 0x10) start += 10;  // footer
  }
  uint64_t end = file.size();
  // Asking for 128 bytes beyond start keeps the trailing tag from overlapping the ID3v2 tag, and
  // end - 128 from wrapping.
  if (end >= start + 128) {
    const std::vector<uint8_t> tail = file.read(end - 128, 3);
    if (tail.size() == 3 && std::memcmp(tail.data(), "TAG", 3) == 0) end -= 128;
  }
  if (end <= start) return std::nullopt;

  // Encoders may put padding or junk before the first frame; a stray sync pattern there is told
  // apart from a real frame by the frame that must follow it.
  constexpr uint64_t kScan = 64 * 1024;
  const std::vector<uint8_t> window = file.read(start, std::min(kScan, end - start));
  for (std::size_t i = 0; i + 4 <= window.size(); ++i) {
    const std::optional<MpegFrame> f = parseFrameHeader(&window[i]);
    if (!f) continue;
    const uint64_t next = i + uint64_t{f->bytes};
    // A header right at the start is accepted as it is, and so is a frame that ends exactly where
    // the audio does, having no successor. Any other candidate needs a matching header after it
    // inside the window.
    bool confirmed = i == 0 || start + next == end;
    if (!confirmed && next + 4 <= window.size()) {
      const std::optional<MpegFrame> g = parseFrameHeader(&window[std::size_t(next)]);
      confirmed = g && sameStream(*f, *g);
    }
    if (!confirmed) continue;
    if (const std::optional<uint32_t> frames = vbrFrameCount(*f, &window[i], window.size() - i)) {
      // 1000 frames of 1152 samples at 44100 Hz last about 26.12 s.
      return double(*frames) * f->samples / f->sampleRate;
    }
    // Takes the bit rate as constant from this frame to the end: 160000 bytes at 128000 bit/s last
    // 10 s.
    return double(end - start - i) * 8.0 / f->bitrate;
  }
  return std::nullopt;
}

}  // namespace

std::optional<double> soundFileDuration(const std::string& path) {
  if (path.empty()) return std::nullopt;
  FileReader file(path);
  if (!file.ok() || file.size() == 0) return std::nullopt;
  const std::vector<uint8_t> magic = file.read(0, 12);
  if (magic.size() == 12 && tagIs(&magic[0], "RIFF") && tagIs(&magic[8], "WAVE")) {
    return wavDuration(file);
  }
  // Other containers may hold byte pairs that look like MPEG frame syncs.
  if (magic.size() >= 4 &&
      (tagIs(&magic[0], "RIFF") || tagIs(&magic[0], "OggS") || tagIs(&magic[0], "fLaC"))) {
    return std::nullopt;
  }
  return mp3Duration(file);
}

// The fallback is cached too, so a file that could not be read is not tried again and keeps its
// one second for the life of this backend.
double RecordingAudioBackend::durationOf(const std::string& path) {
  if (auto it = durations_.find(path); it != durations_.end()) return it->second;
  const double d = soundFileDuration(path).value_or(kUnknownDuration);
  durations_.emplace(path, d);
  return d;
}

void RecordingAudioBackend::playMusic(const std::string& path, bool loop) {
  musicAt_ = 0;
  // The volume belongs to the player, not to the track, so it outlives the reset. An empty path
  // thus amounts to stopping the music.
  const float volume = music_.volume;
  music_ = MusicState{};
  music_.volume = volume;
  if (path.empty()) return;
  music_.file = path;
  music_.loop = loop;
  music_.playing = true;
  music_.duration = durationOf(path);
  music_.remaining = music_.duration;
}

void RecordingAudioBackend::stopMusic() {
  const float volume = music_.volume;
  music_ = MusicState{};
  music_.volume = volume;
}

void RecordingAudioBackend::pauseMusic() {
  // Only playing music can become paused, so resumeMusic() cannot start music that was never
  // loaded or has been stopped.
  if (!music_.playing) return;
  music_.playing = false;
  music_.paused = true;
}

void RecordingAudioBackend::resumeMusic() {
  if (!music_.paused) return;
  music_.paused = false;
  music_.playing = true;
}

void RecordingAudioBackend::playEffect(unsigned id, const std::string& path, bool loop, float pitch,
                                       float pan, float gain) {
  if (path.empty()) return;
  EffectState e;
  e.id = id;
  e.file = path;
  e.loop = loop;
  e.pitch = pitch;
  e.pan = pan;
  e.gain = gain;
  e.playing = true;
  e.duration = durationOf(path);
  e.remaining = e.duration;
  effects_[id] = std::move(e);
  // A reused id replaces the old instance, whose sample position may still be stored; without this
  // reset the new sound would start in its middle.
  mixAt_[id] = 0;
}

void RecordingAudioBackend::pauseEffect(unsigned id) {
  auto it = effects_.find(id);
  if (it == effects_.end()) return;
  EffectState& e = it->second;
  e.playing = false;
  e.paused = true;
  e.pausedByAll = false;  // paused on its own now: resuming all must not wake it
}

void RecordingAudioBackend::resumeEffect(unsigned id) {
  auto it = effects_.find(id);
  if (it == effects_.end()) return;
  EffectState& e = it->second;
  e.playing = true;
  e.paused = false;
  e.pausedByAll = false;
}

void RecordingAudioBackend::stopEffect(unsigned id) {
  // Only the state goes; the position in mixAt_ is cleared by the next mix(). An unknown id does
  // nothing.
  effects_.erase(id);
}

void RecordingAudioBackend::pauseAllEffects() {
  for (auto& [id, e] : effects_) {
    // Effects paused by id are skipped and so stay unmarked, which keeps resumeAllEffects() from
    // waking them.
    if (!e.playing) continue;
    e.playing = false;
    e.paused = true;
    e.pausedByAll = true;
  }
}

void RecordingAudioBackend::resumeAllEffects() {
  for (auto& [id, e] : effects_) {
    if (!e.pausedByAll) continue;
    e.playing = true;
    e.paused = false;
    e.pausedByAll = false;
  }
}

void RecordingAudioBackend::stopAllEffects() {
  effects_.clear();
}

// Calling this again restarts the limiter, the statistics and the mix clock, but samples already
// decoded stay cached. The loader must be callable, as samplesOf() does not check it.
void RecordingAudioBackend::startMix(SampleLoader loader) {
  loader_ = std::move(loader);
  limiter_ = std::make_unique<OutputLimiter>(1, kMixRate);
  mixStats_ = {};
  mixedSeconds_ = 0.0;
}

const std::vector<float>& RecordingAudioBackend::samplesOf(const std::string& path) {
  auto it = samples_.find(path);
  if (it == samples_.end())
    it = samples_.emplace(path, loader_(path).value_or(std::vector<float>{})).first;
  return it->second;
}

// The frames of this step: those between the whole-frame counts before and after it, so steps
// of any length add up to the same mix.
void RecordingAudioBackend::mix(double dt) {
  // Rounding the running total, not each step, keeps fractions from getting lost. Steps of 0.00001
  // s are 0.441 frame each: the totals 0.441, 0.882 and 1.323 round to 0, 1 and 1, so the steps
  // yield 0, 1 and 0 frames.
  const auto before = static_cast<std::size_t>(std::llround(mixedSeconds_ * kMixRate));
  mixedSeconds_ += dt;
  const auto after = static_cast<std::size_t>(std::llround(mixedSeconds_ * kMixRate));
  const std::size_t frames = after - before;
  mixBuffer_.assign(frames, 0.0f);
  auto add = [&](const std::vector<float>& pcm, std::size_t& at, bool loop, float volume) {
    const float gain = std::min(volume, 1.0f) * kMixHeadroom;
    // The test for empty samples matters for loops: wrapping to 0 would otherwise read from an
    // empty vector.
    for (std::size_t i = 0; i < frames && !pcm.empty(); ++i) {
      if (at >= pcm.size()) {
        if (!loop) break;
        at = 0;
      }
      mixBuffer_[i] += pcm[at++] * gain;
    }
  };
  // Effects are erased from effects_ in several places, none of which touches mixAt_; the leftover
  // positions are dropped here.
  for (auto it = mixAt_.begin(); it != mixAt_.end();) {
    if (!effects_.count(it->first))
      it = mixAt_.erase(it);
    else
      ++it;
  }
  for (const auto& [id, e] : effects_) {
    std::size_t& at = mixAt_[id];
    // A paused effect is not added, so its position stands still and it resumes where it stopped.
    if (e.playing) add(samplesOf(e.file), at, e.loop, effectsVolume_ * e.gain);
  }
  if (music_.file.empty()) musicAt_ = 0;
  if (music_.playing) add(samplesOf(music_.file), musicAt_, music_.loop, music_.volume);
  // Measured before the limiter overwrites the buffer. Two samples of 0.9 at full volume add up to
  // 0.45 + 0.45 = 0.9 here, and dividing by the headroom of 0.5 gives 1.8.
  for (float v : mixBuffer_)
    mixStats_.sumPeak = std::max(mixStats_.sumPeak, std::fabs(v) / kMixHeadroom);
  limiter_->process(mixBuffer_.data(), frames);
  for (float v : mixBuffer_) {
    mixStats_.peak = std::max(mixStats_.peak, std::fabs(v));
    // The limiter clamps to kCeiling, which is below 1, so this count stays 0 as long as that
    // holds.
    if (std::fabs(v) >= 1.0f) ++mixStats_.fullScale;
  }
  mixStats_.frames += frames;
}

void RecordingAudioBackend::update(double dt) {
  // Written as a negation so that NaN, which fails every comparison, is rejected as well; infinity
  // needs the second test.
  if (!(dt > 0.0) || !std::isfinite(dt)) return;
  // Mixing comes before the removals below, so a sound is still heard in the step in which it
  // ends.
  if (limiter_) mix(dt);
  for (auto it = effects_.begin(); it != effects_.end();) {
    EffectState& e = it->second;
    if (e.playing && !e.loop) {
      e.remaining -= dt;
      if (e.remaining <= kEndTolerance) {
        // erase() returns the next element, so the increment at the end of the loop must be
        // skipped.
        it = effects_.erase(it);
        continue;
      }
    }
    ++it;
  }
  if (music_.playing && !music_.loop) {
    music_.remaining -= dt;
    // stopMusic() forgets the track but keeps the volume, just as an explicit stop does.
    if (music_.remaining <= kEndTolerance) stopMusic();
  }
}

const EffectState* RecordingAudioBackend::effect(unsigned id) const {
  auto it = effects_.find(id);
  return it == effects_.end() ? nullptr : &it->second;
}

std::vector<EffectState> RecordingAudioBackend::effects() const {
  std::vector<EffectState> all;
  all.reserve(effects_.size());
  for (const auto& [id, e] : effects_) all.push_back(e);
  return all;
}

// Every stored effect is either playing or paused, so this and pausedEffectCount() add up to
// effectCount().
std::size_t RecordingAudioBackend::playingEffectCount() const {
  std::size_t n = 0;
  for (const auto& [id, e] : effects_) n += e.playing ? 1 : 0;
  return n;
}

std::size_t RecordingAudioBackend::pausedEffectCount() const {
  std::size_t n = 0;
  for (const auto& [id, e] : effects_) n += e.paused ? 1 : 0;
  return n;
}

}  // namespace eng
