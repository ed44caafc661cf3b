#include "platform/web/WebAudioBackend.h"

#include "platform/web/PageScript.h"

namespace web {

void WebAudioBackend::playMusic(const std::string& path, bool loop) {
  music_ = {};
  music_.file = path;
  music_.loop = loop;
  page::audioPlayMusic(path, loop);
}

void WebAudioBackend::stopMusic() {
  music_ = {};
  page::audioStopMusic();
}

void WebAudioBackend::pauseMusic() {
  if (!music_.file.empty()) music_.paused = true;
  page::audioPauseMusic();
}

void WebAudioBackend::resumeMusic() {
  music_.paused = false;
  page::audioResumeMusic();
}

bool WebAudioBackend::isMusicPlaying() const {
  return page::audioIsMusicPlaying();
}

void WebAudioBackend::setMusicVolume(float volume) {
  page::audioSetMusicVolume(volume);
}

void WebAudioBackend::playEffect(unsigned id, const std::string& path, bool loop, float pitch,
                                 float pan, float gain) {
  page::audioPlayEffect(id, path, loop, pitch, pan, gain);
}

void WebAudioBackend::pauseEffect(unsigned id) {
  page::audioPauseEffect(id);
}

void WebAudioBackend::resumeEffect(unsigned id) {
  page::audioResumeEffect(id);
}

void WebAudioBackend::stopEffect(unsigned id) {
  page::audioStopEffect(id);
}

void WebAudioBackend::pauseAllEffects() {
  page::audioPauseAllEffects();
}

void WebAudioBackend::resumeAllEffects() {
  page::audioResumeAllEffects();
}

void WebAudioBackend::stopAllEffects() {
  page::audioStopAllEffects();
}

void WebAudioBackend::setEffectsVolume(float volume) {
  page::audioSetEffectsVolume(volume);
}

void WebAudioBackend::setPageVisible(bool visible) {
  page::audioSetPageVisible(visible);
}

}  // namespace web
