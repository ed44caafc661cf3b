/*
 * Passes each audio call straight to the page's JavaScript as numbers and string pointers, and
 * keeps a C++ copy of the music's state alone. Changes to the music update `music_` before the
 * page is told, so the host can hand that state to another backend. Effects and volumes leave no
 * record here.
 */
#include "platform/web/WebAudioBackend.h"

#include <emscripten.h>

namespace web {

void WebAudioBackend::playMusic(const std::string& path, bool loop) {
  music_ = {};
  music_.file = path;
  music_.loop = loop;
  // `UTF8ToString` makes a JavaScript string during the call, so the pointer need not outlive it;
  // `!!` turns the number back into a boolean.
  EM_ASM({ Module.tsAudio.playMusic(UTF8ToString($0), !!$1); }, path.c_str(), loop);
}

void WebAudioBackend::stopMusic() {
  music_ = {};
  EM_ASM({ Module.tsAudio.stopMusic(); });
}

void WebAudioBackend::pauseMusic() {
  // An empty file name means no music, so there is no pause to record.
  if (!music_.file.empty()) music_.paused = true;
  EM_ASM({ Module.tsAudio.pauseMusic(); });
}

void WebAudioBackend::resumeMusic() {
  music_.paused = false;
  EM_ASM({ Module.tsAudio.resumeMusic(); });
}

bool WebAudioBackend::isMusicPlaying() const {
  // Asks the page, since `music_` does not learn when a single play ends.
  return EM_ASM_INT({ return Module.tsAudio.isMusicPlaying() ? 1 : 0; }) != 0;
}

void WebAudioBackend::setMusicVolume(float volume) {
  EM_ASM({ Module.tsAudio.setMusicVolume($0); }, volume);
}

void WebAudioBackend::playEffect(unsigned id, const std::string& path, bool loop, float pitch,
                                 float pan, float gain) {
  EM_ASM({ Module.tsAudio.playEffect($0, UTF8ToString($1), !!$2, $3, $4, $5); }, id, path.c_str(),
         loop, pitch, pan, gain);
}

void WebAudioBackend::pauseEffect(unsigned id) {
  EM_ASM({ Module.tsAudio.pauseEffect($0); }, id);
}

void WebAudioBackend::resumeEffect(unsigned id) {
  EM_ASM({ Module.tsAudio.resumeEffect($0); }, id);
}

void WebAudioBackend::stopEffect(unsigned id) {
  EM_ASM({ Module.tsAudio.stopEffect($0); }, id);
}

void WebAudioBackend::pauseAllEffects() {
  EM_ASM({ Module.tsAudio.pauseAllEffects(); });
}

void WebAudioBackend::resumeAllEffects() {
  EM_ASM({ Module.tsAudio.resumeAllEffects(); });
}

void WebAudioBackend::stopAllEffects() {
  EM_ASM({ Module.tsAudio.stopAllEffects(); });
}

void WebAudioBackend::setEffectsVolume(float volume) {
  EM_ASM({ Module.tsAudio.setEffectsVolume($0); }, volume);
}

// Static, so it works whichever backend is installed.
void WebAudioBackend::setPageVisible(bool visible) {
  EM_ASM({ Module.tsAudio.setPageVisible(!!$0); }, visible);
}

}  // namespace web
