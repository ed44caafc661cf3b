// The page scripts' functions (platform/web/page/*.js) that the web host calls, each declared
// once here and defined once in PageScript.cpp, where its one line of JavaScript names what it
// calls: a name changed on one side is then found in one file, not in EM_ASM strings spread over
// the host. The calls the other way, the host's entry points, are in WebEntryPoints.h.
#pragma once

#include <string>

namespace web::page {

// ---- start.js
// The first frame is on the canvas: window.tattooStudio's commands may run from now on.
void firstFrameShown();
// The page's own animation-frame loop, calling ts_web_tick once a browser frame.
void runFrames();
// A screen (its class name) has entered, for window.tattooStudio.scenes; `opens`: a screen one
// tap from it that the packages' table cannot know (the work the title's continueButton takes
// up), or empty.
void sceneEntered(const std::string& screen, const std::string& opens);
// One line of the page's log.
void say(const std::string& line);
// Mounts the writable folder and reads it back from IndexedDB, then calls ts_web_start.
void mountStorage(const std::string& folder);
// The page was opened with ?trace: the driver keeps its trace for window.tattooStudio.trace().
bool traceAsked();

// ---- storage.js
// Whether the browser has granted the site's storage persistence.
bool storagePersisted();
// Copies the writable folder into IndexedDB; `leaving`: at once, in this task (the page goes).
void storeFolder(bool leaving);
// Offers a file of the virtual file system as a download named `name`; false when not offered.
bool offerDownload(const std::string& path, const std::string& name);
// The game asks for a file of the writable folder (request `id`): 1 when its bytes are on the
// page, 0 when there is no such file, -1 when they come from IndexedDB later
// (ts_web_file_fetched).
int fetchFile(const std::string& path, int id);
// The game has read the file: a picture IndexedDB holds as it is may leave the page's memory.
void releaseFile(const std::string& path);

// ---- pictures.js
// The PNG at `path` decoded by the browser (request `id`): the decoded-picture form
// (engine/image/PictureFile.h) comes through ts_web_picture_decoded, never inside this call.
void decodePng(const std::string& path, int id);

// ---- packages.js
// The asset packages are written into `assetFolder` from now on.
void startPackages(const std::string& assetFolder);
// Whether the title screen's package is in; if not, ts_web_start is called again once it is.
bool titlePackageIn();
// 1: every package the screen needs is in (and those of `part`, a node of it that the packages'
// table names, unless empty); 0: not yet (with `hurry`, they come first and the
// loading bar shows); -1: a screen no package names.
int screenPackagesReady(const std::string& screen, const std::string& part, bool hurry);
// The screen that waited for its packages has entered, or the wait was given up.
void waitOver();

// ---- context.js
// Says once a loss that the WebGL context is lost.
void contextLostSaid();
// The game cannot draw: the page shows the grown-up why, in words.
void cannotDraw(const std::string& why);

// ---- audio.js (Module.tsAudio, behind WebAudioBackend)
bool audioAvailable();
void audioGoSilent(const std::string& why);
void audioPlayMusic(const std::string& path, bool loop);
void audioStopMusic();
void audioPauseMusic();
void audioResumeMusic();
bool audioIsMusicPlaying();
void audioSetMusicVolume(float volume);
void audioPlayEffect(unsigned id, const std::string& path, bool loop, float pitch, float pan,
                     float gain);
void audioPauseEffect(unsigned id);
void audioResumeEffect(unsigned id);
void audioStopEffect(unsigned id);
void audioPauseAllEffects();
void audioResumeAllEffects();
void audioStopAllEffects();
void audioSetEffectsVolume(float volume);
void audioSetPageVisible(bool visible);

// ---- the browser
// Opens `url` in a new tab without a reference back; false only when the browser refused by
// throwing (with noopener it hands back no window to look at).
bool openInNewTab(const std::string& url);

}  // namespace web::page
