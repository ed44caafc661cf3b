#include "engine/audio/AudioEngine.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/audio/RecordingAudioBackend.h"
#include "engine/base/Log.h"
#include "engine/core/FileUtils.h"

namespace eng {
namespace {

// Backends talk to mixers and device APIs that misbehave on NaN or negative levels, so they only
// ever receive sound values; the observer still sees what the game passed.
float soundLevel(float v) {
  // There is no upper limit: 1.2 stays 1.2, while -0.5 and NaN become 0.
  return std::isfinite(v) && v > 0.0f ? v : 0.0f;
}
float soundPitch(float v) {
  // A rate of 0 or less has no meaning as a playback speed, so it falls back to normal speed.
  return std::isfinite(v) && v > 0.0f ? v : 1.0f;
}
float soundPan(float v) {
  // Infinity goes to the centre, not to a side; only finite values are clamped, so 3 becomes 1.
  return std::isfinite(v) ? std::clamp(v, -1.0f, 1.0f) : 0.0f;
}

std::string resolve(const std::string& name) {
  return FileUtils::shared().fullPathForFilename(name);
}

}  // namespace

AudioEngine& AudioEngine::shared() {
  static AudioEngine engine;
  return engine;
}

AudioEngine::AudioEngine() : backend_(std::make_unique<RecordingAudioBackend>()) {}

AudioEngine::~AudioEngine() = default;

void AudioEngine::setBackend(std::unique_ptr<AudioBackend> backend) {
  // The assignment destroys the previous backend, and what it was playing is not started again on
  // the new one.
  backend_ = backend ? std::move(backend) : std::make_unique<RecordingAudioBackend>();
  // A new backend knows neither level, so both are handed over before it gets any sound to play.
  backend_->setMusicVolume(backendMusicVolume());
  backend_->setEffectsVolume(effectsVolume_);
}

void AudioEngine::setObserver(Observer observer) {
  observer_ = std::move(observer);
}

// The path is returned even when the file proves unreadable; only a missing asset gives an empty
// one. The backend decides what to do with either.
std::string AudioEngine::soundPath(const std::string& name, const char* call) {
  std::string path = resolve(name);
  if (path.empty()) {
    // Said by name and not remembered as checked: in the browser a sound's package may still be
    // on its way, and the file is read once it is there.
    if (missingSaid_.insert(name).second)
      log(LogPriority::Warn, "audio",
          "sound not found: " + name + " (asked for by AudioEngine::" + call + ")");
  } else if (filesChecked_.insert(path).second && !soundFileDuration(path)) {
    log(LogPriority::Warn, "audio",
        "sound unreadable: " + name + " (asked for by AudioEngine::" + call + "): " + path +
            " is neither a WAV nor an MP3 file whose length can be read");
  }
  return path;
}

void AudioEngine::report(const AudioEvent& event) const {
  if (observer_) observer_(event);
}

// For calls that carry no arguments. It leaves before building an event that nobody would receive.
void AudioEngine::report(const char* op) const {
  if (!observer_) return;
  AudioEvent event;
  event.op = op;
  observer_(event);
}

void AudioEngine::playMusic(const std::string& name, bool loop) {
  // Forwarded while muted too: the backend's music volume is already 0 then, and the track has to
  // advance for unmuting to find it further on.
  backend_->playMusic(soundPath(name, "playMusic"), loop);
  AudioEvent event;
  event.op = "playMusic";
  event.file = name;
  event.loop = loop;
  event.muted = musicMuted_;
  report(event);
}

void AudioEngine::stopMusic() {
  backend_->stopMusic();
  report("stopMusic");
}

void AudioEngine::pauseMusic() {
  backend_->pauseMusic();
  report("pauseMusic");
}

void AudioEngine::resumeMusic() {
  backend_->resumeMusic();
  report("resumeMusic");
}

bool AudioEngine::isBackgroundMusicPlaying() const {
  return backend_->isMusicPlaying();
}

void AudioEngine::setMusicVolume(float volume) {
  // The cleaned value is stored even while muted, when the backend is sent 0; setMusicMuted(false)
  // sends the stored one later.
  musicVolume_ = soundLevel(volume);
  backend_->setMusicVolume(backendMusicVolume());
  AudioEvent event;
  event.op = "musicVolume";
  event.value = volume;
  report(event);
}

unsigned AudioEngine::playEffect(const std::string& name, bool loop, float pitch, float pan,
                                 float gain) {
  // 0 is the game's "no sound yet" (its members start zero-filled), so a wrap skips it.
  if (++lastEffectId_ == 0) lastEffectId_ = 1;
  const unsigned id = lastEffectId_;
  // Checked while muted too: the file is missing all the same.
  const std::string path = soundPath(name, "playEffect");
  if (!effectsMuted_) {
    backend_->playEffect(id, path, loop, soundPitch(pitch), soundPan(pan), soundLevel(gain));
    if (!path.empty() && duckingSounds_.count(name)) {
      auto known = voiceDurations_.find(path);
      if (known == voiceDurations_.end())
        known = voiceDurations_.emplace(path, soundFileDuration(path).value_or(1.0)).first;
      Voice voice;
      voice.remaining = known->second;
      voice.loop = loop;
      voices_[id] = voice;
    }
  }
  AudioEvent event;
  event.op = "playEffect";
  event.file = name;
  event.loop = loop;
  event.pitch = pitch;
  event.pan = pan;
  event.gain = gain;
  event.id = id;
  event.muted = effectsMuted_;
  report(event);
  return id;
}

void AudioEngine::pauseEffect(unsigned id) {
  backend_->pauseEffect(id);
  if (auto it = voices_.find(id); it != voices_.end()) {
    it->second.paused = true;
    it->second.pausedByAll = false;
  }
  AudioEvent event;
  event.op = "pauseEffect";
  event.id = id;
  report(event);
}

void AudioEngine::resumeEffect(unsigned id) {
  backend_->resumeEffect(id);
  if (auto it = voices_.find(id); it != voices_.end()) {
    it->second.paused = false;
    it->second.pausedByAll = false;
  }
  AudioEvent event;
  event.op = "resumeEffect";
  event.id = id;
  report(event);
}

void AudioEngine::stopEffect(unsigned id) {
  backend_->stopEffect(id);
  voices_.erase(id);
  AudioEvent event;
  event.op = "stopEffect";
  event.id = id;
  report(event);
}

void AudioEngine::pauseAllEffects() {
  backend_->pauseAllEffects();
  for (auto& [id, v] : voices_) {
    if (v.paused) continue;
    v.paused = true;
    v.pausedByAll = true;
  }
  report("pauseAllEffects");
}

void AudioEngine::resumeAllEffects() {
  backend_->resumeAllEffects();
  for (auto& [id, v] : voices_) {
    if (!v.pausedByAll) continue;
    v.paused = false;
    v.pausedByAll = false;
  }
  report("resumeAllEffects");
}

void AudioEngine::stopAllEffects() {
  backend_->stopAllEffects();
  voices_.clear();
  report("stopAllEffects");
}

void AudioEngine::setEffectsVolume(float volume) {
  effectsVolume_ = soundLevel(volume);
  backend_->setEffectsVolume(effectsVolume_);
  AudioEvent event;
  event.op = "effectsVolume";
  event.value = volume;
  report(event);
}

void AudioEngine::setMusicMuted(bool muted) {
  musicMuted_ = muted;
  // Called after the flag changes, because backendMusicVolume reads it.
  backend_->setMusicVolume(backendMusicVolume());
}

void AudioEngine::setEffectsMuted(bool muted) {
  if (muted && !effectsMuted_) {
    backend_->stopAllEffects();
    voices_.clear();
  }
  effectsMuted_ = muted;
}

void AudioEngine::setDuckingSounds(const std::vector<std::string>& names) {
  duckingSounds_ = std::unordered_set<std::string>(names.begin(), names.end());
}

float AudioEngine::musicDuckGain() const {
  return std::pow(10.0f, duckDb_ / 20.0f);
}

void AudioEngine::update(double dt) {
  backend_->update(dt);
  if (std::isfinite(dt) && dt > 0.0) stepDucking(dt);
}

void AudioEngine::stepDucking(double dt) {
  for (auto it = voices_.begin(); it != voices_.end();) {
    Voice& v = it->second;
    if (!v.paused && !v.loop) v.remaining -= dt;
    // The same tolerance as the recording backend's: a voice ends on the frame its sound does.
    if (!v.loop && v.remaining <= 1e-9)
      it = voices_.erase(it);
    else
      ++it;
  }
  // Linear in dB, which the ear hears as an even glide; the way down is short so the first
  // syllable is already clear, the way up slower so the music does not jump back.
  const float before = duckDb_;
  if (!voices_.empty())
    duckDb_ = std::max(-kDuckDepthDb, duckDb_ - float(kDuckDepthDb * dt / kDuckDownSeconds));
  else
    duckDb_ = std::min(0.0f, duckDb_ + float(kDuckDepthDb * dt / kDuckUpSeconds));
  // Frame-sum rounding must not leave a last step of a thousandth of a dB.
  if (std::fabs(duckDb_) < 1e-3f) duckDb_ = 0.0f;
  if (std::fabs(duckDb_ + kDuckDepthDb) < 1e-3f) duckDb_ = -kDuckDepthDb;
  if (duckDb_ == before) return;
  backend_->setMusicVolume(backendMusicVolume());
  AudioEvent event;
  event.op = "musicDuck";
  event.value = backendMusicVolume();
  event.gain = musicDuckGain();
  report(event);
}

}  // namespace eng
