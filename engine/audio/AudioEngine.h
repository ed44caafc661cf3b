// The game's only way to make sound: background music and sound effects by asset name. The engine
// resolves names through FileUtils, numbers the effect instances itself and forwards every call to
// the backend a host installs (recording for headless runs, a mixer on the desktop, ...). Every
// call is also reported to an observer, which the automation driver turns into its audio trace.
// The grown-ups' mute of the music and of the effects is honoured here, for every sound of the
// game, so that no game code has to ask. So is the music's ducking: while a voice plays (the
// sounds named by setDuckingSounds) the music steps down, and every backend hears it as the
// music's volume.
//
// Game code runs on one thread; so does this engine and whatever backend it holds.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace eng {

// What a host plugs in to produce (or record) sound. Paths are full paths, already resolved; an
// empty path means the asset is missing: the call must succeed and play nothing (an effect then
// never plays, the music then reports not playing). Volumes and gains are linear, 1 being the
// asset's own loudness; the game passes values above 1 (effects volume 1.2), which a backend maps
// into its own range. Pan runs from -1 (left) to 1 (right); pitch is a playback-rate factor.
class AudioBackend {
 public:
  virtual ~AudioBackend() = default;

  virtual void playMusic(const std::string& path, bool loop) = 0;
  virtual void stopMusic() = 0;
  virtual void pauseMusic() = 0;
  virtual void resumeMusic() = 0;
  // True only while the music is audible: a paused music is not playing.
  virtual bool isMusicPlaying() const = 0;
  virtual void setMusicVolume(float volume) = 0;

  // `id` is chosen by the AudioEngine (never 0, never reused), so that every backend reports the
  // same ids for the same calls. Ids the backend does not know (finished, stopped, missing files)
  // are ignored by the by-id operations.
  virtual void playEffect(unsigned id, const std::string& path, bool loop, float pitch, float pan,
                          float gain) = 0;
  virtual void pauseEffect(unsigned id) = 0;
  virtual void resumeEffect(unsigned id) = 0;
  virtual void stopEffect(unsigned id) = 0;
  // Pauses what plays now; resumeAllEffects resumes exactly those, so an effect paused on its own
  // (a paused looping tool sound) stays paused until it is resumed by id.
  virtual void pauseAllEffects() = 0;
  virtual void resumeAllEffects() = 0;
  virtual void stopAllEffects() = 0;
  virtual void setEffectsVolume(float volume) = 0;

  // Called once per frame by the host with the frame's duration in seconds.
  virtual void update(double dt) = 0;
};

// One reported call. Only the fields that belong to `op` are meaningful; the others keep their
// defaults. `file` is the asset name the game passed, not the resolved path.
struct AudioEvent {
  std::string op;  // playEffect, pauseEffect, resumeEffect, stopEffect, stopAllEffects,
                   // pauseAllEffects, resumeAllEffects, playMusic, stopMusic, pauseMusic,
                   // resumeMusic, musicVolume, effectsVolume, musicDuck
  std::string file;
  bool loop = false;
  float pitch = 1.0f;
  float pan = 0.0f;
  float gain = 1.0f;
  unsigned id = 0;
  // musicVolume, effectsVolume: the volume the game set. musicDuck: the music's volume as the
  // backend now plays it (0 while muted), with `gain` the ducking's factor on musicVolume.
  float value = 0.0f;
  // playMusic and playEffect only: the call was made while its kind of sound was muted, so the
  // backend played nothing audible (an effect not at all, the music at volume 0).
  bool muted = false;
};

class AudioEngine {
 public:
  using Observer = std::function<void(const AudioEvent&)>;

  // The process's engine, which the game uses. Separate instances exist only for tests.
  static AudioEngine& shared();

  AudioEngine();
  ~AudioEngine();
  AudioEngine(const AudioEngine&) = delete;
  AudioEngine& operator=(const AudioEngine&) = delete;

  // Takes ownership of `backend` and hands it the current music and effects volumes (the music's
  // as 0 while it is muted). Null puts back the stand-in that is there from the start: a silent
  // RecordingAudioBackend, so queries still answer as a device would and nothing ever crashes for
  // want of a backend.
  void setBackend(std::unique_ptr<AudioBackend> backend);
  // The installed backend (the stand-in when none was installed); owned by this engine, valid
  // until the next setBackend or the engine's end.
  AudioBackend& backend() { return *backend_; }

  // Receives every call after it has been forwarded; an empty observer stops the reports. The
  // observer must not call back into this engine.
  void setObserver(Observer observer);

  // `name` is an asset name, e.g. "background2.mp3". A new music replaces the current one. A
  // missing file, or one that is neither a WAV nor an MP3 whose length can be read, plays nothing
  // (as the backend decides) and logs one warning (tag "audio") per name, or per file, for the
  // engine's life: the game replays the same few names thousands of times.
  void playMusic(const std::string& name, bool loop);
  void stopMusic();
  void pauseMusic();
  void resumeMusic();
  // A query: not reported to the observer.
  bool isBackgroundMusicPlaying() const;
  // Negative or non-finite volumes count as 0; values above 1 are kept.
  void setMusicVolume(float volume);
  float musicVolume() const { return musicVolume_; }

  // Returns the new instance's id: 1 for the first effect, then counting up, also when the asset
  // is missing (that instance just never plays; warned as for playMusic). Out-of-range arguments
  // reach the backend as the nearest sound value (see the .cpp); the observer sees them as passed.
  unsigned playEffect(const std::string& name, bool loop = false, float pitch = 1.0f,
                      float pan = 0.0f, float gain = 1.0f);
  void pauseEffect(unsigned id);
  void resumeEffect(unsigned id);
  void stopEffect(unsigned id);
  void pauseAllEffects();
  void resumeAllEffects();
  void stopAllEffects();
  void setEffectsVolume(float volume);
  float effectsVolume() const { return effectsVolume_; }

  // Mute, set from the game's sound settings; not reported to the observer. Both start unmuted.
  //
  // Muted music goes on playing at volume 0, so isBackgroundMusicPlaying stays true (the game's
  // once-a-second check does not restart it) and unmuting brings it back where it has got to, at
  // musicVolume(); setMusicVolume meanwhile is kept for then.
  void setMusicMuted(bool muted);
  bool musicMuted() const { return musicMuted_; }
  // Muting stops every effect the backend holds. While muted, playEffect still hands out a new
  // id and reports the call, but the backend never hears of it (the by-id calls that follow then
  // name an id it does not know, which it ignores). Unmuting brings back no effect: the next
  // playEffect is heard.
  void setEffectsMuted(bool muted);
  bool effectsMuted() const { return effectsMuted_; }

  // Effects whose asset names are given here are a voice the child should hear over the music:
  // while one plays, the music steps down by kDuckDepthDb (over kDuckDownSeconds, linearly in
  // dB) and comes back up over kDuckUpSeconds once the last one has ended, been stopped or
  // been muted. A voice's end is its file's length after its start, paused time not counted
  // (1 s when the length cannot be read). Replaces the names given before; none at the start.
  void setDuckingSounds(const std::vector<std::string>& names);
  static constexpr float kDuckDepthDb = 11.0f;
  static constexpr double kDuckDownSeconds = 0.05;
  static constexpr double kDuckUpSeconds = 0.3;
  // The ducking's current factor on the music's volume: 1 when no voice plays.
  float musicDuckGain() const;

  // Called by the host once per frame with the frame's duration in seconds. Not reported, but
  // each step of the music's ducking it makes is (op musicDuck).
  void update(double dt);

 private:
  // The full path of an asset for the backend (empty when missing); says once what is wrong with
  // it.
  std::string soundPath(const std::string& name, const char* call);
  void report(const AudioEvent& event) const;
  void report(const char* op) const;
  float backendMusicVolume() const { return musicMuted_ ? 0.0f : musicVolume_ * musicDuckGain(); }
  // The voices that play now, by effect id.
  struct Voice {
    double remaining = 0.0;  // seconds; a looping voice lasts until it is stopped
    bool loop = false;
    bool paused = false;
    bool pausedByAll = false;
  };
  void stepDucking(double dt);

  std::unique_ptr<AudioBackend> backend_;
  Observer observer_;
  unsigned lastEffectId_ = 0;
  float musicVolume_ = 1.0f;
  float effectsVolume_ = 1.0f;
  bool musicMuted_ = false;
  bool effectsMuted_ = false;
  // Names said missing, and files whose header has been read: each is checked once. Both hold
  // at most the names the game's code asks for and the files of its asset folder.
  std::unordered_set<std::string> missingSaid_;
  std::unordered_set<std::string> filesChecked_;
  std::unordered_set<std::string> duckingSounds_;
  std::unordered_map<std::string, double> voiceDurations_;  // by resolved path
  std::map<unsigned, Voice> voices_;
  float duckDb_ = 0.0f;  // 0 down to -kDuckDepthDb
};

}  // namespace eng
