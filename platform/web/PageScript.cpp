// The page scripts' functions the host calls (PageScript.h): each an EM_JS of one call, the only
// place in the host that names a function of platform/web/page/. Texts cross as UTF-8 pointers,
// flags as 0 or 1.
#include "platform/web/PageScript.h"

#include <emscripten.h>

// clang-format off
EM_JS(void, ts_page_first_frame, (), { Module.tsFirstFrame(); });
EM_JS(void, ts_page_run_frames, (), { Module.tsRunFrames(); });
// UTF8ToString copies the text into a JavaScript string, so the C pointers need to hold only until
// the call returns; the same goes for the other texts passed below.
EM_JS(void, ts_page_scene_entered, (const char* screen, const char* opens), {
  Module.tsSceneEntered(UTF8ToString(screen), UTF8ToString(opens));
});
EM_JS(void, ts_page_say, (const char* line), { Module.tsSay(UTF8ToString(line)); });
EM_JS(void, ts_page_mount_storage, (const char* folder), {
  Module.tsMountStorage(UTF8ToString(folder));
});
EM_JS(int, ts_page_trace_asked, (), { return Module.tsTraced ? 1 : 0; });

EM_JS(int, ts_page_storage_persisted, (), { return Module.tsStorage.persisted() ? 1 : 0; });
// An ordinary store passes no argument instead of false, so the page function sees undefined there
// and does what it does by default.
EM_JS(void, ts_page_store, (int leaving), {
  if (leaving) Module.tsStorage.store(true); else Module.tsStorage.store();
});
EM_JS(int, ts_page_download, (const char* path, const char* name), {
  return Module.tsDownload(UTF8ToString(path), UTF8ToString(name)) ? 1 : 0;
});
// Handed back as it is, with no `? 1 : 0`: the answer has three values, and -1 (the bytes come
// later) is truthy and would turn into 1.
EM_JS(int, ts_page_fetch_file, (const char* path, int id), {
  return Module.tsStorage.fetch(UTF8ToString(path), id);
});
EM_JS(void, ts_page_release_file, (const char* path), {
  Module.tsStorage.release(UTF8ToString(path));
});
// The file's bytes through the browser's decoder; the answer comes through
// ts_web_picture_decoded, never inside this call.
EM_JS(void, ts_page_decode_png, (const char* path, int id), {
  var bytes;
  try {
    // FS.readFile throws when the file cannot be read; catching that turns a bad path into the
    // ordinary failed answer, so request `id` is still answered.
    bytes = FS.readFile(UTF8ToString(path));
  } catch (err) {
    bytes = null;
  }
  var answer = function (out) {
    // The picture is copied into the program's heap, where C++ can read it. HEAPU8 is named only
    // after the malloc, since an allocation that grows the memory replaces that view.
    var at = out ? Module._malloc(out.length) : 0;
    if (at) HEAPU8.set(out, at);
    // No picture and no room for it look alike to the receiver: pointer 0 and length 0. A decoded
    // array of 4096 bytes whose malloc fails is reported as (id, 0, 0).
    Module._ts_web_picture_decoded(id, at, at ? out.length : 0);
    // The buffer lives only as long as the call above, so the receiver has to copy what it keeps.
    if (at) Module._free(at);
  };
  if (!bytes) {
    // The failed read is known at once, but the answer waits for a later task, so the caller has
    // returned before it hears about its request.
    setTimeout(answer, 0, null);
    return;
  }
  Module.tsPictures.decodePng(bytes).then(answer, function () { answer(null); });
});

EM_JS(void, ts_page_start_packages, (const char* folder), {
  Module.tsPackages.start(UTF8ToString(folder));
});
EM_JS(int, ts_page_title_package_in, (), {
  return Module.tsPackages.firstIn(function () { Module._ts_web_start(); }) ? 1 : 0;
});
// `!!` gives the page a real boolean. The result passes unconverted, as -1 for a screen no package
// names must stay apart from 1.
EM_JS(int, ts_page_screen_ready, (const char* screen, const char* part, int hurry), {
  return Module.tsPackages.screenReady(UTF8ToString(screen), UTF8ToString(part), !!hurry);
});
EM_JS(void, ts_page_wait_over, (), { Module.tsPackages.waitOver(); });

EM_JS(void, ts_page_context_lost_said, (), { Module.tsContextLostSaid(); });
EM_JS(void, ts_page_cannot_draw, (const char* why), { Module.tsCannotDraw(UTF8ToString(why)); });

// The audio calls go through Module.tsAudio, which has to be set by then; calling a method of an
// undefined object throws.
EM_JS(int, ts_page_audio_available, (), { return Module.tsAudio.available() ? 1 : 0; });
EM_JS(void, ts_page_audio_go_silent, (const char* why), {
  Module.tsAudio.goSilent(UTF8ToString(why));
});
EM_JS(void, ts_page_audio_play_music, (const char* path, int loop), {
  Module.tsAudio.playMusic(UTF8ToString(path), !!loop);
});
EM_JS(void, ts_page_audio_stop_music, (), { Module.tsAudio.stopMusic(); });
EM_JS(void, ts_page_audio_pause_music, (), { Module.tsAudio.pauseMusic(); });
EM_JS(void, ts_page_audio_resume_music, (), { Module.tsAudio.resumeMusic(); });
EM_JS(int, ts_page_audio_is_music_playing, (), {
  return Module.tsAudio.isMusicPlaying() ? 1 : 0;
});
EM_JS(void, ts_page_audio_set_music_volume, (float volume), {
  Module.tsAudio.setMusicVolume(volume);
});
// A wasm integer reaches JavaScript signed, so an id of 4294967295 arrives as -1. The pause,
// resume and stop calls convert it the same way, so the ids still match.
EM_JS(void, ts_page_audio_play_effect,
      (unsigned id, const char* path, int loop, float pitch, float pan, float gain), {
  Module.tsAudio.playEffect(id, UTF8ToString(path), !!loop, pitch, pan, gain);
});
EM_JS(void, ts_page_audio_pause_effect, (unsigned id), { Module.tsAudio.pauseEffect(id); });
EM_JS(void, ts_page_audio_resume_effect, (unsigned id), { Module.tsAudio.resumeEffect(id); });
EM_JS(void, ts_page_audio_stop_effect, (unsigned id), { Module.tsAudio.stopEffect(id); });
EM_JS(void, ts_page_audio_pause_all_effects, (), { Module.tsAudio.pauseAllEffects(); });
EM_JS(void, ts_page_audio_resume_all_effects, (), { Module.tsAudio.resumeAllEffects(); });
EM_JS(void, ts_page_audio_stop_all_effects, (), { Module.tsAudio.stopAllEffects(); });
EM_JS(void, ts_page_audio_set_effects_volume, (float volume), {
  Module.tsAudio.setEffectsVolume(volume);
});
EM_JS(void, ts_page_audio_set_page_visible, (int visible), {
  Module.tsAudio.setPageVisible(!!visible);
});

EM_JS(int, ts_page_open_in_new_tab, (const char* url), {
  try {
    window.open(UTF8ToString(url), "_blank", "noopener");
    // Getting here means only that nothing was thrown: a blocked pop-up makes window.open return
    // null, which looks the same as a success with noopener.
    return 1;
  } catch (err) {
    return 0;
  }
});
// clang-format on

namespace web::page {

void firstFrameShown() {
  ts_page_first_frame();
}
void runFrames() {
  ts_page_run_frames();
}
void sceneEntered(const std::string& screen, const std::string& opens) {
  ts_page_scene_entered(screen.c_str(), opens.c_str());
}
void say(const std::string& line) {
  ts_page_say(line.c_str());
}
// IndexedDB answers asynchronously, so the folder cannot be counted on when this returns; work
// that reads it belongs after ts_web_start.
void mountStorage(const std::string& folder) {
  ts_page_mount_storage(folder.c_str());
}

bool traceAsked() {
  return ts_page_trace_asked() != 0;
}

bool storagePersisted() {
  return ts_page_storage_persisted() != 0;
}
void storeFolder(bool leaving) {
  ts_page_store(leaving ? 1 : 0);
}
bool offerDownload(const std::string& path, const std::string& name) {
  return ts_page_download(path.c_str(), name.c_str()) != 0;
}
int fetchFile(const std::string& path, int id) {
  return ts_page_fetch_file(path.c_str(), id);
}
void releaseFile(const std::string& path) {
  ts_page_release_file(path.c_str());
}
// The file is read during this call, so it need not stay in place afterwards; `id` ties the later
// answer to the request.
void decodePng(const std::string& path, int id) {
  ts_page_decode_png(path.c_str(), id);
}

void startPackages(const std::string& assetFolder) {
  ts_page_start_packages(assetFolder.c_str());
}
bool titlePackageIn() {
  return ts_page_title_package_in() != 0;
}
int screenPackagesReady(const std::string& screen, const std::string& part, bool hurry) {
  return ts_page_screen_ready(screen.c_str(), part.c_str(), hurry ? 1 : 0);
}
void waitOver() {
  ts_page_wait_over();
}

void contextLostSaid() {
  ts_page_context_lost_said();
}
void cannotDraw(const std::string& why) {
  ts_page_cannot_draw(why.c_str());
}

bool audioAvailable() {
  return ts_page_audio_available() != 0;
}
void audioGoSilent(const std::string& why) {
  ts_page_audio_go_silent(why.c_str());
}
void audioPlayMusic(const std::string& path, bool loop) {
  ts_page_audio_play_music(path.c_str(), loop ? 1 : 0);
}
void audioStopMusic() {
  ts_page_audio_stop_music();
}
void audioPauseMusic() {
  ts_page_audio_pause_music();
}
void audioResumeMusic() {
  ts_page_audio_resume_music();
}
bool audioIsMusicPlaying() {
  return ts_page_audio_is_music_playing() != 0;
}
void audioSetMusicVolume(float volume) {
  ts_page_audio_set_music_volume(volume);
}
// pitch, pan and gain are three floats in a row, so the compiler accepts a swapped pair; the order
// here has to match the EM_JS declaration above.
void audioPlayEffect(unsigned id, const std::string& path, bool loop, float pitch, float pan,
                     float gain) {
  ts_page_audio_play_effect(id, path.c_str(), loop ? 1 : 0, pitch, pan, gain);
}
void audioPauseEffect(unsigned id) {
  ts_page_audio_pause_effect(id);
}
void audioResumeEffect(unsigned id) {
  ts_page_audio_resume_effect(id);
}
void audioStopEffect(unsigned id) {
  ts_page_audio_stop_effect(id);
}
void audioPauseAllEffects() {
  ts_page_audio_pause_all_effects();
}
void audioResumeAllEffects() {
  ts_page_audio_resume_all_effects();
}
void audioStopAllEffects() {
  ts_page_audio_stop_all_effects();
}
void audioSetEffectsVolume(float volume) {
  ts_page_audio_set_effects_volume(volume);
}
void audioSetPageVisible(bool visible) {
  ts_page_audio_set_page_visible(visible ? 1 : 0);
}

bool openInNewTab(const std::string& url) {
  return ts_page_open_in_new_tab(url.c_str()) != 0;
}

}  // namespace web::page
