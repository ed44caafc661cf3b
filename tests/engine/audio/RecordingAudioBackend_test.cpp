/*
 * The first test checks the duration reader against files built in memory with known sizes. The
 * others use the backend directly, without an engine, so the ids are chosen by the test and the
 * file paths are complete. Most behaviour is written as short scripts, each run on a fresh
 * backend, whose final state is boiled down to a string and compared. Time passes only through
 * update, which makes the checks on when a sound ends repeatable.
 */
#include "engine/audio/RecordingAudioBackend.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/engine/audio/AudioFixtures.h"

namespace eng {
namespace {

using audio_test::Bytes;
using audio_test::TempFolder;

// MPEG-1 layer III, 128 kbit/s, 44.1 kHz, stereo: 417 bytes a frame, 1152 samples.
Bytes mpeg1Frame() {
  // The size follows from 144 * 128000 / 44100 = 417.96, cut to 417 as the header asks for no
  // padding byte.
  return audio_test::mpegFrame(0xFB, 0x90, 0x00, 417);
}

// Works on its own copy of the frame and overwrites bytes in place, so each offset must leave four
// bytes before the frame's end. The count is big-endian, as these tags store it.
Bytes withTag(Bytes frame, std::size_t at, const char* tag, std::size_t countAt, uint32_t count,
              std::optional<std::size_t> flagsAt = std::nullopt) {
  std::copy(tag, tag + 4, frame.begin() + static_cast<std::ptrdiff_t>(at));
  // In a Xing or Info tag the lowest flag bit says that a frame count is present. VBRI has no such
  // field, so its caller leaves the offset out.
  if (flagsAt) audio_test::putBe(frame, *flagsAt, 0x0F);
  audio_test::putBe(frame, countAt, count);
  return frame;
}

// An empty seconds value means that the reader must give no duration at all.
struct DurationCase {
  const char* name;
  Bytes file;
  std::optional<double> seconds;
};

TEST(AudioDuration, ReadsWavAndMp3Headers) {
  using namespace audio_test;
  // The tag sits after the 4-byte header and the 32 bytes of side info of an MPEG-1 stereo frame:
  // 4 + 32 = 36. Flags follow at 40 and the frame count at 44.
  const Bytes xing = withTag(mpeg1Frame(), 36, "Xing", 44, 100, std::size_t{40});
  // MPEG-2 layer III, 64 kbit/s, 22.05 kHz, mono: 208 bytes, 576 samples; side info of 9 bytes.
  const Bytes info = withTag(mpegFrame(0xF3, 0x80, 0xC0, 208), 13, "Info", 21, 50, std::size_t{17});
  // The count lies 14 bytes into a VBRI tag: 36 + 14 = 50.
  const Bytes vbri = withTag(mpeg1Frame(), 36, "VBRI", 50, 200);
  const Bytes whole = wav({});
  const Bytes fmtOnly(whole.begin(), whole.begin() + 36);  // RIFF header and fmt chunk
  // From its second byte on, this looks like a valid frame header. No further header follows 417
  // bytes later, which is how it can be told from a real frame.
  const Bytes straySync{0x00, 0xFF, 0xFB, 0x90, 0x00, 0x11};

  // For WAV, the bytes present limit the result: the cut-off file declares 16000 bytes but holds
  // 4000, so 4000 / 16000 bytes a second = 0.25 s. The streamed one gives 1600 / 8000 = 0.2 s.
  // With a Xing count of 100 frames the answer is 100 * 1152 / 44100, about 2.61 s, though only
  // four frames are in the file. A free bit rate gives nothing to divide by, hence no duration.
  const std::vector<DurationCase> cases = {
      {"wav_pcm16_mono", wav({.sampleRate = 8000, .channels = 1, .dataBytes = 8000}), 0.5},
      {"wav_stereo_after_odd_chunk",
       wav({.sampleRate = 44100, .channels = 2, .dataBytes = 44100, .oddChunkBeforeData = 5}),
       0.25},
      {"wav_streamed_size",
       wav({.bitsPerSample = 8, .dataBytes = 1600, .declaredDataBytes = 0xFFFFFFFF}), 0.2},
      {"wav_cut_off", wav({.dataBytes = 4000, .declaredDataBytes = 16000}), 0.25},
      {"wav_without_data", fmtOnly, std::nullopt},
      // Constant bit rate: the audio bytes (tags excluded) over the first frame's rate. The
      // leading tag is larger than any scan for a frame would reach, as with cover art.
      {"mp3_cbr_between_id3_tags", concat({id3v2(70000), repeat(mpeg1Frame(), 40), id3v1()}),
       40 * 417 * 8 / 128000.0},
      {"mp3_layer2_48k", repeat(mpegFrame(0xFD, 0xA4, 0x00, 576), 10), 0.24},
      {"mp3_mpeg25_8k", repeat(mpegFrame(0xE3, 0x18, 0xC0, 72), 5), 0.36},
      {"mp3_stray_sync_before_first_frame", concat({straySync, repeat(mpeg1Frame(), 20)}),
       20 * 417 * 8 / 128000.0},
      // Frame counts written by encoders win over the bit rate.
      {"mp3_xing_frames", concat({xing, repeat(mpeg1Frame(), 3)}), 100 * 1152 / 44100.0},
      {"mp3_info_frames_mpeg2_mono", concat({info, repeat(mpegFrame(0xF3, 0x80, 0xC0, 208), 2)}),
       50 * 576 / 22050.0},
      {"mp3_vbri_frames", concat({vbri, mpeg1Frame()}), 200 * 1152 / 44100.0},
      {"mp3_free_bitrate", repeat(mpegFrame(0xFB, 0x00, 0x00, 400), 3), std::nullopt},
      {"mp3_tag_without_frames", id3v2(300), std::nullopt},
      {"not_a_sound", Bytes{'h', 'e', 'l', 'l', 'o', ' ', 's', 'o', 'u', 'n', 'd'}, std::nullopt},
      {"empty", Bytes{}, std::nullopt},
  };
  TempFolder tmp;
  for (const DurationCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The case names serve as file names and have no extension, so the reader has to recognise the
    // format from the content.
    const std::optional<double> got = soundFileDuration(tmp.write(c.name, c.file));
    // Fatal, because the value is dereferenced below once the case expects one.
    ASSERT_EQ(got.has_value(), c.seconds.has_value());
    if (c.seconds) {
      EXPECT_NEAR(*got, *c.seconds, 1e-9);
    }
  }
  EXPECT_FALSE(soundFileDuration(tmp.folder() + "/missing.wav"));
  EXPECT_FALSE(soundFileDuration(""));
}

// "1L:paused 2:playing": each live instance, by id, with L for a loop and its state.
std::string effectSummary(const RecordingAudioBackend& b) {
  std::string s;
  for (const EffectState& e : b.effects()) {
    // Each live instance must be in exactly one of the two states; a finished or stopped one must
    // not be listed at all.
    EXPECT_NE(e.playing, e.paused) << "effect " << e.id;
    if (!s.empty()) s += ' ';
    s += std::to_string(e.id) + (e.loop ? "L" : "") + ":" +
         (e.playing       ? "playing"
          : e.pausedByAll ? "paused-all"
                          : "paused");
  }
  return s;
}

// Shared by the effect and music tests. The script gets a fresh backend and a playable file, and
// its calls alone lead to the expected summary.
struct ScriptCase {
  const char* name;
  std::function<void(RecordingAudioBackend&, const std::string& file)> script;
  const char* expected;
};

// An effect remembers whether pause-all or a call with its id paused it, and resume-all wakes only
// the first kind. The cases mix both pauses in different orders.
TEST(RecordingAudioBackend, PausesResumesAndStopsEffects) {
  TempFolder tmp;
  const std::string file = tmp.write("loop.wav", audio_test::wav({}));
  // Loops do not run out, so the state depends on the calls alone.
  auto loop = [](RecordingAudioBackend& b, unsigned id, const std::string& f) {
    b.playEffect(id, f, true, 1, 0, 1);
  };
  const std::vector<ScriptCase> cases = {
      {"a paused loop stays paused through pause-all and resume-all",
       [&](auto& b, auto& f) {
         // Effect 1 is paused by id before pause-all comes, so pause-all must not take over its
         // mark; if it did, resume-all would wake it.
         loop(b, 1, f);
         b.pauseEffect(1);
         loop(b, 2, f);
         b.pauseAllEffects();
         b.resumeAllEffects();
       },
       "1L:paused 2L:playing"},
      {"pause-all marks what it paused",
       [&](auto& b, auto& f) {
         loop(b, 1, f);
         b.pauseEffect(1);
         loop(b, 2, f);
         b.pauseAllEffects();
       },
       "1L:paused 2L:paused-all"},
      {"resume by id wakes an effect paused by pause-all",
       [&](auto& b, auto& f) {
         // Resuming by id touches one effect and leaves the other waiting for resume-all.
         loop(b, 1, f);
         loop(b, 2, f);
         b.pauseAllEffects();
         b.resumeEffect(1);
       },
       "1L:playing 2L:paused-all"},
      {"a pause by id during pause-all outlasts resume-all",
       [&](auto& b, auto& f) {
         // The later pause by id replaces the pause-all mark, so resume-all no longer applies to
         // this effect.
         loop(b, 1, f);
         b.pauseAllEffects();
         b.pauseEffect(1);
         b.resumeAllEffects();
       },
       "1L:paused"},
      {"an effect started during pause-all plays",
       [&](auto& b, auto& f) {
         // Pause-all acts on the effects present at that moment. It is not a lasting mode that
         // holds back new ones.
         loop(b, 1, f);
         b.pauseAllEffects();
         b.playEffect(2, f, false, 1, 0, 1);
       },
       "1L:paused-all 2:playing"},
      {"stop by id",
       [&](auto& b, auto& f) {
         loop(b, 1, f);
         loop(b, 2, f);
         b.stopEffect(1);
       },
       "2L:playing"},
      {"stop all clears playing and paused",
       [&](auto& b, auto& f) {
         // By the end there is one effect of each kind: paused by id, paused by pause-all, and
         // playing.
         loop(b, 1, f);
         b.pauseEffect(1);
         loop(b, 2, f);
         b.pauseAllEffects();
         loop(b, 3, f);
         b.stopAllEffects();
       },
       ""},
      {"unknown ids are ignored",
       [&](auto& b, auto& f) {
         // Effect 1 is there to show that calls with a wrong id do not reach a neighbour.
         loop(b, 1, f);
         b.pauseEffect(7);
         b.resumeEffect(7);
         b.stopEffect(7);
       },
       "1L:playing"},
      {"a missing file never plays",
       [&](auto& b, auto&) {
         // No instance is made for the id, so neither resume has anything to wake.
         loop(b, 1, "");
         b.resumeEffect(1);
         b.resumeAllEffects();
       },
       ""},
  };
  for (const ScriptCase& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingAudioBackend b;
    c.script(b, file);
    EXPECT_EQ(effectSummary(b), c.expected);
  }
}

// "playing loop.wav L", "paused ...", or "stopped"; checks the query agrees with the state.
std::string musicSummary(const RecordingAudioBackend& b) {
  const MusicState m = b.music();
  // The query and the state are two ways to ask the same thing and must not drift apart.
  EXPECT_EQ(b.isMusicPlaying(), m.playing);
  EXPECT_FALSE(m.playing && m.paused);
  // Neither playing nor paused counts as stopped, whatever file the state may still name.
  if (!m.playing && !m.paused) return "stopped";
  // Only the file name is kept, because the temporary folder differs between machines and tests.
  return std::string(m.playing ? "playing " : "paused ") +
         std::filesystem::path(m.file).filename().string() + (m.loop ? " L" : "");
}

// There is a single music slot, so each play replaces what was there, paused or not. The expected
// strings show the file, the state and the loop flag left after the script.
TEST(RecordingAudioBackend, PlaysPausesAndStopsMusic) {
  TempFolder tmp;
  const std::string a = tmp.write("a.wav", audio_test::wav({}));  // 0.5 s
  const std::string b = tmp.write("b.wav", audio_test::wav({}));
  const std::vector<ScriptCase> cases = {
      {"play", [&](auto& r, auto&) { r.playMusic(a, true); }, "playing a.wav L"},
      {"a paused music is not playing",
       [&](auto& r, auto&) {
         r.playMusic(a, true);
         r.pauseMusic();
       },
       "paused a.wav L"},
      {"resume",
       [&](auto& r, auto&) {
         r.playMusic(a, true);
         r.pauseMusic();
         r.resumeMusic();
       },
       "playing a.wav L"},
      {"stop, then resume does nothing",
       [&](auto& r, auto&) {
         // Stopping also ends the pause; otherwise the resume would bring the music back.
         r.playMusic(a, true);
         r.pauseMusic();
         r.stopMusic();
         r.resumeMusic();
       },
       "stopped"},
      {"pause with nothing loaded",
       [&](auto& r, auto&) {
         r.pauseMusic();
         r.resumeMusic();
       },
       "stopped"},
      {"a new music replaces the old",
       [&](auto& r, auto&) {
         // The pause belongs to the old music and must not carry over to the new one.
         r.playMusic(a, true);
         r.pauseMusic();
         r.playMusic(b, false);
       },
       "playing b.wav"},
      {"a missing file plays nothing",
       [&](auto& r, auto&) {
         // A play that fails still ends the music before it.
         r.playMusic(a, true);
         r.playMusic("", true);
       },
       "stopped"},
      {"a single pass ends after its duration",
       [&](auto& r, auto&) {
         // One step of exactly the clip's 0.5 s is enough: the music ends on reaching its length,
         // not only after passing it.
         r.playMusic(a, false);
         r.update(0.5);
       },
       "stopped"},
      {"a loop never ends",
       [&](auto& r, auto&) {
         r.playMusic(a, true);
         // A hundred seconds on a clip of half a second, many times its length.
         for (int i = 0; i < 100; ++i) r.update(1.0);
       },
       "playing a.wav L"},
      {"paused time does not count",
       [&](auto& r, auto&) {
         // Only 0.25 + 0.2 = 0.45 s count towards the 0.5 s. If the ten paused seconds counted
         // too, the music would have ended.
         r.playMusic(a, false);
         r.update(0.25);
         r.pauseMusic();
         r.update(10.0);
         r.resumeMusic();
         r.update(0.2);
       },
       "playing a.wav"},
  };
  for (const ScriptCase& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingAudioBackend r;
    c.script(r, a);
    EXPECT_EQ(musicSummary(r), c.expected);
  }
}

// Runs single passes to the exact frame on which they end, then checks that pauses stop the clock.
TEST(RecordingAudioBackend, SinglePassEffectEndsAfterItsDuration) {
  TempFolder tmp;
  const std::string halfSecond = tmp.write("half.wav", audio_test::wav({}));
  // These bytes are neither WAV nor MP3, so no length can be read from the file.
  const std::string unknown = tmp.write("unknown.mp3", Bytes(64, 'x'));
  const std::string cbr = tmp.write("cbr.mp3", audio_test::repeat(mpeg1Frame(), 40));
  struct Case {
    std::string file;
    int lastFrameHeard;  // at 60 frames a second
  };
  // At 60 frames a second, 0.5 s ends on frame 30, so 29 is the last one heard. The file of
  // unknown length ends on frame 60, as if it lasted one second. The MP3 lasts 40 * 417 * 8 /
  // 128000 = 1.0425 s, or 62.55 frames, and so ends on frame 63.
  for (const Case& c : {Case{halfSecond, 29}, Case{unknown, 59}, Case{cbr, 62}}) {
    SCOPED_TRACE(c.file);
    RecordingAudioBackend b;
    b.playEffect(1, c.file, false, 1, 0, 1);
    // The same file as a loop must outlive the single pass, which shows that the length ends only
    // the latter.
    b.playEffect(2, c.file, true, 1, 0, 1);
    for (int frame = 1; frame <= c.lastFrameHeard; ++frame) b.update(1.0 / 60);
    // Fatal, as the next line reads through the pointer.
    ASSERT_NE(b.effect(1), nullptr);
    EXPECT_TRUE(b.effect(1)->playing);
    b.update(1.0 / 60);
    EXPECT_EQ(b.effect(1), nullptr);
    EXPECT_EQ(effectSummary(b), "2L:playing");
  }

  // Paused time does not count, whichever way the effect was paused.
  RecordingAudioBackend b;
  b.playEffect(1, halfSecond, false, 1, 0, 1);
  b.playEffect(2, halfSecond, false, 1, 0, 1);
  b.update(0.25);
  b.pauseEffect(1);
  // Effect 1 already has its own pause, so only effect 2 gets the pause-all mark, as the summary
  // below shows.
  b.pauseAllEffects();
  b.update(5.0);
  // A negative or NaN step must not disturb the positions; the sums below rely on exactly 0.25 s
  // having been heard.
  b.update(-1.0);
  b.update(std::nan(""));
  EXPECT_EQ(effectSummary(b), "1:paused 2:paused-all");
  b.resumeEffect(1);
  b.resumeAllEffects();
  // 0.25 + 0.2 = 0.45 s, so both are still playing. The next 0.05 s brings them to 0.5 s.
  b.update(0.2);
  EXPECT_EQ(b.playingEffectCount(), 2u);
  b.update(0.05);
  // effectCount covers paused instances too, so 0 means that both are gone and not merely silent.
  EXPECT_EQ(b.effectCount(), 0u);
}

}  // namespace
}  // namespace eng
