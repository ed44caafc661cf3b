/*
 * Plays the game's sound through the page's audio functions until goSilent puts a
 * RecordingAudioBackend in silent_; from then on playback, volume and update calls go to that
 * object instead. While the page plays, the music asked for and both volumes are noted here, so
 * that the replacement can start from the same state. Effects are passed on without a note.
 */
#include "platform/web/WebAudioBackend.h"

#include "platform/web/PageScript.h"

namespace web {

void WebAudioBackend::playMusic(const std::string& path, bool loop) {
  if (silent_) return silent_->playMusic(path, loop);
  music_ = {};
  music_.file = path;
  music_.loop = loop;
  page::audioPlayMusic(path, loop);
}

// Clearing the record matters to goSilent, which takes an empty file name as no music to carry
// over.
void WebAudioBackend::stopMusic() {
  if (silent_) return silent_->stopMusic();
  music_ = {};
  page::audioStopMusic();
}

void WebAudioBackend::pauseMusic() {
  if (silent_) return silent_->pauseMusic();
  if (!music_.file.empty()) music_.paused = true;
  page::audioPauseMusic();
}

void WebAudioBackend::resumeMusic() {
  if (silent_) return silent_->resumeMusic();
  music_.paused = false;
  page::audioResumeMusic();
}

bool WebAudioBackend::isMusicPlaying() const {
  if (silent_) return silent_->isMusicPlaying();
  return page::audioIsMusicPlaying();
}

void WebAudioBackend::setMusicVolume(float volume) {
  if (silent_) return silent_->setMusicVolume(volume);
  musicVolume_ = volume;
  page::audioSetMusicVolume(volume);
}

void WebAudioBackend::playEffect(unsigned id, const std::string& path, bool loop, float pitch,
                                 float pan, float gain) {
  if (silent_) return silent_->playEffect(id, path, loop, pitch, pan, gain);
  page::audioPlayEffect(id, path, loop, pitch, pan, gain);
}

void WebAudioBackend::pauseEffect(unsigned id) {
  if (silent_) return silent_->pauseEffect(id);
  page::audioPauseEffect(id);
}

void WebAudioBackend::resumeEffect(unsigned id) {
  if (silent_) return silent_->resumeEffect(id);
  page::audioResumeEffect(id);
}

void WebAudioBackend::stopEffect(unsigned id) {
  if (silent_) return silent_->stopEffect(id);
  page::audioStopEffect(id);
}

void WebAudioBackend::pauseAllEffects() {
  if (silent_) return silent_->pauseAllEffects();
  page::audioPauseAllEffects();
}

void WebAudioBackend::resumeAllEffects() {
  if (silent_) return silent_->resumeAllEffects();
  page::audioResumeAllEffects();
}

void WebAudioBackend::stopAllEffects() {
  if (silent_) return silent_->stopAllEffects();
  page::audioStopAllEffects();
}

void WebAudioBackend::setEffectsVolume(float volume) {
  if (silent_) return silent_->setEffectsVolume(volume);
  effectsVolume_ = volume;
  page::audioSetEffectsVolume(volume);
}

void WebAudioBackend::update(double dt) {
  if (silent_) silent_->update(dt);
}

void WebAudioBackend::goSilent() {
  // The notes stop being updated once silent_ is set, so a second run would replace it with one
  // built from old music and volumes.
  if (silent_) return;
  // As a backend put in this one's place would start: the engine's volumes, the music the game
  // asked for (paused if it is), no effect (the page dropped or stopped those it had).
  silent_ = std::make_unique<eng::RecordingAudioBackend>();
  silent_->setMusicVolume(musicVolume_);
  silent_->setEffectsVolume(effectsVolume_);
  if (music_.file.empty()) return;
  silent_->playMusic(music_.file, music_.loop);
  // A looping track paused on the page becomes playMusic(file, true), then pauseMusic(); the pause
  // comes second so that it has a track to act on.
  if (music_.paused) silent_->pauseMusic();
}

// Goes to the page even after goSilent, unlike the playback calls.
void WebAudioBackend::setPageVisible(bool visible) {
  page::audioSetPageVisible(visible);
}

}  // namespace web
