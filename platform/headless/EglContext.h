// A GLES 2 context without a window, for the headless host, its tests and the benchmarks: EGL on
// Mesa's surfaceless platform, or a small pbuffer on the default display where that platform is
// missing. Drawing goes into framebuffer objects (the renderer's offscreen window).
#pragma once

#include <memory>
#include <string>

#include "engine/core/GLView.h"

namespace headless {

class EglContext {
 public:
  // Makes a context with the given colour, depth, stencil and multisampling bits (as close as
  // the driver offers) and makes it current on the calling thread. Null, with the reason in
  // *error, when no context can be had (no EGL, no GLES 2 driver).
  static std::unique_ptr<EglContext> create(const eng::GLContextAttributes& attributes,
                                            std::string* error = nullptr);
  EglContext(const EglContext&) = delete;
  EglContext& operator=(const EglContext&) = delete;
  // Releases the context; the display stays initialised for other contexts of the process.
  ~EglContext();

  // Makes this context current on the calling thread again (after another one was).
  bool makeCurrent();
  // "surfaceless" or "pbuffer", and the GL version string, for diagnostics.
  const std::string& description() const { return description_; }

 private:
  EglContext() = default;
  void* display_ = nullptr;
  void* context_ = nullptr;
  void* surface_ = nullptr;  // the pbuffer, or null on the surfaceless platform
  std::string description_;
};

}  // namespace headless
