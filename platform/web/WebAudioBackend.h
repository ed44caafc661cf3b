// Music and sound effects through the browser's Web Audio. The browser decodes the MP3 and WAV
// files (read from the page's virtual file system) and keeps them decoded, one buffer per file.
// Browsers let a page make sound only after a user gesture: the audio context is made at the
// first tap or key press (unlockAudio), and until then effects are dropped while the music is
// remembered and starts then. The state lives in the page's JavaScript (platform/web/page/audio.js,
// `Module.tsAudio`); this class forwards the engine's calls to it.
//
// Volumes and gains above 1 are heard as 1 (the loudness of the file); pan is -1 to 1, pitch a
// playback-rate factor. Game thread only, like every backend.
//
// A browser without Web Audio gets the engine's recording backend from the host in place of this
// one. One that cannot make an audio context after all (refused by a policy, or failing half-way)
// is found out at the first gesture: the page says so, and this backend goes silent (goSilent),
// keeping the game's sound from then on in a recording backend of its own, which starts with the
// music the game asked for; the game plays silent.
#pragma once

#include <memory>

#include "engine/audio/AudioEngine.h"
#include "engine/audio/RecordingAudioBackend.h"

namespace web {

class WebAudioBackend final : public eng::AudioBackend {
 public:
  void playMusic(const std::string& path, bool loop) override;
  void stopMusic() override;
  void pauseMusic() override;
  void resumeMusic() override;
  // True while a music is loaded, not paused and not at the end of a single play; also while
  // it waits for the first tap or for its file to decode.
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

  // The page cannot make sound: every call goes to the recording backend from now on.
  void goSilent();

  // The page's visibility: a hidden page is silent (the context is suspended) until it shows.
  static void setPageVisible(bool visible);

 private:
  // The music as the game asked for it (file, loop, paused), whether or not it is heard yet, and
  // the engine's volumes: what the recording backend starts from.
  eng::MusicState music_;
  float musicVolume_ = 1.0f;
  float effectsVolume_ = 1.0f;
  std::unique_ptr<eng::RecordingAudioBackend> silent_;  // once the page has no sound
};

}  // namespace web
