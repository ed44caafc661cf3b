// The browser host. The game runs inside the automation driver (platform/driver/Driver.h), which
// brings the in-process Java stand-in with the ad facade, the host entry, the launch, the frame
// clock and the command language; the page is its host (DriverHost.h), as the window and the
// headless host are, and brings what a page has: the host services of a page (no more-apps
// page; a photo taken out of the gallery is a download), Web Audio, the canvas's WebGL context
// with the GLES 2 renderer drawing into it, the writable folder in the browser's persistent
// storage, pointer and key input, the page's visibility, a lost WebGL context, and screens that
// wait for their asset packages (Loading, below).
//
// The clock: each animation frame of the browser runs as many of the game's fixed frames (1/60 s)
// as real time has passed, so the game runs at the same pace on a 60 Hz or a 120 Hz screen and the
// driver's `t` stays the game's time. Once a page script sends a driver command
// (window.tattooStudio.command) the commands hold the clock, exactly as in the headless driver:
// frames run only through `wait` and `frames`, and the page shows the last one;
// window.tattooStudio.release() gives the clock back to real time.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/AudioEngine.h"
#include "engine/core/Application.h"
#include "engine/core/Director.h"
#include "engine/core/FileUtils.h"
#include "engine/core/GLView.h"
#include "engine/core/HostServices.h"
#include "engine/image/HostDecodedPictures.h"
#include "engine/image/PictureFile.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
#include "engine/render/gles/GlesRenderer.h"
#include "engine/scene/Scene.h"
#include "game/ads/Promolux.h"
#include "game/dressup/girl_DRessup.h"
#include "game/gallery/Gallery_Screen.h"
#include "game/grownups/SoundSettings.h"
#include "game/resume/Resume.h"
#include "game/screens/Level_Screen.h"
#include "game/screens/Level_screen_book.h"
#include "game/screens/Main_Screen.h"
#include "game/tattoo/PlayAreas.h"
#include "platform/driver/Driver.h"
#include "platform/driver/DriverHost.h"
#include "platform/web/PageScript.h"
#include "platform/web/WebAudioBackend.h"
#include "platform/web/WebEntryPoints.h"

namespace {

// The game's frame: the size the game and its touches are laid out in (the page maps a finger
// from CSS pixels onto it). The canvas's backing store is sized apart from it, by the page, to
// the screen's pixels (page/context.js, tsBackingStore), and the renderer scales the frame
// onto whatever that is; the saved picture and the photos are drawn into targets of their own
// size, so they stay the same whatever the screen.
constexpr int kFrameWidth = 1024;
constexpr int kFrameHeight = 768;
constexpr const char* kAssetFolder = "/assets";   // the page writes the packages' files here
constexpr const char* kWritableFolder = "/save";  // IndexedDB behind it (IDBFS)
// The driver's trace, in memory, on a page opened with ?trace (window.tattooStudio.trace()).
constexpr const char* kTraceFile = "/trace.jsonl";
// After a long pause (a debugger, a slow first load) the game goes on where it was rather than
// racing through the missed time.
constexpr int kMostFramesPerTick = 4;

// What a page offers the game: no ads, so no more-apps page; a picture leaves as a download of
// its file, which the browser puts wherever its user keeps downloads.
class WebServices : public eng::HostServices {
 public:
  bool hasMoreAppsPage() const override { return false; }
  // The page writes each asset package into the asset folder as it arrives.
  bool isAssetAvailable(const std::string& name) const override {
    return eng::FileUtils::shared().isFileExist(name);
  }
  // The site's storage is safe from the browser clearing it only once the browser granted it
  // persistence (the page asks at the first keepsake, and at the start of an installed app).
  KeepsakeSafety keepsakeSafety() const override {
    return web::page::storagePersisted() ? KeepsakeSafety::Kept : KeepsakeSafety::MayBeCleared;
  }
  // A page cannot close itself: the title's back key leaves the game where it is. That it asked
  // is noted: the browser's own back then leaves the page (ts_web_history_back).
  bool canEndApplication() const override {
    endAsked = true;
    return false;
  }
  mutable bool endAsked = false;
  // The file's bytes, read from the virtual file system, offered as "Tattoo Studio <name>" (the
  // desktop's name for the copy; the browser adds a number when its downloads hold one already).
  bool exportPicture(const std::string& fullPath, std::string& where) override {
    const size_t slash = fullPath.rfind('/');
    const std::string name =
        "Tattoo Studio " + (slash == std::string::npos ? fullPath : fullPath.substr(slash + 1));
    const bool offered = web::page::offerDownload(fullPath, name);
    where = offered ? "a download" : "the browser did not take the download";
    return offered;
  }
  // The writable folder's photos stay in IndexedDB until the gallery asks for one
  // (web::page::fetchFile): it answers at once for a file whose bytes the page holds, else
  // later through ts_web_file_fetched, always within its time-out. A PNG then goes through the
  // browser's decoder (the program has none), and its pixels are held for the texture cache
  // until the file is released; one whose chunks are not whole is not decoded, so that it shows
  // as the broken picture, as a native build's decoder refuses it, rather than as much of it as
  // the browser can draw.
  void fetchFile(const std::string& fullPath, std::function<void(bool)> ready) override {
    const int id = ++lastFetch;
    ++fetchesOpen[fullPath];
    fetches.emplace(id, Fetch{fullPath, std::move(ready)});
    const int now = web::page::fetchFile(fullPath, id);
    if (now >= 0) fetched(id, now == 1);
  }
  void releaseFile(const std::string& fullPath) override {
    web::page::releaseFile(fullPath);
    auto open = fetchesOpen.find(fullPath);
    if (open == fetchesOpen.end() || --open->second > 0) return;
    fetchesOpen.erase(open);
    eng::host_decoded::drop(fullPath);
  }
  void fetched(int id, bool readable) {
    const auto it = fetches.find(id);
    if (it == fetches.end()) return;
    if (readable && !eng::host_decoded::find(it->second.path)) {
      auto bytes = eng::FileUtils::shared().getDataFromFile(it->second.path);
      if (bytes && eng::pngChunksWhole(*bytes)) return web::page::decodePng(it->second.path, id);
    }
    answer(it, readable);
  }
  void decoded(int id, std::span<const uint8_t> picture) {
    const auto it = fetches.find(id);
    if (it == fetches.end()) return;
    // Held only while a fetch of the file is open: the screen may have released it already.
    if (std::optional<eng::Image> image = eng::decodePicture(picture);
        image && fetchesOpen.count(it->second.path))
      eng::host_decoded::hold(it->second.path,
                              std::make_shared<const eng::Image>(std::move(*image)));
    answer(it, true);
  }
  struct Fetch {
    std::string path;
    std::function<void(bool)> ready;
  };
  void answer(std::map<int, Fetch>::iterator it, bool readable) {
    std::function<void(bool)> ready = std::move(it->second.ready);
    fetches.erase(it);
    ready(readable);
  }
  int lastFetch = 0;
  std::map<int, Fetch> fetches;            // by id, waiting for IndexedDB's or the decoder's answer
  std::map<std::string, int> fetchesOpen;  // by path: fetched and not yet released
  // The site's own page of the document, in a new tab (the tap's user activation lets it open).
  // With noopener the browser hands back no window to look at, so only a refusal that throws is
  // seen as one.
  bool showDocument(const std::string& page, const std::string& file, std::string& said) override {
    (void)file;
    const bool opened = web::page::openInNewTab(page);
    said = opened ? page + " in a new tab" : "the browser did not open " + page;
    return opened;
  }
};

// The page as the driver's host (DriverHost.h): its services, Web Audio, the canvas's renderer,
// and the driver's own virtual clock for `wait` and `frames` (the page's ticks run the rest).
struct Host final : headless::DriverHost {
  eng::HostServices& services(platform::DesktopServices&) override { return pageServices; }
  std::unique_ptr<eng::AudioBackend> makeAudioBackend() override;
  // The ad facade's stand-in answers everything: there are no ads in the browser.
  void registerJava(eng::jni::JavaStandIn&) override {}
  std::string startRenderer() override;
  void advance(double seconds, long long frames) override;
  std::string shot(const std::string& path) override;
  std::string loseContext() override;
  // Every picture the game writes is copied into IndexedDB right away, so it survives a reload.
  void fileWritten(const std::string&, bool ok) override {
    if (ok) web::page::storeFolder(false);
  }

  std::unique_ptr<headless::Driver> driver;
  WebServices pageServices;
  web::WebAudioBackend* webAudio = nullptr;  // the engine's backend, when it is Web Audio
  std::unique_ptr<eng::GlesRenderer> renderer;
  std::string cannotDraw;  // why no renderer could be made at start
  EMSCRIPTEN_WEBGL_CONTEXT_HANDLE gl = 0;
  double lastTickMs = -1;
  double owedSeconds = 0;  // real time not yet run as frames
  bool commandsHoldClock = false;
  bool frameToShow = false;  // commands ran frames that the canvas does not show yet
  bool firstFrameShown = false;
  bool waitingBarShown = false;  // the page's loading bar is over a screen that waits
  bool backGivenUp = false;      // the back key's press gave up a wait: its release goes nowhere
  // The pending scene when a package landed while that scene still lacked some: made with
  // empty sprites, it is made afresh before it enters (not owned; only compared).
  eng::Scene* builtEarly = nullptr;
  eng::Scene* sceneShown = nullptr;  // the running scene the page was last told of
  bool background = false;           // the page is hidden: the game's frames have stopped
  // The canvas's WebGL context is lost: no renderer, no frame, no input until it is back.
  bool contextLost = false;
  bool canvasBlank = false;  // the context came back empty: the next tick draws, frame or not
  int commandLine = 0;
  std::string answer;  // the last command's answer, alive until the next command
};

Host* gHost = nullptr;

// ---- Loading -------------------------------------------------------------------------------
//
// The page streams the asset folder in packages, in the order a child reaches the screens
// (tools/web/packages.py), and writes each into the asset folder as it lands. A screen enters
// only once every package it needs is there: the director's readiness hook asks the page, which
// moves those packages to the front of its queue and shows its loading bar over the leaving
// screen while the director holds the replacement back. A screen makes its sprites when it is
// made, in the tap that asks for it, so one made before its pictures landed holds empty sprites:
// it is made afresh, from the table below, before it enters.

struct ScreenMaker {
  std::string_view className;
  eng::Scene* (*make)();
};
// Every screen of the package table (gen/web_screens.inc, written by packages.py): a screen
// there without a class of that name does not compile.
constexpr ScreenMaker kScreenMakers[] = {
#define TS_WEB_SCREEN(Class) {#Class, &Class::createScene},
#include "web_screens.inc"
#undef TS_WEB_SCREEN
};

// The class name of a scene's screen layer, as the packages' table names it.
std::string screenOf(eng::Scene* scene) {
  if (!scene || scene->getChildren().empty()) return {};
  return std::string(scene->getChildren().front()->className());
}

// The page's answer for a scene: 1 every package its screen needs is in the asset folder, 0 not
// yet, -1 a screen the table does not know (it waits for nothing). With `hurry`, a screen that
// must wait gets its packages first and the loading bar. A title with work in progress needs its
// continueButton's pictures too, which most starts do without: they come in a package of their
// own, after the title's.
int pageHasPackagesFor(eng::Scene* scene, bool hurry) {
  const std::string screen = screenOf(scene);
  const bool work = screen == "Main_Screen" && resume::kept();
  return web::page::screenPackagesReady(screen, work ? "continueButton" : "", hurry);
}

bool sceneReady(eng::Scene* scene) {
  Host& h = *gHost;
  const std::string screen = screenOf(scene);
  if (pageHasPackagesFor(scene, true) == 0) return false;
  const bool early = scene == h.builtEarly;
  h.builtEarly = nullptr;
  if (!early) return true;
  for (const ScreenMaker& m : kScreenMakers) {
    if (m.className != screen) continue;
    eng::Scene* fresh = nullptr;
    {
      // The child saw one tap and will see one screen enter: the banners were asked for when
      // the first one was made.
      Promolux::RequestsHeld once;
      fresh = m.make();
    }
    // A tattoo or an outfit taken up from the title: the new screen takes up the same work.
    resume::takeUpAgain(scene, fresh);
    eng::Director::shared().replaceScene(fresh);
    return false;  // the fresh one is asked at the next frame boundary
  }
  return true;
}

// The screen the title's continueButton opens, while there is work to take up: the page decodes
// its pictures while the title shows, as it does those of the title's other doors.
std::string screenTakenUpFrom(const std::string& screen) {
  const auto& work = resume::kept();
  if (screen != "Main_Screen" || !work) return {};
  if (work->activity == Activity::DressUp) return "girl_DRessup";
  // The classes of game/tattoo/PlayAreas.h, by design.
  static constexpr std::string_view kPlayAreas[] = {
      "Tatoo_Draw_Playarea_one",  "Tatoo_Draw_Playarea_two",  "Tatoo_Draw_Playarea_three",
      "Tatoo_Draw_Playarea_four", "Tatoo_Draw_Playarea_five", "Tatoo_Draw_Playarea_six"};
  const int design = std::clamp(work->design, 1, static_cast<int>(std::size(kPlayAreas)));
  return std::string(kPlayAreas[design - 1]);
}

// After frames: the page learns of a screen that has entered (window.tattooStudio.scenes, which
// the benchmark times the screens by), and the loading bar goes once the director no longer
// holds a scene back.
void afterFrames() {
  Host& h = *gHost;
  eng::Director& director = eng::Director::shared();
  if (director.getRunningScene() != h.sceneShown) {
    h.sceneShown = director.getRunningScene();
    const std::string screen = screenOf(h.sceneShown);
    web::page::sceneEntered(screen, screenTakenUpFrom(screen));
  }
  const bool waiting = director.isWaitingForScene();
  if (waiting == h.waitingBarShown) return;
  h.waitingBarShown = waiting;
  if (!waiting) web::page::waitOver();
}

// Gives up a screen that waits for its packages (the loading bar goes); whether one waited.
bool giveUpWaiting() {
  Host& h = *gHost;
  eng::Director& director = eng::Director::shared();
  if (!director.isWaitingForScene()) return false;
  director.cancelWaitingScene();
  h.builtEarly = nullptr;
  h.waitingBarShown = false;
  web::page::waitOver();
  return true;
}

void announceFirstFrame() {
  if (gHost->firstFrameShown) return;
  gHost->firstFrameShown = true;
  web::page::firstFrameShown();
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

void drawLastFrame() {
  gHost->renderer->setWindowDrawing(true);
  eng::Director::shared().drawScene();
  gHost->canvasBlank = false;
}

void tick() {
  Host& h = *gHost;
  double now = emscripten_get_now();
  double elapsed = h.lastTickMs < 0 ? 0 : (now - h.lastTickMs) / 1000.0;
  h.lastTickMs = now;
  if (h.commandsHoldClock) {
    if (h.frameToShow || h.canvasBlank) {
      drawLastFrame();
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
  if (frames > 0)
    h.canvasBlank = false;
  else if (h.canvasBlank)
    drawLastFrame();
  runFramesShowingLast(frames);
  // The title waits for its pictures as any screen does (its continueButton's): the first frame
  // is the first that does not wait for it.
  if (frames > 0 && !eng::Director::shared().isWaitingForScene()) announceFirstFrame();
  afterFrames();
}

bool makeCanvasContext(const eng::GLContextAttributes& a, std::string& why) {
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
  // A lost context has no attributes to check (Emscripten's call would throw on them).
  if (emscripten_is_webgl_context_lost(gHost->gl)) {
    why = "the WebGL context is lost";
    return false;
  }
  // The page made the context already, while the program downloaded (page/context.js,
  // tsCanvasAttributes), and a canvas asked again answers with the one it has, whatever is
  // asked: one without what the game needs is a page out of step with this code.
  EmscriptenWebGLContextAttributes made;
  if (emscripten_webgl_get_context_attributes(gHost->gl, &made) == EMSCRIPTEN_RESULT_SUCCESS &&
      (made.alpha != attrs.alpha || (attrs.depth && !made.depth) ||
       (attrs.stencil && !made.stencil))) {
    why = "the page's WebGL context lacks what the game asks for (tsCanvasAttributes)";
    return false;
  }
  return emscripten_webgl_make_context_current(gHost->gl) == EMSCRIPTEN_RESULT_SUCCESS;
}

// The canvas's context, current, and the renderer over it: at start, and again once a lost
// context is back. Null, with the reason in `why`, when either cannot be had.
std::unique_ptr<eng::GlesRenderer> makeRenderer(std::string& why) {
  if (!makeCanvasContext(eng::GLView::contextAttributes(), why)) {
    if (why.empty()) why = "no WebGL 1 context";
    return nullptr;
  }
  eng::GlesRenderer::Config config;
  // The backing store as the page sized it (the design frame on a page that could not).
  int width = kFrameWidth, height = kFrameHeight;
  if (emscripten_get_canvas_element_size("#canvas", &width, &height) != EMSCRIPTEN_RESULT_SUCCESS ||
      width <= 0 || height <= 0) {
    width = kFrameWidth;
    height = kFrameHeight;
  }
  config.frameWidth = width;
  config.frameHeight = height;
  config.offscreenWindow = false;
  config.attributes = eng::GLView::contextAttributes();
  return eng::GlesRenderer::create(config, &why);
}

// ---- The host -------------------------------------------------------------------------------

// `shot` and `lose-context` have no picture of the driver's own to work on: the page is looked
// at through a screenshot of the page, and the browser takes the canvas's context away itself.
constexpr const char* kNoPictureOfItsOwn =
    "no GL renderer: the page draws into its canvas; take a screenshot of the page";

// Web Audio, or the recording backend (the game plays silent) in a browser without it.
std::unique_ptr<eng::AudioBackend> Host::makeAudioBackend() {
  if (!web::page::audioAvailable()) {
    web::page::audioGoSilent("no Web Audio");
    return nullptr;
  }
  auto backend = std::make_unique<web::WebAudioBackend>();
  webAudio = backend.get();
  return backend;
}

// The canvas's renderer as the director's render context, and the screens' wait for their
// packages. A context lost while the page loaded leaves the loading bar until the browser gives
// it back, and the first frame follows (ts_web_context_restored).
std::string Host::startRenderer() {
  std::string why;
  renderer = makeRenderer(why);
  eng::Director& director = eng::Director::shared();
  if (!renderer && gl > 0 && emscripten_is_webgl_context_lost(gl)) {
    emscripten_webgl_destroy_context(gl);
    gl = 0;
    contextLost = true;
    director.contextLost();
    web::page::contextLostSaid();
  } else if (!renderer) {
    cannotDraw = why;
    return why;
  } else {
    director.setRenderContext(renderer.get());
  }
  director.setSceneReadiness(sceneReady);
  return renderer ? std::string() : why;
}

void Host::advance(double seconds, long long frames) {
  if (frames < 0) frames = std::llround(seconds / eng::Director::shared().getAnimationInterval());
  driver->runFrames(frames);
}

std::string Host::shot(const std::string& /*path*/) {
  return std::string("screenshots need a renderer (") + kNoPictureOfItsOwn + ")";
}

std::string Host::loseContext() {
  return std::string("losing the context needs a renderer (") + kNoPictureOfItsOwn + ")";
}

// What the page last said of itself (ts_web_visibility): shown and not held upright. Kept apart
// from the host, which the page may tell before the game has started.
bool gPageVisible = true;

}  // namespace

extern "C" {

// Called by the page script once the writable folder has been read back from IndexedDB; the game
// starts once the title screen's package is in the asset folder too.
EMSCRIPTEN_KEEPALIVE void ts_web_start() {
  if (gHost) return;
  // The launch makes the title screen: its pictures first (the page calls again once they are in).
  if (!web::page::titlePackageIn()) return;
  gHost = new Host();  // lives as long as the page, the driver's host
  headless::Options options;
  options.headless = true;
  options.assets = kAssetFolder;
  options.writable = kWritableFolder;
  options.width = kFrameWidth;
  options.height = kFrameHeight;
  const bool traced = web::page::traceAsked();
  if (traced) options.trace = kTraceFile;
  gHost->driver = std::make_unique<headless::Driver>(options, gHost);
  gHost->driver->start();
  // A page hidden or held upright before the title's pictures were in (the page attaches its
  // watch at the first call, which waited for them) starts as in the background.
  if (!gPageVisible) {
    gHost->background = true;
    if (eng::Application* app = eng::Application::getInstance())
      app->applicationDidEnterBackground();
  }
  // The page shows the grown-up a message in words (#nogl) in place of the game.
  if (!gHost->renderer && !gHost->contextLost) {
    web::page::cannotDraw(gHost->cannotDraw);
    return;
  }
  // The page's own animation-frame loop calls ts_web_tick: Emscripten's main loop would bring
  // its whole browser library (15 KB of script) into the download for this one call.
  web::page::runFrames();
}

// A page in the background runs no frame after its first: a hidden one gets no animation frames
// anyway, but one that shows the turn-me picture in place of the game (a phone held upright)
// still does. The first frame comes all the same, so the game is ready once the phone turns.
EMSCRIPTEN_KEEPALIVE void ts_web_tick() {
  if (gHost && gHost->renderer && (!gHost->background || !gHost->firstFrameShown)) tick();
}

// Called by the page right before it writes a package that has landed into the asset folder:
// a scene waiting to enter that lacks a package now was made without its pictures.
EMSCRIPTEN_KEEPALIVE void ts_web_package_landing() {
  if (!gHost) return;
  eng::Scene* pending = eng::Director::shared().getPendingScene();
  if (pending && pageHasPackagesFor(pending, false) == 0) gHost->builtEarly = pending;
}

// The page could not make an audio context (refused, or it failed half-way): the Web Audio
// backend keeps the game's sound in a recording backend from now on, and the game plays silent.
EMSCRIPTEN_KEEPALIVE void ts_web_audio_unavailable() {
  if (gHost && gHost->webAudio) gHost->webAudio->goSilent();
}

// A picture file as the texture cache uploads it (premultiplied): the pixels of its texture
// where the cache holds them (a photo the browser decoded keeps them), else the file read through
// decodePicture. For the pixel tests (tests/web/pictures_test.mjs, faults_test.mjs), which hold
// the browser's decode of the packages' pictures and of the photos against the native build's
// decode of their PNGs. A buffer for the page to free (_free): the width and the height as
// 32-bit numbers, then the pixels; null when the file gives no picture.
EMSCRIPTEN_KEEPALIVE uint8_t* ts_web_uploaded_picture(const char* path) {
  std::optional<eng::Image> image;
  if (eng::Texture2D* held = eng::Director::shared().getTextureCache().cached(path ? path : "");
      held && held->hasPixels()) {
    const uint8_t* rows = held->premultipliedRows(0, held->getPixelsHigh());
    image = eng::Image{held->getPixelsWide(), held->getPixelsHigh(),
                       std::vector<uint8_t>(rows, rows + held->byteSize())};
  } else {
    auto data = eng::FileUtils::shared().getDataFromFile(path ? path : "");
    if (!data) return nullptr;
    image = eng::decodePicture(*data);
    if (!image) return nullptr;
    eng::premultiplyAlpha(image->pixels);
  }
  auto* out = static_cast<uint8_t*>(std::malloc(8 + image->pixels.size()));
  if (!out) return nullptr;
  const uint32_t size[2] = {static_cast<uint32_t>(image->width),
                            static_cast<uint32_t>(image->height)};
  std::memcpy(out, size, sizeof size);
  std::memcpy(out + 8, image->pixels.data(), image->pixels.size());
  return out;
}

// One driver command; the answer stays valid until the next call.
EMSCRIPTEN_KEEPALIVE const char* ts_web_command(const char* line) {
  // No frame runs without a context: one that drew into a picture would lose what it drew.
  if (gHost && gHost->contextLost)
    return "error: the canvas has lost its WebGL context; the game goes on once it is back";
  if (!gHost || !gHost->renderer) return "error: the game has not started";
  Host& h = *gHost;
  h.commandsHoldClock = true;
  h.renderer->setWindowDrawing(false);
  h.answer = h.driver->executeLine(line ? line : "", ++h.commandLine);
  h.renderer->setWindowDrawing(true);
  h.frameToShow = true;
  afterFrames();
  return h.answer.c_str();
}

// A command sent while the page decodes pictures holds the clock from then on, as one that runs
// at once does: its frames are the same whenever the decoding ends.
EMSCRIPTEN_KEEPALIVE void ts_web_hold_clock() {
  if (gHost && gHost->renderer && !gHost->contextLost) gHost->commandsHoldClock = true;
}

EMSCRIPTEN_KEEPALIVE void ts_web_release_clock() {
  if (!gHost) return;
  gHost->commandsHoldClock = false;
  gHost->owedSeconds = 0;
}

// The page gave the canvas a new backing store (the window resized, the page zoomed, moved to a
// screen of another pixel ratio): the frames fill it from the next one on. Setting the size
// emptied the canvas, so the last frame is drawn again at the next tick even where none runs.
EMSCRIPTEN_KEEPALIVE void ts_web_canvas_resized(int width, int height) {
  if (!gHost || !gHost->renderer) return;  // a renderer made later asks the canvas its size
  if (gHost->renderer->setWindowSize(width, height)) gHost->canvasBlank = true;
}

// Pointer input in frame pixels (the game's 1024 x 768, origin top left), whatever the canvas's
// backing store. phase: 0 down, 1 move, 2 up, 3 cancel.
EMSCRIPTEN_KEEPALIVE void ts_web_pointer(int phase, int id, float x, float y) {
  // Before the game starts (its pictures on their way), and in a game that cannot draw, a tap
  // reaches nothing.
  if (!gHost || !gHost->renderer) return;
  eng::GLView* view = eng::Director::shared().getOpenGLView();
  if (!view) return;
  // A finger put down while the next screen waits for its pictures gives up the wait: the screen
  // under the loading bar answers it (its home button, or the same door again).
  if (phase == 0) giveUpWaiting();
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

// The canvas's size on the glass in millimetres, as the page measures it (CSS pixels are a 96th of
// an inch on every device pixel ratio, near enough on phones): what a finger can hit.
EMSCRIPTEN_KEEPALIVE void ts_web_screen_mm(float width, float height) {
  if (eng::GLView* view = eng::Director::shared().getOpenGLView())
    view->setFrameMillimetres({width, height});
}

// Escape and Backspace are the back key. While the next screen waits for its pictures, the back
// key gives up the wait, which goes one step back: to the screen under the loading bar.
EMSCRIPTEN_KEEPALIVE void ts_web_back_key(int pressed) {
  if (!gHost || !gHost->renderer) return;
  if (pressed && giveUpWaiting()) {
    gHost->backGivenUp = true;
    return;
  }
  if (!pressed && gHost->backGivenUp) {
    gHost->backGivenUp = false;
    return;
  }
  if (eng::GLView* view = eng::Director::shared().getOpenGLView())
    view->handleKey(eng::KeyCode::Back, pressed != 0);
}

// The platform's back (the browser's button, Android's gesture, an installed app's back) took
// the page off its own history entry: it is the game's back key, pressed and released. 1: the
// game took it (the page holds an entry again); 0: the screen would end the application (the
// title), so the browser's back goes on to leave the page.
EMSCRIPTEN_KEEPALIVE int ts_web_history_back() {
  if (!gHost || !gHost->renderer) return 1;
  gHost->pageServices.endAsked = false;
  ts_web_back_key(1);
  ts_web_back_key(0);
  return gHost->pageServices.endAsked ? 0 : 1;
}

// The page is going into the background or away. A picture save completes in the frame after
// it started, and the Done's photo for the gallery is taken in that completion: one more frame,
// not drawn, lets a save that is under way finish, then the whole writable folder goes to
// IndexedDB while the page can still write.
EMSCRIPTEN_KEEPALIVE void ts_web_leaving() {
  if (!gHost || (!gHost->renderer && !gHost->contextLost)) return;
  // Without a context the frame does not run: a save under way completes once it is back.
  if (!gHost->background && gHost->renderer) {
    gHost->renderer->setWindowDrawing(false);
    gHost->driver->runFrames(1);
    gHost->renderer->setWindowDrawing(true);
    gHost->frameToShow = true;
  }
  web::page::storeFolder(true);
}

// IndexedDB's answer to a fetchFile: the file's bytes are on the page (readable) or not.
EMSCRIPTEN_KEEPALIVE void ts_web_file_fetched(int id, int readable) {
  if (gHost) gHost->pageServices.fetched(id, readable != 0);
}

// The browser's decode of a PNG a fetchFile brought in (nothing when it could not decode it).
EMSCRIPTEN_KEEPALIVE void ts_web_picture_decoded(int id, const unsigned char* data, int size) {
  if (!gHost) return;
  gHost->pageServices.decoded(
      id, std::span<const uint8_t>(data, data ? static_cast<size_t>(std::max(size, 0)) : 0));
}

// Another page of the site (a second tab, the installed app) wrote or removed files that this
// page's folder now holds too: the settings are read again, and a gallery showing its pages
// lists its photos afresh. The large view, where a grown-up may be at the gate, is left as it is:
// the new photos show at the gallery's next opening.
EMSCRIPTEN_KEEPALIVE void ts_web_folder_changed() {
  if (!gHost || !gHost->renderer) return;
  SoundSettings::load().apply();
  eng::Director& director = eng::Director::shared();
  eng::Scene* running = director.getRunningScene();
  if (director.getPendingScene() || screenOf(running) != "Gallery_Screen") return;
  const auto* gallery = static_cast<const Gallery_Screen*>(running->getChildren().front());
  for (const auto& [key, value] : gallery->debugState())
    if (key == "shownPhoto" && value >= 0) return;
  Promolux::RequestsHeld once;  // the same screen again, for the ad service as for the child
  director.replaceScene(Gallery_Screen::createScene());
}

// A hidden page is an app in the background: the frame loop stops, sound is suspended.
EMSCRIPTEN_KEEPALIVE void ts_web_visibility(int visible) {
  gPageVisible = visible != 0;
  if (!visible) ts_web_leaving();
  if (gHost) gHost->background = !visible;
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

// The canvas's WebGL context is lost (the page's webglcontextlost). The game stops where it is,
// as a paused film does: no frame runs, so nothing happens that the child cannot see, and taps
// reach nothing (the page has lifted the finger that was down). The music plays on: the page is
// still in front of the child, and the browser gives the context back within moments, mostly.
// The engine forgets its GPU objects, keeping their pictures; the renderer and the context
// handle go now, while GL calls on the lost context are no-ops.
EMSCRIPTEN_KEEPALIVE void ts_web_context_lost() {
  if (!gHost || !gHost->renderer) return;
  Host& h = *gHost;
  eng::Director& director = eng::Director::shared();
  director.contextLost();
  director.setRenderContext(nullptr);
  h.renderer.reset();
  emscripten_webgl_destroy_context(h.gl);
  h.gl = 0;
  h.contextLost = true;
}

// The browser gave the context back (webglcontextrestored): a context handle and a renderer over
// it, as at start, and the engine makes its textures and pictures again. The game goes on from
// the frame it stopped at, which is drawn first; the time the context was away is not run. When
// no renderer can be made the page says why, and the game waits on for a later restore.
EMSCRIPTEN_KEEPALIVE void ts_web_context_restored() {
  if (!gHost || !gHost->contextLost) return;
  Host& h = *gHost;
  std::string why;
  h.renderer = makeRenderer(why);
  if (!h.renderer) {
    if (h.gl > 0) emscripten_webgl_destroy_context(h.gl);
    h.gl = 0;
    web::page::say("drawing: the game cannot draw again (" + why + ")");
    return;
  }
  eng::Director& director = eng::Director::shared();
  director.setRenderContext(h.renderer.get());
  director.contextReady();
  h.contextLost = false;
  h.canvasBlank = true;
  h.lastTickMs = -1;
  h.owedSeconds = 0;
}

}  // extern "C"

int main() {
  // The page writes the asset packages into the asset folder as they land, and meanwhile mounts
  // the writable folder and reads it back from IndexedDB, then starts the game (ts_web_start).
  // main only hands over.
  web::page::startPackages(kAssetFolder);
  web::page::mountStorage(kWritableFolder);
  return 0;
}
