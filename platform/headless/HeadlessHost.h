// The headless host: the driver's host when nothing else is given (the program's --headless, the
// tests, the benchmarks). Its clock is the
// driver's virtual one, its sound goes to the recording audio backend, and it draws with the
// GLES renderer over an EGL context without a window into an offscreen frame of the --size.
// TATTOO_STUDIO_NO_GL=1 in the environment runs it without GL, as on a machine that has none:
// the game plays the same, and `shot` and `lose-context` answer why they cannot.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/driver/DriverHost.h"

namespace eng {
class GlesRenderer;
}

namespace headless {

class EglContext;

class HeadlessHost final : public DriverHost {
 public:
  // Runs that many frames on the driver's virtual clock (Driver::runFrames).
  using FrameRunner = std::function<void(long long frames)>;

  // width, height: the offscreen frame in pixels. drawEveryFrame: the window is drawn in every
  // frame (a device's GL work), else only by `shot`. runFrames must outlive the host.
  HeadlessHost(int width, int height, bool drawEveryFrame, FrameRunner runFrames);
  HeadlessHost(const HeadlessHost&) = delete;
  HeadlessHost& operator=(const HeadlessHost&) = delete;
  // Uninstalls and frees the renderer and the context: textures still alive lose their GPU copy.
  ~HeadlessHost() override;

  // DriverHost
  std::unique_ptr<eng::AudioBackend> makeAudioBackend() override;
  void registerJava(eng::jni::JavaStandIn& java) override;
  std::string startRenderer() override;
  void advance(double seconds, long long frames) override;
  std::string shot(const std::string& path) override;
  std::string loseContext() override;

 private:
  void makeRenderer();
  void stopRenderer();

  int width_;
  int height_;
  bool drawEveryFrame_;
  FrameRunner runFrames_;
  std::unique_ptr<EglContext> gl_;
  std::unique_ptr<eng::GlesRenderer> renderer_;
  std::string unavailable_;  // why there is no renderer
};

}  // namespace headless
