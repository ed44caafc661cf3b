#include "engine/audio/OutputLimiter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/audio/RecordingAudioBackend.h"

namespace eng {
namespace {

std::vector<float> sine(float amplitude, std::size_t frames, double hz = 440.0) {
  std::vector<float> s(frames);
  for (std::size_t i = 0; i < frames; ++i)
    s[i] = amplitude * static_cast<float>(std::sin(2 * M_PI * hz * double(i) / 44100.0));
  return s;
}

float peakOf(const std::vector<float>& s) {
  float p = 0;
  for (float v : s) p = std::max(p, std::fabs(v));
  return p;
}

TEST(OutputLimiter, PassesWhatFitsLateAndHoldsDownWhatWouldNot) {
  // Below the ceiling: the same samples, kLookaheadFrames late, in blocks of any size.
  {
    OutputLimiter limiter(1, 44100, 1.0f);
    std::vector<float> in = sine(0.8f, 4000), out = in;
    limiter.process(out.data(), 1000);
    limiter.process(out.data() + 1000, 3000);
    for (std::size_t i = OutputLimiter::kLookaheadFrames; i < in.size(); ++i)
      ASSERT_EQ(out[i], in[i - OutputLimiter::kLookaheadFrames]) << i;
    EXPECT_EQ(limiter.gain(), 1.0f);
  }
  // Loud sums: a sine at four times full scale after the makeup, a single full-scale click in
  // silence, stereo with one side loud. None passes the ceiling; a long loud tone comes out
  // near it, not crushed far below.
  struct Case {
    const char* name;
    int channels;
    std::vector<float> in;
    float atLeast;  // the output's peak is at least this
  };
  std::vector<float> click(2000, 0.0f);
  click[700] = 0.5f;  // 1.0 after the makeup
  std::vector<float> stereo(8000, 0.0f);
  const std::vector<float> left = sine(0.9f, 4000);
  for (std::size_t i = 0; i < 4000; ++i) stereo[2 * i] = left[i];
  for (const Case& c : {Case{"sine", 1, sine(2.0f, 8000), 0.85f}, Case{"click", 1, click, 0.5f},
                        Case{"stereo", 2, stereo, 0.85f}}) {
    SCOPED_TRACE(c.name);
    OutputLimiter limiter(c.channels, 44100);
    std::vector<float> out = c.in;
    limiter.process(out.data(), out.size() / std::size_t(c.channels));
    EXPECT_LE(peakOf(out), OutputLimiter::kCeiling);
    EXPECT_GE(peakOf(out), c.atLeast);
  }
  // A gain held down comes back once the loud part is over (80 ms release).
  OutputLimiter limiter(1, 44100);
  std::vector<float> loud = sine(1.0f, 4410), quiet = sine(0.1f, 44100);
  limiter.process(loud.data(), loud.size());
  EXPECT_LT(limiter.gain(), 0.5f);
  limiter.process(quiet.data(), quiet.size());
  EXPECT_GT(limiter.gain(), 0.99f);
  // What is not a number comes out as silence, and does not stick.
  std::vector<float> bad = {std::numeric_limits<float>::quiet_NaN(),
                            std::numeric_limits<float>::infinity()};
  bad.resize(200, 0.1f);
  OutputLimiter fresh(1, 44100);
  fresh.process(bad.data(), bad.size());
  for (float v : bad) EXPECT_TRUE(std::isfinite(v));
  EXPECT_EQ(fresh.gain(), 1.0f);
}

// The recording backend's mix: voices at their volumes through headroom and limiter.
TEST(RecordingMix, SumsWhatPlaysAtItsVolumesAndNeverReachesFullScale) {
  RecordingAudioBackend rec;
  rec.startMix([](const std::string& path) -> std::optional<std::vector<float>> {
    if (path == "loud") return sine(0.9f, 44100);
    if (path == "quiet") return sine(0.25f, 44100);
    return std::nullopt;
  });
  // One quiet voice at volume 1: the output is the voice itself (the headroom and the makeup
  // cancel), and the music's volume scales it.
  rec.setEffectsVolume(1.2f);  // clamped to 1, as the window's mixer does
  rec.playEffect(1, "quiet", false, 1, 0, 1);
  for (int i = 0; i < 6; ++i) rec.update(1.0 / 60);
  EXPECT_NEAR(rec.mixStats().peak, 0.25f, 0.01f);
  EXPECT_EQ(rec.mixStats().frames, 4410u);
  // Three loud voices and an undecodable one: the sum would pass full scale; the output stays
  // below it.
  for (unsigned id = 2; id <= 4; ++id) rec.playEffect(id, "loud", false, 1, 0, 1);
  rec.playEffect(5, "broken", false, 1, 0, 1);
  for (int i = 0; i < 30; ++i) rec.update(1.0 / 60);
  EXPECT_GT(rec.mixStats().sumPeak, 2.5f);
  EXPECT_EQ(rec.mixStats().fullScale, 0u);
  EXPECT_LE(rec.mixStats().peak, OutputLimiter::kCeiling);
  EXPECT_GT(rec.mixStats().peak, 0.85f);
}

}  // namespace
}  // namespace eng
