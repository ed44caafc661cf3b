// The GL the render benchmarks draw with: the headless EGL context (no window), the GLES
// renderer over it, and the director drawing the 1024 x 768 design space through it with the
// game's assets to read pictures from.
#pragma once

#include <memory>
#include <string>

#include "engine/core/Director.h"
#include "engine/core/FileUtils.h"
#include "engine/core/GLView.h"
#include "engine/render/gles/GlesRenderer.h"
#include "platform/headless/EglContext.h"

namespace bench {

struct HeadlessGl {
  std::unique_ptr<headless::EglContext> context;
  std::unique_ptr<eng::GlesRenderer> renderer;  // null where no GL can be had (error says why)
  std::string error;
};

inline HeadlessGl startHeadlessGl() {
  HeadlessGl gl;
  gl.context = headless::EglContext::create(eng::GLView::contextAttributes(), &gl.error);
  if (gl.context) gl.renderer = eng::GlesRenderer::create({}, &gl.error);
  if (!gl.renderer) return gl;
  eng::Director& d = eng::Director::shared();
  eng::GLView* view = eng::GLView::create("bench", {1024, 768});
  view->setDesignResolutionSize(1024, 768, eng::ResolutionPolicy::ExactFit);
  d.setOpenGLView(view);
  d.setRenderContext(gl.renderer.get());
  eng::FileUtils::shared().setSearchPaths({TS_SOURCE_DIR "/assets"});
  return gl;
}

}  // namespace bench
