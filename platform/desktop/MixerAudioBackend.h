// The engine's audio interface over SDL2_mixer: MP3 and WAV, one music stream, effects on mixer
// channels. The engine's effect ids map to channels here; an instance is forgotten when it ends,
// is stopped, or loses its channel.
//
// Channels are few, so an effect never falls silent for want of one: a new effect takes a free
// channel, else the channel of the oldest paused instance (a paused tool loop, say), else more
// channels (up to maxChannels), else the channel of the oldest playing instance.
//
// Volumes are linear and clamped to 0..1 (the game's 1.2 plays at full volume); an effect's
// volume is the effects volume times its gain. Every volume enters the mixer at the engine's mix
// headroom (half of MIX_MAX_VOLUME at full volume), so the mixer's 16-bit sum of a few sounds does
// not clip, and the output limiter after the sum gives the level back and keeps it below full
// scale. Pan moves the sound between the speakers; pitch is not supported by the mixer and is
// ignored.
//
// suspend() / unsuspend() are the host's own pause for the background: they pause what is
// audible and later resume exactly that, leaving the game's own pauses as they were.
//
// Threading: create, use and destroy on one thread (the game thread). Only one backend may be
// open at a time in a process: the mixer is a process-wide device.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioEngine.h"
#include "engine/audio/OutputLimiter.h"

struct Mix_Chunk;
typedef struct _Mix_Music Mix_Music;

namespace desktop {

class MixerAudioBackend final : public eng::AudioBackend {
 public:
  struct Config {
    int channels = 16;     // mixer channels at start
    int maxChannels = 64;  // the most it grows to
    int frequency = 44100;
    int bufferFrames = 1024;
  };

  // Opens the audio device through SDL2_mixer (SDL's audio subsystem is started here). Null,
  // with the reason in *error, when there is no device or the mixer cannot start: the caller
  // then plays silently.
  static std::unique_ptr<MixerAudioBackend> open(const Config& config,
                                                 std::string* error = nullptr);
  static std::unique_ptr<MixerAudioBackend> open(std::string* error = nullptr) {
    return open(Config{}, error);
  }
  ~MixerAudioBackend() override;
  MixerAudioBackend(const MixerAudioBackend&) = delete;
  MixerAudioBackend& operator=(const MixerAudioBackend&) = delete;

  void playMusic(const std::string& path, bool loop) override;
  void stopMusic() override;
  void pauseMusic() override;
  void resumeMusic() override;
  bool isMusicPlaying() const override;
  void setMusicVolume(float volume) override;

  void playEffect(unsigned id, const std::string& path, bool loop, float pitch, float pan,
                  float gain) override;
  void pauseEffect(unsigned id) override;
  void resumeEffect(unsigned id) override;
  void stopEffect(unsigned id) override;
  void pauseAllEffects() override;
  void resumeAllEffects() override;
  void stopAllEffects() override;
  void setEffectsVolume(float volume) override;
  void update(double dt) override;

  void suspend();
  void unsuspend();

  // For tests and diagnostics: the instance's channel, or -1 when the id is not live.
  int channelOf(unsigned id) const;
  bool isEffectPlaying(unsigned id) const;  // live, not paused, and the mixer plays it
  bool isEffectPaused(unsigned id) const;
  size_t liveEffectCount() const { return effects_.size(); }
  int channelCount() const { return channels_; }

 private:
  struct Effect {
    int channel = -1;
    bool loop = false;
    float gain = 1.0f;
    bool paused = false;       // by id or by pauseAllEffects
    bool pausedByAll = false;  // resumeAllEffects wakes it
  };
  MixerAudioBackend(const Config& config);
  // The mixer's post-mix hook, on the audio thread: the only user of limiter_ and limited_.
  static void limitOutput(void* self, unsigned char* stream, int bytes);
  void reapFinished();
  int takeChannel();
  void forget(unsigned id);
  Mix_Chunk* chunkFor(const std::string& path);
  void applyVolume(const Effect& e) const;

  Config config_;
  int channels_ = 0;
  std::map<unsigned, Effect> effects_;  // by id: ids count up, so the first is the oldest
  std::vector<unsigned> channelOwner_;  // id on each channel, 0 when free
  std::map<std::string, Mix_Chunk*> chunks_;
  Mix_Music* music_ = nullptr;
  bool musicPaused_ = false;
  float musicVolume_ = 1.0f;
  float effectsVolume_ = 1.0f;
  bool suspended_ = false;
  std::vector<unsigned> suspendedEffects_;
  bool suspendedMusic_ = false;
  std::unique_ptr<eng::OutputLimiter> limiter_;  // null when the device is not 16-bit
  std::vector<float> limited_;
  size_t limiterChannels_ = 1;
};

}  // namespace desktop
