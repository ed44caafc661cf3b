// What a host brings to the automation driver (Driver.h): its services, its clock, its sound,
// its GL context and renderer. Each host is one implementation: the headless host
// (platform/headless), the desktop window (platform/desktop), the browser page (platform/web).
// A host knows the driver only through this header.
#pragma once

#include <memory>
#include <string>

namespace eng {
class AudioBackend;
class HostServices;
namespace jni {
class JavaStandIn;
}
}  // namespace eng

namespace platform {
class DesktopServices;
}

namespace headless {

// A host given to the driver outlives it, and so must its renderer and its services: the
// driver's teardown frees textures and uninstalls the services last.
class DriverHost {
 public:
  virtual ~DriverHost() = default;
  // Called once by start(), first: the services the game gets of its platform, installed for
  // as long as the driver runs. `desktop` are the driver's own, set up from its options (the
  // window's and the headless run's); a host with other ones (the browser) returns its own.
  virtual eng::HostServices& services(platform::DesktopServices& desktop);
  // The backend the game's sound goes to; null: the recording one. Called once, by start(),
  // after services().
  virtual std::unique_ptr<eng::AudioBackend> makeAudioBackend() = 0;
  // Called by start() once the ad facade's stand-in methods are registered: the host may serve
  // some of them itself. The stand-in lives as long as the driver.
  virtual void registerJava(eng::jni::JavaStandIn& java) = 0;
  // Called by start() after the application asked for its surface and before it launches: makes
  // the renderer and installs it as the director's render context. Empty, or why there is none.
  virtual std::string startRenderer() = 0;
  // `wait S` (frames < 0) and `frames N` (seconds < 0) on the host's own clock: the host runs
  // each frame through Driver::stepFrame until the time or the count has passed, or it closes.
  virtual void advance(double seconds, long long frames) = 0;
  // `shot PATH`: empty when the picture was written, else the problem.
  virtual std::string shot(const std::string& path) = 0;
  // `lose-context`: the GL context destroyed and made again, the engine told on either side
  // (Director::contextLost / contextReady). Empty when a new context draws, else the problem.
  virtual std::string loseContext() = 0;
  // After each file the game wrote (or failed to write: ok false), from start() on, on the game
  // thread: a host that keeps a copy of the writable folder elsewhere (the browser's storage)
  // follows it.
  virtual void fileWritten(const std::string& path, bool ok);
};

}  // namespace headless
