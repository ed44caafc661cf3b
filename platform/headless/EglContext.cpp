#include "platform/headless/EglContext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>

#include <cstring>

namespace headless {
namespace {

// The display stays initialised for the rest of the process once a context has used it. EGL
// displays are shared by the whole process and eglTerminate is not counted, so one context
// terminating would pull the display from under another (a test's and the driver's); and Mesa
// unloads its driver on terminate, leaving allocations behind that the leak checker reports.
bool hasToken(const char* list, const char* name) {
  if (!list) return false;
  size_t n = std::strlen(name);
  for (const char* p = std::strstr(list, name); p; p = std::strstr(p + 1, name))
    if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0')) return true;
  return false;
}

bool initialize(EGLDisplay display) {
  return display != EGL_NO_DISPLAY && eglInitialize(display, nullptr, nullptr) == EGL_TRUE;
}

EGLConfig chooseConfig(EGLDisplay display, const eng::GLContextAttributes& a, bool pbuffer) {
  // The requested surface first; then without depth, stencil and multisampling, which only the
  // (unused) default surface would carry: drawing goes to framebuffer objects.
  for (int attempt = 0; attempt < 2; ++attempt) {
    bool full = attempt == 0;
    EGLint attributes[] = {EGL_RENDERABLE_TYPE,
                           EGL_OPENGL_ES2_BIT,
                           EGL_SURFACE_TYPE,
                           pbuffer ? EGL_PBUFFER_BIT : 0,
                           EGL_RED_SIZE,
                           a.redBits,
                           EGL_GREEN_SIZE,
                           a.greenBits,
                           EGL_BLUE_SIZE,
                           a.blueBits,
                           EGL_ALPHA_SIZE,
                           a.alphaBits,
                           EGL_DEPTH_SIZE,
                           full ? a.depthBits : 0,
                           EGL_STENCIL_SIZE,
                           full ? a.stencilBits : 0,
                           EGL_SAMPLE_BUFFERS,
                           full && a.multisamplingCount > 0 ? 1 : 0,
                           EGL_SAMPLES,
                           full ? a.multisamplingCount : 0,
                           EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    if (eglChooseConfig(display, attributes, &config, 1, &count) && count > 0) return config;
  }
  return nullptr;
}

}  // namespace

std::unique_ptr<EglContext> EglContext::create(const eng::GLContextAttributes& attributes,
                                               std::string* error) {
  auto fail = [&](const char* why) -> std::unique_ptr<EglContext> {
    if (error) *error = why;
    return nullptr;
  };
  // Mesa's loader speaks up about every driver it cannot open; the caller reports failure.
  setenv("EGL_LOG_LEVEL", "fatal", 0);

  std::unique_ptr<EglContext> c(new EglContext);
  EGLDisplay display = EGL_NO_DISPLAY;
  bool surfaceless = false;
  const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  if (hasToken(clientExtensions, "EGL_MESA_platform_surfaceless") &&
      hasToken(clientExtensions, "EGL_EXT_platform_base")) {
    auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay) {
      display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
      surfaceless = initialize(display);
      if (!surfaceless) display = EGL_NO_DISPLAY;
    }
  }
  if (!surfaceless) {
    display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    if (!initialize(display)) return fail("no EGL display (neither surfaceless nor default)");
  }
  c->display_ = display;
  if (!eglBindAPI(EGL_OPENGL_ES_API)) return fail("EGL cannot bind the OpenGL ES API");

  // Surfaceless needs no surface if the display makes contexts current without one; otherwise
  // a 1 x 1 pbuffer stands in (nothing is drawn into it).
  bool surfacelessCurrent = surfaceless && hasToken(eglQueryString(display, EGL_EXTENSIONS),
                                                    "EGL_KHR_surfaceless_context");
  EGLConfig config = chooseConfig(display, attributes, !surfacelessCurrent);
  if (!config) return fail("no RGBA8 GLES 2 EGL configuration");
  const EGLint contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
  c->context_ = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
  if (c->context_ == EGL_NO_CONTEXT) return fail("EGL cannot make a GLES 2 context");
  if (!surfacelessCurrent) {
    const EGLint pbufferAttributes[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
    c->surface_ = eglCreatePbufferSurface(display, config, pbufferAttributes);
    if (c->surface_ == EGL_NO_SURFACE) return fail("EGL cannot make a pbuffer");
  }
  if (!c->makeCurrent()) return fail("EGL cannot make the context current");
  const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  c->description_ = std::string(surfacelessCurrent ? "surfaceless" : "pbuffer") + ", " +
                    (version ? version : "unknown GL");
  return c;
}

EglContext::~EglContext() {
  if (!display_) return;
  if (eglGetCurrentContext() == context_)
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  if (surface_) eglDestroySurface(display_, surface_);
  if (context_) eglDestroyContext(display_, context_);
}

bool EglContext::makeCurrent() {
  EGLSurface surface = surface_ ? surface_ : EGL_NO_SURFACE;
  return eglMakeCurrent(display_, surface, surface, context_) == EGL_TRUE;
}

}  // namespace headless
