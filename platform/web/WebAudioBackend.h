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
// A browser that cannot make an audio context (no Web Audio, or one refused by a policy) is told
// by the page at the first gesture; the host then puts the engine's recording backend in this
// one's place, handing it the music (music()), and the game plays silent.
#pragma once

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

  void update(double) override {}

  // The music as the game asked for it (file, loop, paused), whether or not it is heard yet.
  const eng::MusicState& music() const { return music_; }

  // The page's visibility: a hidden page is silent (the context is suspended) until it shows.
  static void setPageVisible(bool visible);

 private:
  eng::MusicState music_;
};

}  // namespace web
