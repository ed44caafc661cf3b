#include "platform/desktop/DesktopHost.h"

#include <SDL.h>
#include <pwd.h>
#include <unistd.h>

#include <GLES2/gl2.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <thread>

#include "engine/audio/AudioEngine.h"
#include "engine/core/Application.h"
#include "engine/core/Director.h"
#include "engine/core/GLView.h"
#include "engine/image/Image.h"
#include "engine/render/gles/GlesRenderer.h"
#include "platform/desktop/MixerAudioBackend.h"
#include "platform/desktop/WindowRenderContext.h"
#include "platform/driver/Screenshot.h"

namespace desktop {
namespace fs = std::filesystem;

namespace {

enum TouchPhase { kBegin, kMove, kEnd, kCancel };

constexpr int kMouseTouch = 0;
// A long stall (a dragged window, a debugger) must not fling the game a whole second ahead.
constexpr double kMaxFrameSeconds = 0.1;

double seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

bool isBackKey(SDL_Keycode key) {
  return key == SDLK_ESCAPE || key == SDLK_BACKSPACE || key == SDLK_AC_BACK;
}

void requestSurface(const eng::GLContextAttributes& a) {
  SDL_GL_ResetAttributes();
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, a.redBits);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, a.greenBits);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, a.blueBits);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, a.alphaBits);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, a.depthBits);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, a.stencilBits);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, a.multisamplingCount > 0 ? 1 : 0);
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, a.multisamplingCount);
}

}  // namespace

std::string defaultWritableFolder() {
  // The XDG rules: a relative XDG_DATA_HOME is invalid and is ignored.
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && xdg[0] == '/') return std::string(xdg) + "/tattoo-studio";
  std::string home;
  if (const char* h = std::getenv("HOME"); h && *h) {
    home = h;
  } else if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) {
    home = pw->pw_dir;
  }
  if (home.empty()) return {};
  return home + "/.local/share/tattoo-studio";
}

DesktopHost::DesktopHost(headless::Options options, AdsMode ads)
    : options_(std::move(options)), ads_(ads, [this](int height) {
        if (driver_) driver_->setBannerHeight(height);
      }) {}

DesktopHost::~DesktopHost() {
  // The game goes first, while the GL context it frees textures through is still there.
  driver_.reset();
  eng::AudioEngine::shared().setBackend(nullptr);  // closes the mixer while SDL is still up
  mixer_ = nullptr;
  eng::Director& director = eng::Director::shared();
  if (director.getRenderContext() == context_.get()) director.setRenderContext(nullptr);
  context_.reset();
  renderer_.reset();
  if (gl_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(gl_));
  if (window_) SDL_DestroyWindow(window_);
  if (sdlVideo_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

bool DesktopHost::start(std::string* error) {
  // GLX cannot give a GLES 2 context on every X server (Xvfb among them); EGL on X11 can. The
  // environment's SDL_VIDEO_X11_FORCE_EGL still wins over this default.
  SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
  // Mouse and fingers are handled apart; SDL's synthetic copies of each would tap twice.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    if (error) *error = std::string("no display to open a window on (") + SDL_GetError() + ")";
    return false;
  }
  sdlVideo_ = true;
  driver_ = std::make_unique<headless::Driver>(options_, this);
  driver_->start();
  if (!context_) {
    if (error) *error = windowProblem_;
    return false;
  }
  lastFrame_ = nextFrame_ = Clock::now();
  return true;
}

std::unique_ptr<eng::AudioBackend> DesktopHost::makeAudioBackend() {
  std::string why;
  std::unique_ptr<MixerAudioBackend> mixer = MixerAudioBackend::open(&why);
  if (!mixer) {
    std::cerr << "tattoo-studio: no sound (" << why << "); the game plays silently\n";
    return nullptr;
  }
  mixer_ = mixer.get();
  return mixer;
}

void DesktopHost::registerJava(eng::jni::JavaStandIn& java) {
  ads_.registerJava(java);
}

std::string DesktopHost::startRenderer() {
  const eng::GLContextAttributes wanted = eng::GLView::contextAttributes();
  // What the game asks for first; a display without it still gets a window with the nearest
  // plain surface (the game draws with neither depth nor stencil).
  eng::GLContextAttributes plain = wanted;
  plain.depthBits = 16;
  plain.stencilBits = 0;
  plain.multisamplingCount = 0;
  std::string why;
  for (const eng::GLContextAttributes& a : {wanted, plain}) {
    requestSurface(a);
    window_ = SDL_CreateWindow("Tattoo Studio", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               options_.width, options_.height,
                               SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) {
      why = std::string("no window: ") + SDL_GetError();
      continue;
    }
    gl_ = SDL_GL_CreateContext(window_);
    if (gl_) break;
    why = std::string("no GLES 2 context: ") + SDL_GetError();
    SDL_DestroyWindow(window_);
    window_ = nullptr;
  }
  if (!gl_) {
    windowProblem_ = why;
    return why;
  }
  return startWindowRenderer();
}

// The window's size on the glass, from the display's DPI where SDL reports it (X11 derives it
// from the monitor's millimetres). --screen-mm, where given, stands instead.
void DesktopHost::sayScreenMillimetres() {
  eng::GLView* view = eng::Director::shared().getOpenGLView();
  if (!view || !window_ || options_.screenWidthMm > 0) return;
  float hdpi = 0, vdpi = 0;
  const int display = SDL_GetWindowDisplayIndex(window_);
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  if (display < 0 || SDL_GetDisplayDPI(display, nullptr, &hdpi, &vdpi) != 0 || hdpi <= 0 ||
      vdpi <= 0 || w <= 0 || h <= 0) {
    view->setFrameMillimetres({});
    return;
  }
  constexpr float kMillimetresPerInch = 25.4f;
  view->setFrameMillimetres({w / hdpi * kMillimetresPerInch, h / vdpi * kMillimetresPerInch});
}

std::string DesktopHost::startWindowRenderer() {
  std::string why;
  sayScreenMillimetres();
  SDL_GL_MakeCurrent(window_, static_cast<SDL_GLContext>(gl_));
  SDL_GL_SetSwapInterval(1);  // vsync where the display has it; pace() covers the rest

  const eng::GLContextAttributes wanted = eng::GLView::contextAttributes();
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  eng::GlesRenderer::Config config;
  config.frameWidth = w;
  config.frameHeight = h;
  config.offscreenWindow = false;
  config.attributes = wanted;
  renderer_ = eng::GlesRenderer::create(config, &why);
  if (!renderer_) {
    windowProblem_ = "no renderer: " + why;
    return windowProblem_;
  }
  context_ = std::make_unique<WindowRenderContext>(*renderer_, [this] { return ads_.overlay(); });
  context_->setDrawableSize(w, h);
  eng::Director::shared().setRenderContext(context_.get());
  return {};
}

std::string DesktopHost::loseContext() {
  if (!context_) return "there is no window";
  eng::Director& director = eng::Director::shared();
  director.contextLost();
  // The renderer forgot its GL objects: destroying it makes no GL call, live context or dead.
  director.setRenderContext(nullptr);
  context_.reset();
  renderer_.reset();
  SDL_GL_MakeCurrent(window_, nullptr);
  SDL_GL_DeleteContext(static_cast<SDL_GLContext>(gl_));
  // The window keeps the surface it was made with; only its context is made again.
  gl_ = SDL_GL_CreateContext(window_);
  std::string problem;
  if (!gl_)
    problem = std::string("no GLES 2 context: ") + SDL_GetError();
  else
    problem = startWindowRenderer();
  // Without a context the game goes on undrawn, as on a machine without GL; shots then fail.
  director.contextReady();
  return problem;
}

bool DesktopHost::contextWasLost() {
  // A context that the driver reset: GL says so (robust contexts), or the failed swap did (SDL
  // reports eglSwapBuffers' EGL_CONTEXT_LOST in its error text).
  constexpr GLenum kGlContextLost = 0x0507;  // GL_CONTEXT_LOST (GLES 3.2, KHR_robustness)
  if (glGetError() == kGlContextLost) return true;
  const char* sdlError = SDL_GetError();
  return sdlError && std::strstr(sdlError, "EGL_CONTEXT_LOST") != nullptr;
}

// ---- Frames ------------------------------------------------------------------------------------

bool DesktopHost::frame() {
  eng::Director& director = eng::Director::shared();
  const Clock::time_point start = Clock::now();
  SDL_Event e;
  while (SDL_PollEvent(&e)) handleEvent(e);
  if (director.hasEnded()) closed_ = true;
  if (closed_) return false;

  const double dt = std::clamp(seconds(start - lastFrame_), 0.0, kMaxFrameSeconds);
  const double interval = seconds(start - lastFrame_);
  lastFrame_ = start;
  ads_.update(driver_->virtualTime());
  driver_->stepFrame(dt);
  ads_.update(driver_->virtualTime());
  if (context_ && context_->takeFramesDrawn() > 0) {
    SDL_ClearError();
    SDL_GL_SwapWindow(window_);
    if (contextWasLost()) contextResetPending_ = true;
  }
  if (contextResetPending_) {
    contextResetPending_ = false;
    if (std::string problem = loseContext(); !problem.empty())
      std::cerr << "tattoo-studio: the GL context was lost and cannot be made again (" << problem
                << ")\n";
  }
  const double work = seconds(Clock::now() - start);
  pace(start);
  if (frameObserver) frameObserver({interval, work});
  if (director.hasEnded()) closed_ = true;
  return !closed_;
}

// The next frame starts one frame interval after this one. A swap that waited for the display's
// refresh already paced the frame; sleeping on top of it would miss the next refresh.
void DesktopHost::pace(Clock::time_point frameStart) {
  const auto period = std::chrono::duration_cast<Clock::duration>(
      std::chrono::duration<double>(eng::Director::shared().getAnimationInterval()));
  const Clock::time_point now = Clock::now();
  if (now - frameStart >= period * 8 / 10) {
    nextFrame_ = now;
    return;
  }
  nextFrame_ += period;
  if (nextFrame_ < now - period)
    nextFrame_ = now;  // far behind (a stall): start counting again rather than race
  else if (nextFrame_ > now)
    std::this_thread::sleep_until(nextFrame_);
}

int DesktopHost::run(std::istream* script, std::ostream& out) {
  if (script) return driver_->run(*script, out);
  while (frame()) {
  }
  return 0;
}

void DesktopHost::advance(double seconds, long long frames) {
  if (frames >= 0) {
    for (long long i = 0; i < frames && frame(); ++i) {
    }
  } else {
    const double end = driver_->virtualTime() + seconds;
    const double half = eng::Director::shared().getAnimationInterval() / 2;
    while (driver_->virtualTime() < end - half && frame()) {
    }
  }
  if (closed_) driver_->requestQuit();
}

std::string DesktopHost::shot(const std::string& path) {
  if (!context_) return "there is no window";
  // The frame as it stands, drawn again into the back buffer and read before any swap.
  eng::Director::shared().drawScene();
  std::optional<eng::Image> image = context_->readWindow();
  context_->takeFramesDrawn();
  return headless::writeScreenshot(image, path);
}

// ---- Events ------------------------------------------------------------------------------------

void DesktopHost::toFrame(float windowX, float windowY, float& x, float& y) const {
  // Input comes in window coordinates; the game's view keeps the frame size it started with.
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  const eng::Size frame = eng::Director::shared().getOpenGLView()->getFrameSize();
  x = w > 0 ? windowX * frame.width / static_cast<float>(w) : windowX;
  y = h > 0 ? windowY * frame.height / static_cast<float>(h) : windowY;
}

void DesktopHost::touch(int phase, int id, float x, float y) {
  eng::GLView* view = eng::Director::shared().getOpenGLView();
  if (!view) return;
  if (phase == kBegin) {
    if (swallowedFinger_ >= 0) return;
    // A second finger goes to the view, which follows one at a time (a resting finger gives way
    // to a new one); only a first one can be the demo ad's.
    if (!view->hasActiveTouch() && ads_.takeTap()) {
      swallowedFinger_ = id;
      return;
    }
    view->handleTouchBegin(id, x, y);
    return;
  }
  if (swallowedFinger_ == id) {
    if (phase == kEnd || phase == kCancel) swallowedFinger_ = -1;
    return;
  }
  if (phase == kMove)
    view->handleTouchMove(id, x, y);
  else if (phase == kEnd)
    view->handleTouchEnd(id, x, y);
  else
    view->handleTouchCancel(id, x, y);
}

void DesktopHost::handleEvent(const SDL_Event& e) {
  float x = 0, y = 0;
  switch (e.type) {
    case SDL_QUIT:
      close();
      break;
    case SDL_RENDER_DEVICE_RESET:
      // The device under the GL context was reset (a driver update, a GPU hang): nothing of the
      // old context can be trusted; it is made again after this frame.
      contextResetPending_ = true;
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
      toFrame(static_cast<float>(e.button.x), static_cast<float>(e.button.y), x, y);
      touch(e.type == SDL_MOUSEBUTTONDOWN ? kBegin : kEnd, kMouseTouch, x, y);
      break;
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID || !(e.motion.state & SDL_BUTTON_LMASK)) break;
      toFrame(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y), x, y);
      touch(kMove, kMouseTouch, x, y);
      break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      // Finger positions are fractions of the window.
      const eng::Size frame = eng::Director::shared().getOpenGLView()->getFrameSize();
      const int id = 1 + static_cast<int>(static_cast<uint64_t>(e.tfinger.fingerId) % 1000000);
      const int phase = e.type == SDL_FINGERDOWN ? kBegin : e.type == SDL_FINGERUP ? kEnd : kMove;
      touch(phase, id, e.tfinger.x * frame.width, e.tfinger.y * frame.height);
      break;
    }
    case SDL_KEYUP:
      if (!isBackKey(e.key.keysym.sym)) break;
      if (ads_.takeBack()) break;
      if (eng::GLView* view = eng::Director::shared().getOpenGLView())
        view->handleKey(eng::KeyCode::Back, false);
      break;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          close();
          break;
        case SDL_WINDOWEVENT_SIZE_CHANGED: {
          int w = 0, h = 0;
          SDL_GL_GetDrawableSize(window_, &w, &h);
          if (context_) context_->setDrawableSize(w, h);
          sayScreenMillimetres();
          break;
        }
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_HIDDEN:
          minimised_ = true;
          enterBackground();
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          enterBackground();
          break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_SHOWN:
          minimised_ = false;
          enterForeground();
          break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          if (!minimised_) enterForeground();
          break;
        default:
          break;
      }
      break;
    default:
      break;
  }
}

void DesktopHost::enterBackground() {
  if (background_) return;
  background_ = true;
  // A finger held down when the window goes away never comes up: cancel it.
  if (eng::GLView* view = eng::Director::shared().getOpenGLView(); view && view->hasActiveTouch())
    view->handleTouchCancel(kMouseTouch, 0, 0);
  if (auto* app = eng::Application::getInstance()) app->applicationDidEnterBackground();
  if (mixer_) mixer_->suspend();
}

void DesktopHost::enterForeground() {
  if (!background_) return;
  background_ = false;
  if (mixer_) mixer_->unsuspend();
  if (auto* app = eng::Application::getInstance()) app->applicationWillEnterForeground();
  lastFrame_ = Clock::now();  // the time away is not game time
}

void DesktopHost::close() {
  if (closed_) return;
  closed_ = true;
  eng::Director::shared().end();
}

// ---- The program -------------------------------------------------------------------------------

int runWindow(headless::Options options, AdsMode ads) {
  if (options.writable.empty()) {
    options.writable = defaultWritableFolder();
    if (options.writable.empty()) {
      std::cerr << "tattoo-studio: no home folder to keep pictures in; choose one with "
                   "--writable DIR\n";
      return 2;
    }
  }
  std::error_code ec;
  fs::create_directories(options.writable, ec);
  if (!fs::is_directory(options.writable, ec)) {
    std::cerr << "tattoo-studio: cannot make the folder '" << options.writable
              << "' for saved pictures; choose another with --writable DIR\n";
    return 2;
  }

  std::ifstream scriptFile;
  std::istream* script = nullptr;
  if (options.script == "-") {
    script = &std::cin;
  } else if (!options.script.empty()) {
    scriptFile.open(options.script);
    if (!scriptFile) {
      std::cerr << "tattoo-studio: cannot read the script '" << options.script << "'\n";
      return 2;
    }
    script = &scriptFile;
  }

  DesktopHost host(options, ads);
  std::string why;
  if (!host.start(&why)) {
    std::cerr << "tattoo-studio: cannot open the window: " << why << "\n"
              << "Without a display, run the game headless, e.g.\n"
              << "    tattoo-studio --headless --script tools/demo.script\n"
              << "or give it a virtual display:\n"
              << "    xvfb-run -a -s '-screen 0 1024x768x24' tattoo-studio\n";
    return 1;
  }
  return host.run(script, std::cout);
}

}  // namespace desktop
