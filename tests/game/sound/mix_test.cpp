// The game's loudest moments, played through the recording backend's mix (the window's mixer's
// volumes, headroom and limiter): tracing with its drop sounds and praise over the music, Done
// with the applause, and the dress-up's camera. No sample may reach full scale. Also what the
// trace shows of the music's ducking under each praise.
#include <cstdio>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/audio/AudioEngine.h"
#include "engine/audio/RecordingAudioBackend.h"
#include "game/app/Praise.h"
#include "tests/game/tattoo/TattooPlayer.h"

namespace {

// The sound's samples as the mixer would have them: decoded by sox (the engine has no MP3
// decoder of its own; the window's mixer decodes through SDL2_mixer).
std::optional<std::vector<float>> decodeWithSox(const std::string& path) {
  const std::string command =
      "sox \"" + path + "\" -t raw -r 44100 -c 1 -b 16 -e signed-integer " + "-L - 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return std::nullopt;
  std::vector<float> samples;
  unsigned char pair[2];
  while (std::fread(pair, 1, 2, pipe) == 2)
    samples.push_back(static_cast<float>(static_cast<int16_t>(pair[0] | pair[1] << 8)) / 32768.0f);
  if (pclose(pipe) != 0 || samples.empty()) return std::nullopt;
  return samples;
}

class Mix : public TattooPlayer {
 protected:
  // The recording backend with its mix in place of the driver's, the music started again on it
  // as the game starts it.
  eng::RecordingAudioBackend* mixFromNow() {
    auto backend = std::make_unique<eng::RecordingAudioBackend>();
    eng::RecordingAudioBackend* rec = backend.get();
    rec->startMix(decodeWithSox);
    eng::AudioEngine& audio = eng::AudioEngine::shared();
    audio.setBackend(std::move(backend));
    audio.playMusic("background2.mp3", true);
    return rec;
  }
  static double dbfs(float v) { return 20.0 * std::log10(std::max(v, 1e-9f)); }
};

TEST_F(Mix, TheBusiestMomentsNeverReachFullScaleAndTheMusicStepsBackForEachPraise) {
  if (!decodeWithSox(TS_SOURCE_DIR "/assets/Button_Click.mp3"))
    GTEST_SKIP() << "sox with MP3 support is needed to decode the sounds (sox and libsox-fmt-mp3, "
                    "tools/install-deps.sh)";
  openDesign(1);
  eng::RecordingAudioBackend* rec = mixFromNow();
  traceAll();
  transfer();
  paintAll(7, 0.3);  // a child's pace
  wait(0.6);
  tapNode("doneButton");
  wait(3.0);  // the applause
  const eng::RecordingAudioBackend::MixStats tattoo = rec->mixStats();

  // The camera, from the dress-up.
  run("back");
  wait(0.5);
  tapNode("Exit_PopUp_Ad_View/yesButton");
  run("frames 1");
  ASSERT_EQ(scene(), "Level_Screen");
  fromTheChoiceToTheDressUp();
  tapNode("cameraButton");
  wait(1.0);
  const eng::RecordingAudioBackend::MixStats all = rec->mixStats();

  std::printf(
      "mix: %.1f s; peak %.2f dBFS (%.2f dBFS in the tattoo's part), the sum at full "
      "level would peak at %.2f dBFS; %zu samples at full scale\n",
      double(all.frames) / eng::RecordingAudioBackend::kMixRate, dbfs(all.peak), dbfs(tattoo.peak),
      dbfs(all.sumPeak), all.fullScale);
  EXPECT_GT(tattoo.frames, 10u * 44100u);
  EXPECT_EQ(all.fullScale, 0u);
  EXPECT_LE(all.peak, eng::OutputLimiter::kCeiling);
  // Loud enough to be heard: the limiter holds down peaks, it does not leave the mix faint.
  EXPECT_GT(all.peak, 0.3f);

  // Each praise: 60 ms after it starts the music plays 11 dB under the game's 0.4 (stepped down
  // by the engine, or still down from the praise before), and once the praise is over it is back
  // at 0.4.
  const std::set<std::string> praise(kPraiseSounds.begin(), kPraiseSounds.end());
  const std::vector<json> events = trace("audio");
  auto musicAt = [&](double t) {
    float level = 0.4f;
    for (const json& e : events)
      if (e["op"] == "musicDuck" && e["t"].get<double>() <= t) level = e["value"].get<float>();
    return level;
  };
  // A praise silenced at once (Done's applause stops every effect in the frame of its praise)
  // is never heard, so never ducks.
  auto stoppedBy = [&](size_t i, double t) {
    for (size_t j = i + 1; j < events.size() && events[j]["t"].get<double>() <= t; ++j)
      if (events[j]["op"] == "stopAllEffects" ||
          (events[j]["op"] == "stopEffect" && events[j]["id"] == events[i]["id"]))
        return true;
    return false;
  };
  int praises = 0, downSteps = 0;
  for (size_t i = 0; i < events.size(); ++i) {
    const json& e = events[i];
    downSteps += e["op"] == "musicDuck" && e["value"].get<float>() < 0.4f;
    if (e["op"] != "playEffect" || !praise.count(e["file"].get<std::string>())) continue;
    const double heard = e["t"].get<double>() + 0.06;
    if (stoppedBy(i, heard)) continue;
    ++praises;
    EXPECT_NEAR(musicAt(heard), 0.4f * 0.2818f, 1e-3) << e.dump();
  }
  EXPECT_GE(praises, 4);
  EXPECT_GT(downSteps, 0);
  EXPECT_NEAR(musicAt(1e9), 0.4f, 1e-6);
}

}  // namespace
