// The SDL2_mixer backend on SDL's dummy audio driver (no sound card needed): ids, pause and
// resume by id and for all, looping and ending, volumes, and channel reclaim.
#include <SDL_mixer.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/desktop/MixerAudioBackend.h"

namespace {

namespace fs = std::filesystem;
using desktop::MixerAudioBackend;

// A 16-bit mono PCM tone of the given length.
void writeWav(const fs::path& path, double seconds) {
  const uint32_t rate = 22050;
  // The cast rounds down: 0.05 s gives 1102 samples and 2204 data bytes, so the RIFF size field
  // holds 36 + 2204 = 2240.
  const uint32_t samples = static_cast<uint32_t>(seconds * rate);
  const uint32_t data = samples * 2;
  std::ofstream f(path, std::ios::binary);
  // Numbers are written as they lie in memory. WAV fields are little-endian, so this needs a
  // little-endian host.
  auto u32 = [&](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
  f.write("RIFF", 4);
  u32(36 + data);
  f.write("WAVEfmt ", 8);
  u32(16);
  u16(1);
  u16(1);
  u32(rate);
  u32(rate * 2);
  u16(2);
  u16(16);
  f.write("data", 4);
  u32(data);
  // A square wave with a period of 50 samples, which at 22050 Hz is a 441 Hz tone. The cast keeps
  // the bit pattern of -8000, as signed 16-bit PCM expects.
  for (uint32_t i = 0; i < samples; ++i) u16(static_cast<uint16_t>((i % 50) < 25 ? 8000 : -8000));
}

class Mixer : public ::testing::Test {
 protected:
  void SetUp() override {
    // SDL reads the variable when audio is opened, so it has to be set before any test calls
    // open().
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // The process id keeps test processes that run at the same time out of each other's folders.
    folder = fs::temp_directory_path() / ("ts-mixer-" + std::to_string(getpid()));
    fs::create_directories(folder);
    shortWav = (folder / "short.wav").string();
    longWav = (folder / "long.wav").string();
    writeWav(shortWav, 0.05);
    writeWav(longWav, 5.0);
  }
  void TearDown() override {
    std::error_code ec;
    // The error_code overload keeps a failed clean-up from throwing out of TearDown.
    fs::remove_all(folder, ec);
  }
  // A failed open is only recorded here, with its reason, because a function that returns a value
  // cannot use ASSERT. Each test therefore repeats the check with ASSERT_TRUE(m) before it
  // dereferences the pointer.
  std::unique_ptr<MixerAudioBackend> open(int channels = 16, int maxChannels = 64) {
    MixerAudioBackend::Config c;
    c.channels = channels;
    c.maxChannels = maxChannels;
    c.bufferFrames = 256;
    std::string why;
    auto m = MixerAudioBackend::open(c, &why);
    EXPECT_TRUE(m) << why;
    return m;
  }
  fs::path folder;
  std::string shortWav, longWav;
};

TEST_F(Mixer, PauseAndResumeByIdAndForAll) {
  auto m = open();
  ASSERT_TRUE(m);
  m->playEffect(1, longWav, true, 1, 0, 1);
  m->playEffect(2, longWav, false, 1, -0.5f, 1);
  EXPECT_NE(m->channelOf(1), m->channelOf(2));
  m->pauseEffect(1);
  EXPECT_TRUE(m->isEffectPaused(1));
  EXPECT_TRUE(m->isEffectPlaying(2));
  // Resuming all wakes only what pausing all paused: the loop paused on its own stays paused.
  m->pauseAllEffects();
  EXPECT_FALSE(m->isEffectPlaying(2));
  m->resumeAllEffects();
  EXPECT_TRUE(m->isEffectPlaying(2));
  EXPECT_TRUE(m->isEffectPaused(1));
  m->resumeEffect(1);
  EXPECT_TRUE(m->isEffectPlaying(1));
  // Paused instances survive update(): the mixer counts them as playing.
  m->pauseEffect(2);
  m->update(1.0 / 60);
  EXPECT_TRUE(m->isEffectPaused(2));
  m->stopEffect(2);
  // Stopping drops the instance altogether, and -1 is the answer for an id that holds no channel.
  // The ignored calls below are checked the same way.
  EXPECT_EQ(m->channelOf(2), -1);
  // Unknown ids and missing files are ignored.
  m->pauseEffect(99);
  m->resumeEffect(99);
  m->stopEffect(99);
  m->playEffect(3, "", false, 1, 0, 1);
  m->playEffect(4, (folder / "missing.wav").string(), false, 1, 0, 1);
  EXPECT_EQ(m->channelOf(3), -1);
  EXPECT_EQ(m->channelOf(4), -1);
  m->stopAllEffects();
  EXPECT_EQ(m->liveEffectCount(), 0u);
}

TEST_F(Mixer, ShortEffectsEndAndLoopsGoOn) {
  auto m = open();
  ASSERT_TRUE(m);
  m->playEffect(1, shortWav, false, 1, 0, 1);
  m->playEffect(2, shortWav, true, 1, 0, 1);
  // Playback advances in real time, not by the step given to update(), so the loop sleeps between
  // polls. The two-second limit turns an effect that never ends into a failure, not a hang.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (m->channelOf(1) >= 0 && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    m->update(0.02);
  }
  EXPECT_EQ(m->channelOf(1), -1) << "a 50 ms effect is still live after 2 s";
  EXPECT_TRUE(m->isEffectPlaying(2));
}

TEST_F(Mixer, VolumesAreClampedIntoTheMixersRange) {
  auto m = open();
  ASSERT_TRUE(m);
  // Full volume enters the mixer at the mix headroom (half): the limiter after the sum gives the
  // level back.
  m->setEffectsVolume(1.2f);  // what the game passes
  m->playEffect(1, longWav, true, 1, 0, 1);
  EXPECT_EQ(Mix_Volume(m->channelOf(1), -1), MIX_MAX_VOLUME / 2);
  m->setEffectsVolume(0.5f);
  EXPECT_EQ(Mix_Volume(m->channelOf(1), -1), MIX_MAX_VOLUME / 4);
  m->playEffect(2, longWav, true, 1, 0, -3);
  EXPECT_EQ(Mix_Volume(m->channelOf(2), -1), 0);
  m->setMusicVolume(0.4f);
  EXPECT_EQ(Mix_VolumeMusic(-1), 26);
  m->setMusicVolume(7);
  EXPECT_EQ(Mix_VolumeMusic(-1), MIX_MAX_VOLUME / 2);
}

TEST_F(Mixer, MusicAndEffectsFromMp3) {
  auto m = open();
  ASSERT_TRUE(m);
  const std::string mp3 = std::string(TS_SOURCE_DIR) + "/assets/background2.mp3";
  m->playMusic(mp3, true);
  EXPECT_TRUE(m->isMusicPlaying());
  m->pauseMusic();
  // Paused music counts as not playing, unlike music held by suspend(), which the last test
  // covers.
  EXPECT_FALSE(m->isMusicPlaying());
  m->resumeMusic();
  EXPECT_TRUE(m->isMusicPlaying());
  // The same file has to work along the effect path too, while it is also the current music.
  m->playEffect(1, mp3, false, 1, 0, 1);
  EXPECT_TRUE(m->isEffectPlaying(1));
  m->stopMusic();
  EXPECT_FALSE(m->isMusicPlaying());
  m->playMusic((folder / "missing.mp3").string(), true);
  EXPECT_FALSE(m->isMusicPlaying());
}

TEST_F(Mixer, PausedInstancesGiveUpTheirChannels) {
  // Starting count and limit are both four, so the backend cannot grow and has to reclaim a
  // channel.
  auto m = open(4, 4);
  ASSERT_TRUE(m);
  for (unsigned id = 1; id <= 4; ++id) {
    m->playEffect(id, longWav, true, 1, 0, 1);
    m->pauseEffect(id);
  }
  // Every channel is held by a paused loop; a new tap still sounds, on the oldest's channel.
  const int oldest = m->channelOf(1);
  m->playEffect(5, shortWav, false, 1, 0, 1);
  EXPECT_TRUE(m->isEffectPlaying(5));
  EXPECT_EQ(m->channelOf(5), oldest);
  // Giving up the channel ends the paused instance: id 1 is forgotten, not queued to come back.
  EXPECT_EQ(m->channelOf(1), -1);
  for (unsigned id = 2; id <= 4; ++id) EXPECT_TRUE(m->isEffectPaused(id)) << id;
  // With every channel playing and no room to grow, the oldest playing instance gives way.
  for (unsigned id = 2; id <= 4; ++id) m->resumeEffect(id);
  m->playEffect(6, longWav, true, 1, 0, 1);
  EXPECT_TRUE(m->isEffectPlaying(6));
  // Only the total is checked, not which id was cut. Effect 5 lasts 50 ms and may have ended by
  // itself by now; either way four instances remain, id 6 among them.
  EXPECT_EQ(m->liveEffectCount(), 4u);
}

TEST_F(Mixer, ChannelsGrowBeforeAnythingIsCutOff) {
  auto m = open(2, 8);
  ASSERT_TRUE(m);
  for (unsigned id = 1; id <= 5; ++id) m->playEffect(id, longWav, true, 1, 0, 1);
  for (unsigned id = 1; id <= 5; ++id) EXPECT_TRUE(m->isEffectPlaying(id)) << id;
  // Five loops on two starting channels force growth. The range leaves the growth step open, as
  // long as it stays within the limit of eight.
  EXPECT_GE(m->channelCount(), 5);
  EXPECT_LE(m->channelCount(), 8);
}

TEST_F(Mixer, TheHostsSuspendResumesExactlyWhatItPaused) {
  auto m = open();
  ASSERT_TRUE(m);
  const std::string mp3 = std::string(TS_SOURCE_DIR) + "/assets/background2.mp3";
  m->playMusic(mp3, true);
  m->playEffect(1, longWav, true, 1, 0, 1);
  m->playEffect(2, longWav, true, 1, 0, 1);
  // Id 2 is paused by the game before the host suspends, so unsuspend() must leave it paused while
  // id 1 wakes.
  m->pauseEffect(2);
  m->suspend();
  EXPECT_FALSE(m->isEffectPlaying(1));
  // Mix_PausedMusic reads the mixer's real state, while isMusicPlaying reports what the game asked
  // for. During a suspend the two differ on purpose.
  EXPECT_EQ(Mix_PausedMusic(), 1);
  EXPECT_TRUE(m->isMusicPlaying()) << "the game's own state is untouched";
  m->unsuspend();
  EXPECT_TRUE(m->isEffectPlaying(1));
  EXPECT_TRUE(m->isEffectPaused(2));
  EXPECT_EQ(Mix_PausedMusic(), 0);
}

}  // namespace
