// The desktop host: the game in an SDL2 window with sound, for a child at a computer.
//
// The window ("Tattoo Studio", the --size, 1024 x 768 by default, resizable: the picture
// stretches) has a GLES 2 context through EGL with the surface the application asks for; frames
// run at the application's frame interval (vsync where the display gives it, else the host
// sleeps to the next frame's time). The mouse and touch-screen fingers are one finger, as the
// game expects; Escape, Backspace and the Android back key are the back key, on release. Closing
// the window ends the game; minimising or losing focus sends the game to the background and
// pauses the sound, restoring brings both back. Sound goes through SDL2_mixer, or nowhere
// when no device opens. Ads: see DemoAds.h.
//
// The automation driver's commands work here too, on the real clock: `wait S` runs frames until
// S seconds have passed, `frames N` runs N frames, `shot` reads the window.
//
// One host per process at a time, on the main thread (SDL's video rules).
#pragma once

#include <chrono>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>

#include "platform/desktop/DemoAds.h"
#include "platform/driver/Driver.h"
#include "platform/driver/Options.h"

struct SDL_Window;
union SDL_Event;

namespace eng {
class GlesRenderer;
}

namespace desktop {

class MixerAudioBackend;
class WindowRenderContext;

// The per-user data folder: $XDG_DATA_HOME/tattoo-studio, else ~/.local/share/tattoo-studio.
// Empty when neither can be named (no XDG_DATA_HOME and no home folder).
std::string defaultWritableFolder();

// Timings of one window frame, seconds on the steady clock.
struct FrameTiming {
  double interval = 0;  // since the previous frame started: what the child sees
  double work = 0;      // events, update, draw and swap, without the pacing sleep
};

class DesktopHost final : public headless::DriverHost {
 public:
  DesktopHost(headless::Options options, AdsMode ads);
  ~DesktopHost() override;
  DesktopHost(const DesktopHost&) = delete;
  DesktopHost& operator=(const DesktopHost&) = delete;

  // Starts SDL's video, opens the window and starts the game. False, with the reason, when
  // there is no display or no GLES 2 context.
  bool start(std::string* error);
  // Plays until the window is closed or the game ends. With a script, carries out its commands
  // as frames pass, writing one answer line each to `out`, and ends with the script (or `quit`).
  int run(std::istream* script, std::ostream& out);
  // One frame: events, the game's frame, the swap, the pacing. False once the window has closed
  // or the game has ended.
  bool frame();

  headless::Driver& driver() { return *driver_; }
  DemoAds& ads() { return ads_; }
  // Called after every frame (benchmarks).
  std::function<void(const FrameTiming&)> frameObserver;

  // DriverHost
  std::unique_ptr<eng::AudioBackend> makeAudioBackend() override;
  void registerJava(eng::jni::JavaStandIn& java) override;
  std::string startRenderer() override;
  void advance(double seconds, long long frames) override;
  std::string shot(const std::string& path) override;
  // Deletes the window's GL context and makes a new one, as a driver reset does, telling the
  // engine on either side. A context the driver lost by itself (a failed swap reporting
  // EGL_CONTEXT_LOST, SDL's render device reset) takes the same path after the frame.
  std::string loseContext() override;
  // Tells the game's view how large the window is on the glass, in millimetres.
  void sayScreenMillimetres();

 private:
  using Clock = std::chrono::steady_clock;
  void handleEvent(const SDL_Event& e);
  void toFrame(float windowX, float windowY, float& x, float& y) const;
  void touch(int phase, int id, float x, float y);
  void enterBackground();
  void enterForeground();
  void close();
  void pace(Clock::time_point frameStart);
  // The renderer and the window's render context over the current GL context (gl_).
  std::string startWindowRenderer();
  static bool contextWasLost();

  headless::Options options_;
  DemoAds ads_;
  bool sdlVideo_ = false;
  SDL_Window* window_ = nullptr;
  void* gl_ = nullptr;  // SDL_GLContext
  std::unique_ptr<eng::GlesRenderer> renderer_;
  std::unique_ptr<WindowRenderContext> context_;
  MixerAudioBackend* mixer_ = nullptr;  // owned by the audio engine, when sound opened
  std::unique_ptr<headless::Driver> driver_;
  std::string windowProblem_;
  bool closed_ = false;
  bool background_ = false;
  bool minimised_ = false;
  bool contextResetPending_ = false;  // lost: made again after the frame
  int swallowedFinger_ = -1;          // a touch that closed an ad card: the game never hears it
  Clock::time_point lastFrame_{};
  Clock::time_point nextFrame_{};
};

// The program's window mode: opens the window (the writable folder defaults to the per-user one),
// plays, returns the exit status. Problems go to standard error.
int runWindow(headless::Options options, AdsMode ads);

}  // namespace desktop
