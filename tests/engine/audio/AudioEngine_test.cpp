#include "engine/audio/AudioEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/audio/RecordingAudioBackend.h"
#include "engine/core/FileUtils.h"
#include "tests/engine/audio/AudioFixtures.h"

namespace eng {
namespace {

// One line per reported call, with only the fields that belong to its op.
std::string describe(const AudioEvent& e) {
  // The stream's default six significant digits matter to the expected strings: 0.4f is not
  // exactly 0.4 but prints as "0.4". A bool prints as 0 or 1, and infinities as "inf" and "-inf".
  std::ostringstream s;
  s << e.op;
  if (e.op == "playEffect") {
    s << ' ' << e.file << " loop=" << e.loop << " pitch=" << e.pitch << " pan=" << e.pan
      << " gain=" << e.gain << " id=" << e.id;
  } else if (e.op == "playMusic") {
    s << ' ' << e.file << " loop=" << e.loop;
  } else if (e.op == "pauseEffect" || e.op == "resumeEffect" || e.op == "stopEffect") {
    s << " id=" << e.id;
  } else if (e.op == "musicVolume" || e.op == "effectsVolume") {
    s << ' ' << e.value;
  }
  // Checked for every op, so a mute mark on a report that should carry none shows up as a
  // mismatch.
  if (e.muted) s << " muted";
  return s.str();
}

// An engine of its own (fresh ids, no shared observer) over a recording backend, with the assets
// "click.wav" (0.5 s) and "music.wav" found through the search path.
class AudioEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The shared FileUtils outlives the test, so its paths are kept here for TearDown to put back;
    // otherwise later tests would search a deleted folder.
    savedSearchPaths_ = FileUtils::shared().searchPaths();
    FileUtils::shared().setSearchPaths({tmp_.folder()});
    // The default layout holds 8000 data bytes at 8000 samples a second, 2 bytes each: 8000 /
    // 16000 = 0.5 s.
    clickPath_ = tmp_.write("click.wav", audio_test::wav({}));
    musicPath_ = tmp_.write("music.wav", audio_test::wav({}));
    auto backend = std::make_unique<RecordingAudioBackend>();
    // Taken before the move below, which leaves the unique_ptr empty. It is valid until another
    // backend is installed.
    rec_ = backend.get();
    engine_.setBackend(std::move(backend));
    engine_.setObserver([this](const AudioEvent& e) { calls_.push_back(describe(e)); });
  }
  void TearDown() override { FileUtils::shared().setSearchPaths(savedSearchPaths_); }

  // Declared first, so it is destroyed last and the files outlive the engine that plays them.
  audio_test::TempFolder tmp_;
  std::vector<std::string> savedSearchPaths_;
  std::string clickPath_, musicPath_;
  AudioEngine engine_;
  RecordingAudioBackend* rec_ = nullptr;  // owned by engine_
  std::vector<std::string> calls_;
};

// Effect ids count up from 1 in the order of the play calls; music takes none. The calls pause pen
// by id before pausing everything, so both kinds of pause and resume are reported separately.
TEST_F(AudioEngineTest, ReportsEveryCallInOrderWithItsOwnIds) {
  engine_.playMusic("music.wav", true);
  engine_.setMusicVolume(0.4f);
  engine_.setEffectsVolume(1.2f);
  const unsigned click = engine_.playEffect("click.wav");
  const unsigned pen = engine_.playEffect("click.wav", true, 1.0f, -0.5f, 0.8f);
  EXPECT_TRUE(engine_.isBackgroundMusicPlaying());  // a query: not reported
  engine_.pauseEffect(pen);
  engine_.pauseAllEffects();
  engine_.pauseMusic();
  engine_.resumeAllEffects();
  engine_.resumeMusic();
  engine_.resumeEffect(pen);
  engine_.stopEffect(click);
  engine_.stopAllEffects();
  engine_.stopMusic();

  EXPECT_EQ(click, 1u);
  EXPECT_EQ(pen, 2u);
  const std::vector<std::string> expected = {
      "playMusic music.wav loop=1",
      "musicVolume 0.4",
      "effectsVolume 1.2",
      "playEffect click.wav loop=0 pitch=1 pan=0 gain=1 id=1",
      "playEffect click.wav loop=1 pitch=1 pan=-0.5 gain=0.8 id=2",
      "pauseEffect id=2",
      "pauseAllEffects",
      "pauseMusic",
      "resumeAllEffects",
      "resumeMusic",
      "resumeEffect id=2",
      "stopEffect id=1",
      "stopAllEffects",
      "stopMusic",
  };
  // Comparing the whole list catches a missing, extra or reordered report, including one made by
  // the query above.
  EXPECT_EQ(calls_, expected);
  EXPECT_EQ(rec_->effectCount(), 0u);
  EXPECT_FALSE(engine_.isBackgroundMusicPlaying());
}

// Follows the same ids and files through to the backend, which is given full paths where the
// caller gave bare names.
TEST_F(AudioEngineTest, BackendHearsResolvedPathsUnderTheEnginesIds) {
  const unsigned a = engine_.playEffect("click.wav");
  const unsigned b = engine_.playEffect("click.wav", true);
  engine_.playMusic("music.wav", true);
  // These must be fatal checks, because the lines below dereference both pointers.
  ASSERT_NE(rec_->effect(a), nullptr);
  ASSERT_NE(rec_->effect(b), nullptr);
  EXPECT_EQ(rec_->effect(a)->file, clickPath_);
  EXPECT_TRUE(rec_->effect(b)->loop);
  EXPECT_EQ(rec_->music().file, musicPath_);

  // The game's pen sound: started looping and paused at once; opening and closing the leave
  // popup must not wake it.
  engine_.pauseEffect(b);
  engine_.pauseAllEffects();
  engine_.pauseMusic();
  EXPECT_FALSE(engine_.isBackgroundMusicPlaying());
  engine_.resumeAllEffects();
  engine_.resumeMusic();
  // Effect a was paused only by pause-all, so resume-all wakes it. Effect b had its own pause by
  // id first, and that one outlasts resume-all.
  EXPECT_TRUE(rec_->effect(a)->playing);
  EXPECT_TRUE(rec_->effect(b)->paused);
  EXPECT_TRUE(engine_.isBackgroundMusicPlaying());

  // Time reaches the backend through the engine.
  engine_.update(0.5);
  // The step of 0.5 s equals the clip's whole length, so the single pass has ended and the backend
  // has dropped the instance.
  EXPECT_EQ(rec_->effect(a), nullptr);
}

// A missing file still uses up an id, so the numbers a caller sees do not depend on which assets
// are present. The by-id calls on such an id must do nothing and must leave other effects alone.
TEST_F(AudioEngineTest, MissingAssetsPlayNothingButStillSucceed) {
  const unsigned ghost = engine_.playEffect("no such sound.mp3");
  const unsigned next = engine_.playEffect("click.wav");
  EXPECT_EQ(ghost, 1u);
  EXPECT_EQ(next, 2u);
  EXPECT_EQ(rec_->effect(ghost), nullptr);
  engine_.pauseEffect(ghost);
  engine_.resumeEffect(ghost);
  engine_.stopEffect(ghost);
  // Only the click counts; the missing sound never became an instance.
  EXPECT_EQ(rec_->effectCount(), 1u);

  // The music reports not playing, so the game's once-a-second check tries again.
  engine_.playMusic("no such music.mp3", true);
  EXPECT_FALSE(engine_.isBackgroundMusicPlaying());
  engine_.playMusic("music.wav", true);
  EXPECT_TRUE(engine_.isBackgroundMusicPlaying());

  // Two effect plays, three by-id calls and two music plays make seven. Index 5 is therefore the
  // first music play, and the missing files are reported like the others.
  ASSERT_EQ(calls_.size(), 7u);
  EXPECT_EQ(calls_[0], "playEffect no such sound.mp3 loop=0 pitch=1 pan=0 gain=1 id=1");
  EXPECT_EQ(calls_[5], "playMusic no such music.mp3 loop=1");
}

// Levels are put into range before the backend sees them, and the corrected volume is also what
// the engine's getters return.
TEST_F(AudioEngineTest, BackendsOnlyReceiveSoundLevels) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    float given, kept;
  };
  // Finite volumes from 0 up pass unchanged, even above 1. Negative, NaN and infinite ones become
  // 0, so a bad value gives silence and not full loudness.
  for (const Case& c : {Case{0.4f, 0.4f}, Case{1.2f, 1.2f}, Case{0.0f, 0.0f}, Case{-1.0f, 0.0f},
                        Case{nan, 0.0f}, Case{inf, 0.0f}}) {
    SCOPED_TRACE(c.given);
    engine_.setMusicVolume(c.given);
    engine_.setEffectsVolume(c.given);
    // Exact comparison is fine here, as an accepted float is stored and handed on without
    // arithmetic.
    EXPECT_EQ(engine_.musicVolume(), c.kept);
    EXPECT_EQ(engine_.effectsVolume(), c.kept);
    EXPECT_EQ(rec_->musicVolume(), c.kept);
    EXPECT_EQ(rec_->effectsVolume(), c.kept);
  }

  struct EffectCase {
    float pitch, pan, gain;
    float wantPitch, wantPan, wantGain;
  };
  // An unusable pitch (0, NaN, -inf) becomes 1. A finite pan is clamped, so 3 becomes 1, while a
  // non-finite one goes to the centre: -inf gives 0 and not -1. A gain that is negative or not
  // finite becomes 0.
  for (const EffectCase& c : {EffectCase{1, 0, 1, 1, 0, 1}, EffectCase{2, -1, 1.5f, 2, -1, 1.5f},
                              EffectCase{0, 3, -2, 1, 1, 0}, EffectCase{nan, nan, nan, 1, 0, 0},
                              EffectCase{-inf, -inf, inf, 1, 0, 0}}) {
    const unsigned id = engine_.playEffect("click.wav", false, c.pitch, c.pan, c.gain);
    const EffectState* e = rec_->effect(id);
    ASSERT_NE(e, nullptr);
    // Each row plays one effect on a fresh engine, so the printed id is also the row's number,
    // from 1 to 5.
    EXPECT_EQ(e->pitch, c.wantPitch) << id;
    EXPECT_EQ(e->pan, c.wantPan) << id;
    EXPECT_EQ(e->gain, c.wantGain) << id;
  }
  // The report shows what the game passed.
  EXPECT_EQ(calls_.back(), "playEffect click.wav loop=0 pitch=-inf pan=-inf gain=inf id=5");
}

// The engine holds the volumes itself and hands them to whichever backend is installed, so a swap
// does not reset the loudness.
TEST_F(AudioEngineTest, NewBackendStartsAtTheEnginesVolumes) {
  engine_.setMusicVolume(0.4f);
  engine_.setEffectsVolume(1.2f);
  auto next = std::make_unique<RecordingAudioBackend>();
  // The fixture's rec_ points to the backend being replaced, so the new one needs a pointer of its
  // own.
  RecordingAudioBackend* rec = next.get();
  engine_.setBackend(std::move(next));
  EXPECT_EQ(rec->musicVolume(), 0.4f);
  EXPECT_EQ(rec->effectsVolume(), 1.2f);
  EXPECT_EQ(engine_.playEffect("click.wav"), 1u);  // ids belong to the engine, not the backend
}

// Instances must go away both when stopped and when they run out; otherwise the backend would grow
// with each play.
TEST_F(AudioEngineTest, ThousandsOfPlaysKeepTheBackendSmall) {
  std::size_t most = 0;
  for (int i = 0; i < 5000; ++i) {
    const unsigned id = engine_.playEffect("click.wav");
    // Every second sound is stopped at once and the others end by time, so both ways out are used.
    if (i % 2 == 0) engine_.stopEffect(id);
    engine_.update(0.1);
    // The peak is taken on each round, since a count at the end alone would miss a temporary
    // build-up.
    most = std::max(most, rec_->effectCount());
  }
  EXPECT_LE(most, 5u);  // a 0.5 s sound started every 0.1 s
  engine_.stopAllEffects();
  EXPECT_EQ(rec_->effectCount(), 0u);
}

// The grown-ups' settings, each combination from a fresh engine: the game makes the same calls,
// the observer sees them all, and the backend hears only what is not muted.
TEST_F(AudioEngineTest, MuteIsHonouredForEverySoundAndUnmutingRestoresTheVolume) {
  // All four combinations run, to show that the two settings do not affect each other.
  struct Case {
    bool music, effects;
  };
  for (const Case& c :
       {Case{false, false}, Case{true, false}, Case{false, true}, Case{true, true}}) {
    SCOPED_TRACE(::testing::Message()
                 << "music muted " << c.music << ", effects muted " << c.effects);
    // A fresh engine per combination makes the ids start at 1 again. The fixture's search path
    // still finds the files.
    AudioEngine engine;
    auto backend = std::make_unique<RecordingAudioBackend>();
    RecordingAudioBackend* rec = backend.get();
    engine.setBackend(std::move(backend));
    std::vector<std::string> calls;
    engine.setObserver([&](const AudioEvent& e) { calls.push_back(describe(e)); });

    // The observer is already attached, yet the expected list starts with playMusic: changing a
    // mute setting is not reported.
    engine.setMusicMuted(c.music);
    engine.setEffectsMuted(c.effects);
    EXPECT_EQ(engine.musicMuted(), c.music);
    EXPECT_EQ(engine.effectsMuted(), c.effects);
    engine.playMusic("music.wav", true);
    engine.setMusicVolume(0.4f);  // the game's volume, kept while muted
    const unsigned first = engine.playEffect("click.wav");
    const unsigned second = engine.playEffect("click.wav", true);

    // Only play reports carry the mark. The musicVolume line has none even while the music is
    // muted.
    const std::string musicMark = c.music ? " muted" : "";
    const std::string effectMark = c.effects ? " muted" : "";
    const std::vector<std::string> expected = {
        "playMusic music.wav loop=1" + musicMark,
        "musicVolume 0.4",
        "playEffect click.wav loop=0 pitch=1 pan=0 gain=1 id=1" + effectMark,
        "playEffect click.wav loop=1 pitch=1 pan=0 gain=1 id=2" + effectMark,
    };
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(first, 1u);
    EXPECT_EQ(second, 2u);
    // Muted music still plays, silently: the title's once-a-second check leaves it alone.
    EXPECT_TRUE(engine.isBackgroundMusicPlaying());
    EXPECT_EQ(rec->music().file, musicPath_);
    // Muting the music only sends volume 0 to the backend. The engine keeps 0.4 as the caller's
    // volume, which is how unmuting can restore it.
    EXPECT_EQ(rec->musicVolume(), c.music ? 0.0f : 0.4f);
    EXPECT_EQ(engine.musicVolume(), 0.4f);
    // Muted effects are not started silently as music is; the backend gets no instance at all.
    EXPECT_EQ(rec->effectCount(), c.effects ? 0u : 2u);

    // Half of the 0.5 s clip, so with effects unmuted the single pass is still alive when the
    // count is taken again below.
    engine.update(0.25);
    engine.setMusicMuted(false);
    engine.setEffectsMuted(false);
    EXPECT_EQ(rec->musicVolume(), 0.4f);
    EXPECT_TRUE(rec->music().playing);                   // the same music, where it has got to
    EXPECT_EQ(rec->effectCount(), c.effects ? 0u : 2u);  // nothing muted comes back
    // The id is 3 whether or not the first two were heard, because muted plays use up ids as well.
    const unsigned third = engine.playEffect("click.wav");
    EXPECT_EQ(third, 3u);
    ASSERT_NE(rec->effect(third), nullptr);
    EXPECT_EQ(calls.back(), "playEffect click.wav loop=0 pitch=1 pan=0 gain=1 id=3");
  }
}

// Switching the mute on drops the effects already there, paused ones included, and switching it
// off brings none of them back.
TEST_F(AudioEngineTest, MutingEffectsStopsThoseThatPlayAndIdsKeepCounting) {
  const unsigned click = engine_.playEffect("click.wav");
  const unsigned pen = engine_.playEffect("click.wav", true);
  engine_.pauseEffect(pen);
  engine_.playMusic("music.wav", true);
  engine_.setEffectsMuted(true);
  EXPECT_EQ(rec_->effectCount(), 0u);
  EXPECT_TRUE(rec_->music().playing);  // the music is the other setting

  // The game goes on as before: its by-id calls name ids the backend no longer knows.
  engine_.resumeEffect(pen);
  engine_.stopEffect(click);
  // Played while muted: the caller gets a valid id, though the backend has no instance for it.
  const unsigned muted = engine_.playEffect("click.wav", true);
  engine_.pauseEffect(muted);
  engine_.resumeAllEffects();
  EXPECT_EQ(muted, 3u);
  EXPECT_EQ(rec_->effectCount(), 0u);
  engine_.setEffectsMuted(true);  // again: nothing changes
  engine_.setEffectsMuted(false);
  engine_.resumeEffect(muted);  // never played: stays silent
  EXPECT_EQ(rec_->effectCount(), 0u);
  // Three plays came before, one of them muted, so the next id is 4.
  EXPECT_EQ(engine_.playEffect("click.wav"), 4u);
  EXPECT_EQ(rec_->effectCount(), 1u);
}

// The volume and the mute setting must both reach a new backend. Handing over the volume alone
// would make muted music audible after a swap.
TEST_F(AudioEngineTest, ABackendInstalledWhileTheMusicIsMutedStartsSilent) {
  engine_.setMusicVolume(0.4f);
  engine_.setMusicMuted(true);
  auto next = std::make_unique<RecordingAudioBackend>();
  RecordingAudioBackend* rec = next.get();
  engine_.setBackend(std::move(next));
  EXPECT_EQ(rec->musicVolume(), 0.0f);
  engine_.setMusicMuted(false);
  EXPECT_EQ(rec->musicVolume(), 0.4f);
}

// An engine must be usable before any backend is installed: the calls take effect or do nothing,
// ids still count up, and music never reports as playing.
TEST(AudioEngine, WorksWithoutAnInstalledBackend) {
  AudioEngine engine;
  EXPECT_EQ(engine.playEffect("nothing here.mp3"), 1u);
  EXPECT_EQ(engine.playEffect("nothing here.mp3", true, 1.0f, 0.0f, 1.0f), 2u);
  engine.pauseEffect(2);
  engine.resumeEffect(2);
  engine.stopEffect(2);
  engine.pauseAllEffects();
  engine.resumeAllEffects();
  engine.stopAllEffects();
  engine.playMusic("nothing here.mp3", true);
  engine.pauseMusic();
  engine.resumeMusic();
  EXPECT_FALSE(engine.isBackgroundMusicPlaying());
  engine.stopMusic();
  engine.setMusicVolume(0.4f);
  engine.setEffectsVolume(1.2f);
  engine.update(1.0 / 60);
  engine.setBackend(nullptr);  // puts the stand-in back
  // Two plays came earlier, so the counter and the volume have both survived the change of
  // backend.
  EXPECT_EQ(engine.playEffect("nothing here.mp3"), 3u);
  EXPECT_FLOAT_EQ(engine.musicVolume(), 0.4f);

  AudioEngine& shared = AudioEngine::shared();
  EXPECT_EQ(&shared, &AudioEngine::shared());
  // Only "not 0" can be checked, as other tests in the process may already have used ids of the
  // shared engine.
  EXPECT_NE(shared.playEffect("nothing here.mp3"), 0u);
}

}  // namespace
}  // namespace eng

namespace eng {
namespace {

// The music's volume at the backend, frame by frame at 60 fps, while a voice (0.5 s) plays.
class DuckingTest : public AudioEngineTest {
 protected:
  void SetUp() override {
    AudioEngineTest::SetUp();
    tmp_.write("voice.wav", audio_test::wav({}));
    engine_.setDuckingSounds({"voice.wav"});
    engine_.playMusic("music.wav", true);
    engine_.setMusicVolume(0.4f);
  }
  std::vector<float> frames(int n) {
    std::vector<float> volumes;
    for (int i = 0; i < n; ++i) {
      engine_.update(1.0 / 60);
      volumes.push_back(rec_->musicVolume());
    }
    return volumes;
  }
  static constexpr float kDucked = 0.4f * 0.28183815f;  // 0.4 at -11 dB
};

TEST_F(DuckingTest, TheMusicStepsDownWhileAVoicePlaysAndBackAfter) {
  engine_.playEffect("voice.wav");
  calls_.clear();
  const std::vector<float> v = frames(60);
  // Down in three frames (50 ms), held to the voice's end (the thirtieth frame), up over eighteen
  // (300 ms).
  EXPECT_LT(v[0], 0.4f);
  EXPECT_GT(v[1], kDucked);
  EXPECT_NEAR(v[2], kDucked, 1e-4);
  EXPECT_NEAR(v[28], kDucked, 1e-4);
  EXPECT_GT(v[29], kDucked);
  EXPECT_LT(v[45], 0.4f);
  EXPECT_EQ(v[46], 0.4f);
  for (size_t i = 1; i < 29; ++i) EXPECT_LE(v[i], v[i - 1]) << "frame " << i;
  for (size_t i = 29; i < v.size(); ++i) EXPECT_GE(v[i], v[i - 1]) << "frame " << i;
  // Each step is reported with the volume the backend plays at, none once the music is back.
  ASSERT_EQ(calls_.size(), 3u + 18u);
  for (const std::string& c : calls_) EXPECT_EQ(c, "musicDuck");
  EXPECT_FLOAT_EQ(engine_.musicDuckGain(), 1.0f);
}

TEST_F(DuckingTest, OnlyVoicesDuckAndTheMutesStillHold) {
  engine_.playEffect("click.wav");
  EXPECT_EQ(frames(10).back(), 0.4f);

  // Muted music stays silent through the ducking; unmuted mid-way it plays at the ducked level.
  engine_.setMusicMuted(true);
  engine_.playEffect("voice.wav");
  for (float volume : frames(10)) EXPECT_EQ(volume, 0.0f);
  engine_.setMusicMuted(false);
  EXPECT_NEAR(rec_->musicVolume(), kDucked, 1e-4);
  // The music volume the game sets meanwhile is ducked too.
  engine_.setMusicVolume(0.2f);
  EXPECT_NEAR(rec_->musicVolume(), 0.2f * 0.28183815f, 1e-4);
  engine_.setMusicVolume(0.4f);

  // Muting the effects silences the voice: the music comes back up.
  engine_.setEffectsMuted(true);
  EXPECT_NEAR(frames(18).back(), 0.4f, 1e-6);
  // A muted voice never plays, so never ducks.
  engine_.playEffect("voice.wav");
  EXPECT_EQ(frames(5).back(), 0.4f);
}

TEST_F(DuckingTest, AStoppedVoiceEndsTheDuckingAndAPausedOneHoldsIt) {
  struct Case {
    const char* name;
    std::function<void(AudioEngine&, unsigned)> act;
    bool ducked;  // 1 s after the voice started
  };
  const Case cases[] = {
      {"stopped", [](AudioEngine& e, unsigned id) { e.stopEffect(id); }, false},
      {"all stopped", [](AudioEngine& e, unsigned) { e.stopAllEffects(); }, false},
      {"paused", [](AudioEngine& e, unsigned id) { e.pauseEffect(id); }, true},
      {"all paused", [](AudioEngine& e, unsigned) { e.pauseAllEffects(); }, true},
      {"looping", [](AudioEngine&, unsigned) {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine_.stopAllEffects();
    frames(30);
    const unsigned id = engine_.playEffect("voice.wav", std::string(c.name) == "looping");
    frames(6);
    c.act(engine_, id);
    const float after = frames(54).back();
    if (c.ducked)
      EXPECT_NEAR(after, kDucked, 1e-4);
    else
      EXPECT_NEAR(after, 0.4f, 1e-6);
  }
  // A paused voice, resumed, plays out the rest of its length.
  engine_.stopAllEffects();
  frames(30);
  const unsigned id = engine_.playEffect("voice.wav");
  frames(15);
  engine_.pauseAllEffects();
  frames(60);
  engine_.resumeAllEffects();
  EXPECT_NEAR(frames(14).back(), kDucked, 1e-4);
  EXPECT_GT(frames(3).back(), kDucked);
  (void)id;
}

}  // namespace
}  // namespace eng
