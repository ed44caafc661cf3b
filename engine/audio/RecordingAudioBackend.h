// A silent backend that keeps exactly what a device would be doing: which music and which effect
// instances play, which are paused, which loop, and the volumes. The headless host and the tests
// use it; the AudioEngine also keeps one as its stand-in until a host installs a backend.
//
// Time passes only through update(): a non-looping sound ends once its duration has been played
// (paused time does not count), and is then forgotten, like a stopped one. Durations come from the
// file's header (WAV sizes, MP3 frame headers); a file of unknown duration lasts 1 s. Pitch and pan
// are recorded but do not change how long a sound lasts.
//
// On request (startMix) it also mixes what it plays, as the window's mixer does: each voice at
// its volume (clamped to 1) times the mix headroom, summed, through the output limiter. Tests use
// this to measure the loudest moments of the game; the mix is mono, which is the louder side of
// the window's stereo (a pan only ever lowers one side there), and pitch is ignored as there.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/audio/AudioEngine.h"
#include "engine/audio/OutputLimiter.h"

namespace eng {

// The playing time of a WAV or MP3 file in seconds, read from its header without decoding (for an
// MP3 from its Xing/Info or VBRI frame count, else from the first frame's bit rate and the size of
// the audio data). Nothing when the file is missing, unreadable or of another kind.
std::optional<double> soundFileDuration(const std::string& path);

struct EffectState {
  unsigned id = 0;
  std::string file;  // the resolved path
  bool loop = false;
  float pitch = 1.0f;
  float pan = 0.0f;
  float gain = 1.0f;
  bool playing = false;      // audible: started and not paused
  bool paused = false;       // paused by id or by pauseAllEffects
  bool pausedByAll = false;  // paused by pauseAllEffects only: resumeAllEffects resumes it
  double duration = 0.0;     // seconds, one pass through the file
  double remaining = 0.0;    // seconds left to play; looping effects never run out
};

struct MusicState {
  std::string file;  // the resolved path; empty when no music is loaded
  bool loop = false;
  bool playing = false;  // audible: loaded and not paused
  bool paused = false;
  float volume = 1.0f;
  double duration = 0.0;   // seconds, one pass through the file
  double remaining = 0.0;  // seconds left of a non-looping music
};

class RecordingAudioBackend : public AudioBackend {
 public:
  static constexpr int kMixRate = 44100;
  // A sound's samples for the mix: mono at kMixRate, full scale 1. Nothing when it cannot be
  // decoded; that sound then adds silence.
  using SampleLoader = std::function<std::optional<std::vector<float>>(const std::string& path)>;
  struct MixStats {
    std::size_t frames = 0;
    float peak = 0.0f;          // the loudest output sample
    float sumPeak = 0.0f;       // the loudest sum at full level, before headroom and limiter
    std::size_t fullScale = 0;  // output samples at full scale (|s| >= 1)
  };

  void playMusic(const std::string& path, bool loop) override;
  void stopMusic() override;
  void pauseMusic() override;
  void resumeMusic() override;
  bool isMusicPlaying() const override { return music_.playing; }
  void setMusicVolume(float volume) override { music_.volume = volume; }

  void playEffect(unsigned id, const std::string& path, bool loop, float pitch, float pan,
                  float gain) override;
  void pauseEffect(unsigned id) override;
  void resumeEffect(unsigned id) override;
  void stopEffect(unsigned id) override;
  void pauseAllEffects() override;
  void resumeAllEffects() override;
  void stopAllEffects() override;
  void setEffectsVolume(float volume) override { effectsVolume_ = volume; }

  // Non-positive or non-finite steps are ignored.
  void update(double dt) override;

  MusicState music() const { return music_; }
  float musicVolume() const { return music_.volume; }
  float effectsVolume() const { return effectsVolume_; }

  // The live instance with this id, or null once it has ended, been stopped, or never played
  // (missing file). The pointer is valid until the next call that changes this backend.
  const EffectState* effect(unsigned id) const;
  // Every live instance, in id order (the order they were started).
  std::vector<EffectState> effects() const;
  std::size_t effectCount() const { return effects_.size(); }
  std::size_t playingEffectCount() const;
  std::size_t pausedEffectCount() const;

  // From now on each update() also mixes the time it covers, of what plays then.
  void startMix(SampleLoader loader);
  const MixStats& mixStats() const { return mixStats_; }

 private:
  double durationOf(const std::string& path);
  const std::vector<float>& samplesOf(const std::string& path);
  void mix(double dt);

  MusicState music_;
  std::map<unsigned, EffectState> effects_;
  float effectsVolume_ = 1.0f;
  // Durations by path: games replay the same few files thousands of times.
  std::unordered_map<std::string, double> durations_;

  SampleLoader loader_;
  std::unique_ptr<OutputLimiter> limiter_;
  std::unordered_map<std::string, std::vector<float>> samples_;  // by path, empty when undecodable
  std::map<unsigned, std::size_t> mixAt_;                        // each effect's next sample
  std::size_t musicAt_ = 0;
  double mixedSeconds_ = 0.0;
  MixStats mixStats_;
  std::vector<float> mixBuffer_;
};

}  // namespace eng
