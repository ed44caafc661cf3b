#include "platform/headless/HeadlessHost.h"

#include <cmath>
#include <cstdlib>
#include <optional>
#include <utility>

#include "engine/audio/RecordingAudioBackend.h"
#include "engine/core/Director.h"
#include "engine/core/GLView.h"
#include "engine/image/Image.h"
#include "engine/render/gles/GlesRenderer.h"
#include "platform/driver/Screenshot.h"
#include "platform/headless/EglContext.h"

namespace headless {

HeadlessHost::HeadlessHost(int width, int height, bool drawEveryFrame, FrameRunner runFrames)
    : width_(width),
      height_(height),
      drawEveryFrame_(drawEveryFrame),
      runFrames_(std::move(runFrames)) {}

HeadlessHost::~HeadlessHost() {
  stopRenderer();
}

std::unique_ptr<eng::AudioBackend> HeadlessHost::makeAudioBackend() {
  return std::make_unique<eng::RecordingAudioBackend>();
}

// The ad facade's stand-in answers everything itself: there is no window to show an ad in.
void HeadlessHost::registerJava(eng::jni::JavaStandIn& /*java*/) {}

std::string HeadlessHost::startRenderer() {
  makeRenderer();
  return unavailable_;
}

void HeadlessHost::advance(double seconds, long long frames) {
  if (frames < 0) frames = std::llround(seconds / eng::Director::shared().getAnimationInterval());
  if (!drawEveryFrame_ || !renderer_) {
    runFrames_(frames);
    return;
  }
  // A device's swap does not take a frame before the GPU is done with the ones before it: so
  // that each frame's time, and the answer's, is what drawing it cost, each is finished here.
  for (long long i = 0; i < frames; ++i) {
    runFrames_(1);
    renderer_->finish();
  }
}

std::string HeadlessHost::shot(const std::string& path) {
  if (!renderer_) return "screenshots need a renderer (" + unavailable_ + ")";
  // Nobody sees the window between screenshots, so the frames skip its GL work unless asked
  // for a device's every-frame drawing: the picture is the running scene as the last frame
  // left it, drawn now.
  renderer_->setWindowDrawing(true);
  eng::Director::shared().drawScene();
  std::optional<eng::Image> frame = renderer_->readFrame();
  renderer_->setWindowDrawing(drawEveryFrame_);
  return writeScreenshot(frame, path);
}

// What a device does when it drops the GL context (Android's new surface after a pause): the
// engine lets go of every GPU object, the renderer and the EGL context are destroyed, and new
// ones are made and handed to the engine, which makes its objects again.
std::string HeadlessHost::loseContext() {
  if (!renderer_) return "losing the context needs a renderer (" + unavailable_ + ")";
  eng::Director& director = eng::Director::shared();
  director.contextLost();
  stopRenderer();
  makeRenderer();
  // Without a new renderer the game goes on without drawing, as on a machine without GL.
  director.contextReady();
  return renderer_ ? std::string() : unavailable_;
}

void HeadlessHost::makeRenderer() {
  unavailable_.clear();
  const char* noGl = std::getenv("TATTOO_STUDIO_NO_GL");
  if (noGl && *noGl && std::string(noGl) != "0") {
    unavailable_ = "GL is switched off (TATTOO_STUDIO_NO_GL)";
    return;
  }
  eng::GLContextAttributes attributes = eng::GLView::contextAttributes();
  std::string why;
  gl_ = EglContext::create(attributes, &why);
  if (gl_) {
    eng::GlesRenderer::Config config;
    config.frameWidth = width_;
    config.frameHeight = height_;
    config.attributes = attributes;
    renderer_ = eng::GlesRenderer::create(config, &why);
    if (!renderer_) gl_.reset();
  }
  if (!renderer_) {
    unavailable_ = "no GL renderer: " + why;
    return;
  }
  renderer_->setWindowDrawing(drawEveryFrame_);
  eng::Director::shared().setRenderContext(renderer_.get());
}

void HeadlessHost::stopRenderer() {
  if (eng::Director::shared().getRenderContext() == renderer_.get())
    eng::Director::shared().setRenderContext(nullptr);
  renderer_.reset();
  gl_.reset();
}

}  // namespace headless
