// The browser host. The game runs inside the automation driver (platform/headless/Driver.h), which
// already is a complete host: the in-process Java stand-in with the ad facade, the host entry,
// the launch, the frame clock and the command language. This file adds what a page has: the
// canvas's WebGL context with the GLES 2 renderer drawing into it, Web Audio, pointer and key
// input, the page's visibility, the writable folder in the browser's persistent storage, and the
// host services of a page (no more-apps page; a photo taken out of the gallery is a download).
//
// The clock: each animation frame of the browser runs as many of the game's fixed frames (1/60 s)
// as real time has passed, so the game runs at the same pace on a 60 Hz or a 120 Hz screen and the
// driver's `t` stays the game's time. Once a page script sends a driver command
// (window.tattooStudio.command) the commands hold the clock, exactly as in the headless driver:
// frames run only through `wait` and `frames`, and the page shows the last one;
// window.tattooStudio.release() gives the clock back to real time.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <cmath>
#include <memory>
#include <string>

#include "engine/audio/AudioEngine.h"
#include "engine/audio/RecordingAudioBackend.h"
#include "engine/core/Application.h"
#include "engine/core/Director.h"
#include "engine/core/FileUtils.h"
#include "engine/core/GLView.h"
#include "engine/core/HostServices.h"
#include "engine/render/gles/GlesRenderer.h"
#include "platform/headless/Driver.h"
#include "platform/web/WebAudioBackend.h"

namespace {

// The canvas's size in pixels; the page scales it to the window, keeping 4:3.
constexpr int kFrameWidth = 1024;
constexpr int kFrameHeight = 768;
constexpr const char* kAssetFolder = "/assets";   // preloaded into the virtual file system
constexpr const char* kWritableFolder = "/save";  // IndexedDB behind it (IDBFS)
// After a long pause (a debugger, a slow first load) the game goes on where it was rather than
// racing through the missed time.
constexpr int kMostFramesPerTick = 4;

// What a page offers the game: no ads, so no more-apps page; a picture leaves as a download of
// its file, which the browser puts wherever its user keeps downloads.
class WebServices : public eng::HostServices {
 public:
  bool hasMoreAppsPage() const override { return false; }
  // A page cannot close itself: the title's back key leaves the game where it is.
  bool canEndApplication() const override { return false; }
  // The file's bytes, read from the virtual file system, offered as "Tattoo Studio <name>" (the
  // desktop's name for the copy; the browser adds a number when its downloads hold one already).
  bool exportPicture(const std::string& fullPath, std::string& where) override {
    const size_t slash = fullPath.rfind('/');
    const std::string name =
        "Tattoo Studio " + (slash == std::string::npos ? fullPath : fullPath.substr(slash + 1));
    const bool offered =
        EM_ASM_INT({ return Module.tsDownload(UTF8ToString($0), UTF8ToString($1)) ? 1 : 0; },
                   fullPath.c_str(), name.c_str()) != 0;
    if (offered) where = "a download";
    return offered;
  }
};

struct Host {
  std::unique_ptr<headless::Driver> driver;
  WebServices services;
  std::unique_ptr<eng::GlesRenderer> renderer;
  EMSCRIPTEN_WEBGL_CONTEXT_HANDLE gl = 0;
  double lastTickMs = -1;
  double owedSeconds = 0;  // real time not yet run as frames
  bool commandsHoldClock = false;
  bool frameToShow = false;  // commands ran frames that the canvas does not show yet
  bool firstFrameShown = false;
  int commandLine = 0;
  std::string answer;  // the last command's answer, alive until the next command
};

Host* gHost = nullptr;

void announceFirstFrame() {
  if (gHost->firstFrameShown) return;
  gHost->firstFrameShown = true;
  EM_ASM({ Module.tsFirstFrame(); });
}

// Runs `count` frames and draws only the last into the canvas: nobody sees the ones before.
void runFramesShowingLast(long long count) {
  if (count <= 0) return;
  eng::GlesRenderer& r = *gHost->renderer;
  r.setWindowDrawing(false);
  if (count > 1) gHost->driver->runFrames(count - 1);
  r.setWindowDrawing(true);
  gHost->driver->runFrames(1);
}

void tick() {
  Host& h = *gHost;
  double now = emscripten_get_now();
  double elapsed = h.lastTickMs < 0 ? 0 : (now - h.lastTickMs) / 1000.0;
  h.lastTickMs = now;
  if (h.commandsHoldClock) {
    if (h.frameToShow) {
      h.renderer->setWindowDrawing(true);
      eng::Director::shared().drawScene();
      h.frameToShow = false;
    }
    return;
  }
  const double interval = eng::Director::shared().getAnimationInterval();
  h.owedSeconds += elapsed;
  // Rounded, so that a 60 Hz screen's jitter still gives one frame a tick.
  long long frames = std::llround(h.owedSeconds / interval);
  if (!h.firstFrameShown) frames = std::max(frames, 1LL);
  if (frames > kMostFramesPerTick) {
    frames = kMostFramesPerTick;
    h.owedSeconds = 0;
  } else {
    h.owedSeconds -= static_cast<double>(frames) * interval;
  }
  runFramesShowingLast(frames);
  if (frames > 0) announceFirstFrame();
}

bool makeCanvasContext(const eng::GLContextAttributes& a) {
  EmscriptenWebGLContextAttributes attrs;
  emscripten_webgl_init_context_attributes(&attrs);
  attrs.alpha = false;  // the window is opaque; render targets keep their own alpha
  attrs.depth = a.depthBits > 0;
  attrs.stencil = a.stencilBits > 0;
  attrs.antialias = a.multisamplingCount > 0;
  attrs.premultipliedAlpha = true;
  attrs.preserveDrawingBuffer = false;
  attrs.majorVersion = 1;  // WebGL 1 is OpenGL ES 2.0: the renderer's subset
  attrs.minorVersion = 0;
  gHost->gl = emscripten_webgl_create_context("#canvas", &attrs);
  if (gHost->gl <= 0) return false;
  return emscripten_webgl_make_context_current(gHost->gl) == EMSCRIPTEN_RESULT_SUCCESS;
}

// The engine starts with the recording backend the driver installs; the music the launch
// started is handed over to the browser's audio.
void installWebAudio() {
  eng::AudioEngine& audio = eng::AudioEngine::shared();
  eng::MusicState music;
  if (auto* recording = dynamic_cast<eng::RecordingAudioBackend*>(&audio.backend()))
    music = recording->music();
  audio.setObserver({});
  audio.setBackend(std::make_unique<web::WebAudioBackend>());
  if (!music.file.empty()) {
    audio.backend().playMusic(music.file, music.loop);
    if (music.paused) audio.backend().pauseMusic();
  }
}

}  // namespace

extern "C" {

// Called by the page script once the preloaded assets are in place and the writable folder has
// been read back from IndexedDB.
EMSCRIPTEN_KEEPALIVE void ts_web_start() {
  if (gHost) return;
  gHost = new Host();  // lives as long as the page
  headless::Options options;
  options.headless = true;
  options.assets = kAssetFolder;
  options.writable = kWritableFolder;
  options.width = kFrameWidth;
  options.height = kFrameHeight;
  gHost->driver = std::make_unique<headless::Driver>(options);
  gHost->driver->start();
  // After start: the driver installs the desktop's services, which a page does not have.
  eng::HostServices::install(&gHost->services);
  installWebAudio();
  // Every picture the game writes is copied into IndexedDB right away, so it survives a reload.
  eng::FileUtils::shared().setWriteObserver([](const std::string&, bool ok) {
    if (ok) EM_ASM({ Module.tsStorage.store(); });
  });

  std::string why;
  if (makeCanvasContext(eng::GLView::contextAttributes())) {
    eng::GlesRenderer::Config config;
    config.frameWidth = kFrameWidth;
    config.frameHeight = kFrameHeight;
    config.offscreenWindow = false;
    config.attributes = eng::GLView::contextAttributes();
    gHost->renderer = eng::GlesRenderer::create(config, &why);
  } else {
    why = "no WebGL 1 context";
  }
  if (!gHost->renderer) {
    EM_ASM({ Module.tsFatal(UTF8ToString($0)); }, why.c_str());
    return;
  }
  eng::Director::shared().setRenderContext(gHost->renderer.get());
  emscripten_set_main_loop(tick, 0, false);
}

// One driver command; the answer stays valid until the next call.
EMSCRIPTEN_KEEPALIVE const char* ts_web_command(const char* line) {
  if (!gHost || !gHost->renderer) return "error: the game has not started";
  Host& h = *gHost;
  h.commandsHoldClock = true;
  h.renderer->setWindowDrawing(false);
  h.answer = h.driver->executeLine(line ? line : "", ++h.commandLine);
  h.renderer->setWindowDrawing(true);
  h.frameToShow = true;
  return h.answer.c_str();
}

EMSCRIPTEN_KEEPALIVE void ts_web_release_clock() {
  if (!gHost) return;
  gHost->commandsHoldClock = false;
  gHost->owedSeconds = 0;
}

// Pointer input in canvas pixels (origin top left). phase: 0 down, 1 move, 2 up, 3 cancel.
EMSCRIPTEN_KEEPALIVE void ts_web_pointer(int phase, int id, float x, float y) {
  eng::GLView* view = eng::Director::shared().getOpenGLView();
  if (!view) return;
  switch (phase) {
    case 0:
      view->handleTouchBegin(id, x, y);
      break;
    case 1:
      view->handleTouchMove(id, x, y);
      break;
    case 2:
      view->handleTouchEnd(id, x, y);
      break;
    default:
      view->handleTouchCancel(id, x, y);
      break;
  }
}

// Escape and Backspace are the back key.
EMSCRIPTEN_KEEPALIVE void ts_web_back_key(int pressed) {
  if (eng::GLView* view = eng::Director::shared().getOpenGLView())
    view->handleKey(eng::KeyCode::Back, pressed != 0);
}

// A hidden page is an app in the background: the frame loop stops, sound is suspended.
EMSCRIPTEN_KEEPALIVE void ts_web_visibility(int visible) {
  eng::Application* app = eng::Application::getInstance();
  if (app) {
    if (visible)
      app->applicationWillEnterForeground();
    else
      app->applicationDidEnterBackground();
  }
  web::WebAudioBackend::setPageVisible(visible != 0);
  if (gHost) gHost->lastTickMs = -1;
}

}  // extern "C"

int main() {
  // The page script mounts the writable folder, reads it back from IndexedDB, then starts the
  // game (ts_web_start); main only hands over.
  EM_ASM({ Module.tsMountStorage(UTF8ToString($0)); }, kWritableFolder);
  return 0;
}
