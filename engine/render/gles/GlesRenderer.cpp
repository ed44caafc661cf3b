#include "engine/render/gles/GlesRenderer.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/base/Log.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureAtlas.h"

namespace eng {
namespace {

static_assert(sizeof(Vertex) == 24, "Vertex is uploaded as it is: 3 + 2 floats, 4 bytes");

constexpr GLuint kPosition = 0, kTexCoord = 1, kColor = 2;
constexpr size_t kMaxBatchVertices = 65536;  // what 16-bit indices can address
constexpr const char* kRendererTag = "GlesRenderer";

const char* const kVertexShader = R"(
attribute vec3 a_position;
attribute vec2 a_texCoord;
attribute vec4 a_color;
uniform mat4 u_viewProjection;
varying vec2 v_texCoord;
varying vec4 v_color;
void main() {
  gl_Position = u_viewProjection * vec4(a_position, 1.0);
  v_texCoord = a_texCoord;
  v_color = vec4(a_color.rgb * a_color.a, a_color.a);
}
)";

// Texels are premultiplied, and so is the vertex colour: the product is premultiplied. Texture
// coordinates at high precision where the GPU has it: in an atlas page 4096 texels wide,
// mediump's 11 bits would place a picture's texels a texel off.
const char* const kFragmentShader = R"(
precision mediump float;
uniform sampler2D u_texture;
#ifdef GL_FRAGMENT_PRECISION_HIGH
varying highp vec2 v_texCoord;
#else
varying vec2 v_texCoord;
#endif
varying vec4 v_color;
void main() {
  gl_FragColor = texture2D(u_texture, v_texCoord) * v_color;
}
)";

GLuint compile(GLenum type, const char* source, std::string* error) {
  GLuint shader = glCreateShader(type);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[1024] = {};
    glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    if (error) *error = std::string("shader does not compile: ") + log;
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

// GL rows run bottom to top; pictures run top to bottom.
void flipRows(std::vector<uint8_t>& pixels, int width, int height) {
  size_t stride = static_cast<size_t>(width) * 4;
  std::vector<uint8_t> row(stride);
  for (int y = 0; y < height / 2; ++y) {
    uint8_t* a = pixels.data() + static_cast<size_t>(y) * stride;
    uint8_t* b = pixels.data() + static_cast<size_t>(height - 1 - y) * stride;
    std::memcpy(row.data(), a, stride);
    std::memcpy(a, b, stride);
    std::memcpy(b, row.data(), stride);
  }
}

// Into `storage` when it has the size already (memory touched ahead, off this thread).
std::optional<Image> readPixels(GLuint fbo, int width, int height,
                                std::vector<uint8_t> storage = {}) {
  Image image;
  image.width = width;
  image.height = height;
  const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
  if (storage.size() == bytes)
    image.pixels = std::move(storage);
  else
    image.pixels.resize(bytes);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, image.pixels.data());
  if (glGetError() != GL_NO_ERROR) return std::nullopt;
  flipRows(image.pixels, width, height);
  return image;
}

bool hasExtension(const char* name) {
  const char* all = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
  if (!all) return false;
  size_t n = std::strlen(name);
  for (const char* p = std::strstr(all, name); p; p = std::strstr(p + 1, name))
    if ((p == all || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0')) return true;
  return false;
}

}  // namespace

// Everything GL the renderer made, shared with the release hooks of textures and targets so
// that they free nothing once the renderer has gone. Not in the anonymous namespace: Gpu, a
// member of a class with linkage, holds one.
struct GlesRegistry {
  std::unordered_map<const Texture2D*, GLuint> textures;
};

namespace {

class GlesTarget final : public RenderTarget {
 public:
  GlesTarget(std::weak_ptr<GlesRegistry> owner, GLuint fbo, GLuint texture, int width, int height)
      : owner_(std::move(owner)), fbo_(fbo), texture_(texture), width_(width), height_(height) {}
  ~GlesTarget() override {
    if (owner_.expired()) return;
    glDeleteFramebuffers(1, &fbo_);
    glDeleteTextures(1, &texture_);
  }
  int width() const override { return width_; }
  int height() const override { return height_; }
  // False for every target once the renderer forgot its GL objects (a lost context).
  bool ownedBy(const std::shared_ptr<GlesRegistry>& r) const { return r && owner_.lock() == r; }
  GLuint fbo() const { return fbo_; }
  GLuint texture() const { return texture_; }

 private:
  std::weak_ptr<GlesRegistry> owner_;
  GLuint fbo_, texture_;
  int width_, height_;
};

}  // namespace

struct GlesRenderer::Pass {
  GLuint fbo = 0;
  int x = 0, y = 0;  // the viewport's bottom-left corner in the framebuffer (GL's rows)
  int width = 0, height = 0;
  Mat4 viewProjection;
  bool drawable = true;  // false: a target of another context or an unseen window frame
  // What the pass shows of the z = 0 plane, in world units: flat quads wholly outside it (a
  // picture parked off screen, say) cost no draw call.
  Rect seen;
};

// A texture on its way to the GPU in strips: its GL object and the rows sent so far (top first;
// of a page, see sendRows).
struct GlesRenderer::Sending {
  RefPtr<Texture2D> texture;
  GLuint name = 0;
  int rows = 0;
};

struct GlesRenderer::Gpu {
  std::shared_ptr<GlesRegistry> registry = std::make_shared<GlesRegistry>();
  GLuint program = 0;
  GLint viewProjectionUniform = -1;
  GLuint vertexBuffer = 0, indexBuffer = 0;
  // The buffers' sizes in bytes, and where in them the next batch goes. Batches are written one
  // after another within a frame (none overwrites what an earlier draw of the frame may still
  // read) and the storage is kept across frames: llvmpipe allocates and faults in fresh memory
  // for every glBufferData that changes a buffer's size or orphans it, which took nearly half the
  // calling thread's time in a frame of 10 000 sprites of 32 pixels (sprite_peer_bench).
  size_t vertexBytes = 0, indexBytes = 0;
  size_t vertexAt = 0, indexAt = 0;
  GLuint whiteTexture = 0;
  GLuint windowFbo = 0, windowColor = 0, windowDepth = 0, windowStencil = 0;
  GLint maxTextureSize = 0;

  std::vector<Pass> passes;  // empty: outside any frame or target; draws are dropped
  std::vector<Vertex> vertices;
  std::vector<uint16_t> indices;
  GLuint batchTexture = 0;
  BlendFunc batchBlend;
  GLuint boundTexture = 0;
  BlendFunc boundBlend{0, 0};

  // One for uploadAhead, one for sendBeforeEntering, so that neither leaves the other's half
  // sent.
  Sending ahead, entering;
  std::vector<uint8_t> scratch;  // a page's rows on their way
};

Mat4 GlesRenderer::windowCamera(Size design) {
  float w = design.width > 0 ? design.width : 1;
  float h = design.height > 0 ? design.height : 1;
  const float fovY = degToRad(60);
  float eyeZ = (h / 2) / std::tan(fovY / 2);
  // Near and far only clip (there is no depth test): leave room for a page swinging towards the
  // eye and for content turned far behind the screen.
  Mat4 projection = Mat4::perspective(fovY, w / h, 10, eyeZ + std::max(w, h) * 2);
  Mat4 view = Mat4::lookAt({w / 2, h / 2, eyeZ}, {w / 2, h / 2, 0}, {0, 1, 0});
  return projection * view;
}

Mat4 GlesRenderer::targetCamera(Size design, int width, int height) {
  // Scale and shift clip space so that world (0, 0)-(width, height) fills the target instead of
  // (0, 0)-(design size); clip space is homogeneous, so the perspective stays the window's.
  float sx = design.width / static_cast<float>(width);
  float sy = design.height / static_cast<float>(height);
  Mat4 crop;
  crop.at(0, 0) = sx;
  crop.at(0, 3) = sx - 1;
  crop.at(1, 1) = sy;
  crop.at(1, 3) = sy - 1;
  return crop * windowCamera(design);
}

std::unique_ptr<GlesRenderer> GlesRenderer::create(const Config& config, std::string* error) {
  std::unique_ptr<GlesRenderer> r(new GlesRenderer(config));
  if (!r->init(error)) return nullptr;
  return r;
}

GlesRenderer::GlesRenderer(const Config& config) : config_(config), gpu_(std::make_unique<Gpu>()) {}

int GlesRenderer::maxTextureSize() const {
  return gpu_->maxTextureSize;
}

bool GlesRenderer::init(std::string* error) {
  Gpu& g = *gpu_;
  if (!glGetString(GL_VERSION)) {
    if (error) *error = "no current GL context";
    return false;
  }
  if (config_.frameWidth <= 0 || config_.frameHeight <= 0) {
    if (error) *error = "empty frame size";
    return false;
  }
  GLuint vs = compile(GL_VERTEX_SHADER, kVertexShader, error);
  GLuint fs = vs ? compile(GL_FRAGMENT_SHADER, kFragmentShader, error) : 0;
  if (!fs) {
    if (vs) glDeleteShader(vs);
    return false;
  }
  g.program = glCreateProgram();
  glAttachShader(g.program, vs);
  glAttachShader(g.program, fs);
  glBindAttribLocation(g.program, kPosition, "a_position");
  glBindAttribLocation(g.program, kTexCoord, "a_texCoord");
  glBindAttribLocation(g.program, kColor, "a_color");
  glLinkProgram(g.program);
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint linked = 0;
  glGetProgramiv(g.program, GL_LINK_STATUS, &linked);
  if (!linked) {
    if (error) *error = "shader program does not link";
    return false;
  }
  glUseProgram(g.program);
  g.viewProjectionUniform = glGetUniformLocation(g.program, "u_viewProjection");
  glUniform1i(glGetUniformLocation(g.program, "u_texture"), 0);

  glGenBuffers(1, &g.vertexBuffer);
  glGenBuffers(1, &g.indexBuffer);
  glBindBuffer(GL_ARRAY_BUFFER, g.vertexBuffer);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.indexBuffer);
  glEnableVertexAttribArray(kPosition);
  glEnableVertexAttribArray(kTexCoord);
  glEnableVertexAttribArray(kColor);

  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &g.maxTextureSize);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glActiveTexture(GL_TEXTURE0);
  const uint8_t white[4] = {255, 255, 255, 255};
  glGenTextures(1, &g.whiteTexture);
  glBindTexture(GL_TEXTURE_2D, g.whiteTexture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  g.boundTexture = g.whiteTexture;

  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);

  if (config_.offscreenWindow) {
    int w = config_.frameWidth, h = config_.frameHeight;
    glGenTextures(1, &g.windowColor);
    glBindTexture(GL_TEXTURE_2D, g.windowColor);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, g.boundTexture);
    glGenFramebuffers(1, &g.windowFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, g.windowFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, g.windowColor, 0);
    const GLContextAttributes& a = config_.attributes;
    // The surface a window would have: packed 24-bit depth with 8-bit stencil where the
    // extension exists (every ES 3 context), else the GLES 2 core 16-bit depth.
    if (a.depthBits > 0 || a.stencilBits > 0) {
      glGenRenderbuffers(1, &g.windowDepth);
      glBindRenderbuffer(GL_RENDERBUFFER, g.windowDepth);
      if (hasExtension("GL_OES_packed_depth_stencil")) {
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8_OES, w, h);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                                  g.windowDepth);
        if (a.stencilBits > 0)
          glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                    g.windowDepth);
      } else {
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, w, h);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                                  g.windowDepth);
      }
      if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        // Nothing draws with depth or stencil; a colour-only window is still a window.
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
        glDeleteRenderbuffers(1, &g.windowDepth);
        g.windowDepth = 0;
      }
    }
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
      if (error) *error = "the offscreen window framebuffer is incomplete";
      return false;
    }
    glViewport(0, 0, w, h);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  if (glGetError() != GL_NO_ERROR) {
    if (error) *error = "GL reported an error while setting up";
    return false;
  }
  return true;
}

GlesRenderer::~GlesRenderer() {
  Gpu& g = *gpu_;
  // After forgetGpuObjects every name below is 0 and the registry gone: no GL call is made.
  if (g.registry)
    for (auto& [texture, name] : g.registry->textures) glDeleteTextures(1, &name);
  for (Sending* s : {&g.ahead, &g.entering})
    if (s->name) glDeleteTextures(1, &s->name);
  g.registry.reset();  // textures and targets still alive now free nothing
  if (g.windowFbo) glDeleteFramebuffers(1, &g.windowFbo);
  if (g.windowColor) glDeleteTextures(1, &g.windowColor);
  if (g.windowDepth) glDeleteRenderbuffers(1, &g.windowDepth);
  if (g.whiteTexture) glDeleteTextures(1, &g.whiteTexture);
  if (g.vertexBuffer) glDeleteBuffers(1, &g.vertexBuffer);
  if (g.indexBuffer) glDeleteBuffers(1, &g.indexBuffer);
  if (g.program) glDeleteProgram(g.program);
}

void GlesRenderer::forgetGpuObjects() {
  Gpu& g = *gpu_;
  if (lost_) return;
  lost_ = true;
  // Each picture uploads again to the next renderer; its release hook would free a dead name.
  for (auto& [texture, name] : g.registry->textures)
    const_cast<Texture2D*>(texture)->forgetGpuName();
  g.registry.reset();  // targets still alive now free nothing and draw nowhere
  g.ahead = {};
  g.entering = {};
  g.passes.clear();
  g.vertices.clear();
  g.indices.clear();
  g.program = g.vertexBuffer = g.indexBuffer = g.whiteTexture = 0;
  g.windowFbo = g.windowColor = g.windowDepth = g.windowStencil = 0;
  g.batchTexture = g.boundTexture = 0;
}

namespace {

// A new GL texture object for a picture: clamped and without mipmaps, what GLES 2 allows for
// pictures of any size. Left bound to GL_TEXTURE_2D.
GLuint newTextureObject() {
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  return name;
}

// What goes to the GPU for a picture: its atlas page, or the picture itself.
Texture2D* onGpuAs(const Texture2D* texture) {
  const Texture2D* page = texture->atlasPage();
  return const_cast<Texture2D*>(page ? page : texture);
}

// A picture's own texture coordinate (u or v, 0 to 1) in its page: from the page's `origin`
// over `extent` of it.
float inPage(float t, float origin, float extent) {
  return origin + t * extent;
}

}  // namespace

bool GlesRenderer::uploadable(const Texture2D* texture) {
  const Gpu& g = *gpu_;
  const int width = texture->getPixelsWide(), height = texture->getPixelsHigh();
  if (width <= 0 || height <= 0 || width > g.maxTextureSize || height > g.maxTextureSize)
    return false;
  // Pixels let go after an upload to another renderer come back from their file (a page's from
  // its pictures' files).
  return texture->hasPixels() || const_cast<Texture2D*>(texture)->reloadPixels();
}

size_t GlesRenderer::sentBytes(const Texture2D* texture, int from, int to) {
  if (!texture->isAtlasPage())
    return static_cast<size_t>(texture->getPixelsWide()) * 4 * static_cast<size_t>(to - from);
  size_t bytes = 0;
  int first = 0;
  for (const Texture2D* m : texture->atlasMembers()) {
    const int cellRows = m->getPixelsHigh() + 2 * TextureAtlas::kPadding;
    const int overlap = std::min(to, first + cellRows) - std::max(from, first);
    if (overlap > 0)
      bytes += static_cast<size_t>(m->getPixelsWide() + 2 * TextureAtlas::kPadding) * 4 *
               static_cast<size_t>(overlap);
    first += cellRows;
  }
  return bytes;
}

int GlesRenderer::rowsToSend(const Texture2D* texture) {
  if (!texture->isAtlasPage()) return texture->getPixelsHigh();
  int rows = 0;
  for (const Texture2D* m : texture->atlasMembers())
    rows += m->getPixelsHigh() + 2 * TextureAtlas::kPadding;
  return rows;
}

int GlesRenderer::sendRows(const Texture2D* texture, int from, size_t budget) {
  if (!texture->isAtlasPage()) {
    const size_t stride = static_cast<size_t>(texture->getPixelsWide()) * 4;
    const int to = std::min(texture->getPixelsHigh(),
                            from + std::max(1, static_cast<int>(std::min<size_t>(
                                                   budget / stride, texture->getPixelsHigh()))));
    uploadRows(texture, from, to);
    return to;
  }
  // A page's rows are its pictures' in turn, each with its edge rows above and below; a picture
  // goes out in strips of whole rows of its cell, its pixels let go after its last one.
  constexpr int pad = TextureAtlas::kPadding;
  std::vector<uint8_t>& scratch = gpu_->scratch;
  int first = 0;  // the row of the page's send order where this picture's cell starts
  bool sentOne = false;
  for (Texture2D* m : texture->atlasMembers()) {
    const int w = m->getPixelsWide(), h = m->getPixelsHigh(), cellRows = h + 2 * pad;
    if (from >= first + cellRows) {
      first += cellRows;
      continue;
    }
    const size_t stride = static_cast<size_t>(w + 2 * pad) * 4;
    if (sentOne && budget < stride) break;
    const int begin = from - first;
    const int rows =
        std::min(cellRows - begin,
                 std::max(1, static_cast<int>(std::min<size_t>(budget / stride, cellRows))));
    sendCellRows(*m, begin, rows, scratch);
    from += rows;
    budget -= std::min(budget, stride * static_cast<size_t>(rows));
    sentOne = true;
    if (begin + rows == cellRows) m->releasePixels();
    first += cellRows;
    if (from < first) break;  // the budget ended inside this picture
  }
  return from;
}

// Rows [begin, begin + rows) of a picture's cell in its page (the picture's rows with `pad` edge
// rows above and below, each row with its edge pixels either side). The picture's own rows go
// straight from its pixels and only the edges are gathered, so that a page costs the game thread
// what the same pictures as textures of their own do, not a copy of each first.
void GlesRenderer::sendCellRows(const Texture2D& m, int begin, int rows,
                                std::vector<uint8_t>& scratch) {
  constexpr int pad = TextureAtlas::kPadding;
  const int w = m.getPixelsWide(), h = m.getPixelsHigh();
  const int x = m.atlasX(), top = m.atlasY() - pad;  // the page's row of the cell's row 0
  const size_t rowBytes = static_cast<size_t>(w) * 4;
  const uint8_t* pixels = m.premultipliedRows(0, h);
  if (!pixels) {
    // A picture that no longer decodes goes out transparent.
    scratch.assign(static_cast<size_t>(w + 2 * pad) * 4 * static_cast<size_t>(rows), 0);
    glTexSubImage2D(GL_TEXTURE_2D, 0, x - pad, top + begin, w + 2 * pad, rows, GL_RGBA,
                    GL_UNSIGNED_BYTE, scratch.data());
    return;
  }
  auto row = [&](int cellRow) {
    return pixels + rowBytes * static_cast<size_t>(std::clamp(cellRow - pad, 0, h - 1));
  };
  // Edge rows: the picture's first or last row with its corners.
  auto edgeRow = [&](int cellRow) {
    scratch.resize(static_cast<size_t>(w + 2 * pad) * 4);
    const uint8_t* from = row(cellRow);
    std::memcpy(scratch.data() + pad * 4, from, rowBytes);
    for (int e = 0; e < pad; ++e) {
      std::memcpy(scratch.data() + e * 4, from, 4);
      std::memcpy(scratch.data() + (pad + w + e) * 4, from + rowBytes - 4, 4);
    }
    glTexSubImage2D(GL_TEXTURE_2D, 0, x - pad, top + cellRow, w + 2 * pad, 1, GL_RGBA,
                    GL_UNSIGNED_BYTE, scratch.data());
  };
  const int end = begin + rows;
  const int inFrom = std::max(begin, pad), inTo = std::min(end, pad + h);
  for (int r = begin; r < std::min(end, pad); ++r) edgeRow(r);
  if (inFrom < inTo) {
    const int n = inTo - inFrom;
    glTexSubImage2D(GL_TEXTURE_2D, 0, x, top + inFrom, w, n, GL_RGBA, GL_UNSIGNED_BYTE,
                    row(inFrom));
    // The edge columns: each row's first and last pixel once more beside it.
    scratch.resize(static_cast<size_t>(n) * 4);
    for (int side = 0; side < 2; ++side) {
      for (int i = 0; i < n; ++i)
        std::memcpy(scratch.data() + static_cast<size_t>(i) * 4,
                    row(inFrom + i) + (side ? rowBytes - 4 : 0), 4);
      for (int e = 0; e < pad; ++e)
        glTexSubImage2D(GL_TEXTURE_2D, 0, side ? x + w + e : x - pad + e, top + inFrom, 1, n,
                        GL_RGBA, GL_UNSIGNED_BYTE, scratch.data());
    }
  }
  for (int r = std::max(begin, pad + h); r < end; ++r) edgeRow(r);
}

void GlesRenderer::uploadRows(const Texture2D* texture, int from, int to) {
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, from, texture->getPixelsWide(), to - from, GL_RGBA,
                  GL_UNSIGNED_BYTE, texture->premultipliedRows(from, to));
}

uint32_t GlesRenderer::textureFor(const Texture2D* picture) {
  Gpu& g = *gpu_;
  if (lost_) return 0;
  if (!picture) return g.whiteTexture;
  // Needed before its atlas group closed: it cannot wait for a page.
  if (picture->awaitsAtlas()) const_cast<Texture2D*>(picture)->leaveAtlas();
  const Texture2D* texture = onGpuAs(picture);
  auto& names = g.registry->textures;
  if (auto it = names.find(texture); it != names.end()) return it->second;
  GLuint name = 0;
  if (Sending* s = g.ahead.texture.get() == texture      ? &g.ahead
                   : g.entering.texture.get() == texture ? &g.entering
                                                         : nullptr) {
    // Sent ahead in part: the rest now.
    name = std::exchange(s->name, 0);
    glBindTexture(GL_TEXTURE_2D, name);
    sendRows(texture, s->rows, SIZE_MAX);
    s->texture = nullptr;
  } else if (texture->isAtlasPage()) {
    if (!uploadable(texture)) return 0;
    name = newTextureObject();
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, texture->getPixelsWide(), texture->getPixelsHigh(), 0,
                 GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    sendRows(texture, 0, SIZE_MAX);
  } else {
    if (!uploadable(texture)) return 0;
    name = newTextureObject();
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, texture->getPixelsWide(), texture->getPixelsHigh(), 0,
                 GL_RGBA, GL_UNSIGNED_BYTE,
                 texture->premultipliedRows(0, texture->getPixelsHigh()));
  }
  glBindTexture(GL_TEXTURE_2D, g.boundTexture);
  adopt(texture, name);
  return name;
}

void GlesRenderer::adopt(const Texture2D* texture, uint32_t name) {
  Gpu& g = *gpu_;
  g.registry->textures[texture] = name;
  ++uploadsThisFrame_;
  // The picture is immutable; only where its pixels live changes, which is what these hooks are
  // for.
  auto* mutableTexture = const_cast<Texture2D*>(texture);
  mutableTexture->releasePixels();
  std::weak_ptr<GlesRegistry> weak = g.registry;
  mutableTexture->setGpuName(name, [weak, texture](uint32_t n) {
    if (auto registry = weak.lock()) {
      registry->textures.erase(texture);
      GLuint gl = n;
      glDeleteTextures(1, &gl);
    }
  });
}

void GlesRenderer::uploadAhead(std::span<Texture2D* const> textures) {
  Gpu& g = *gpu_;
  if (lost_ || !windowDrawing_ || !g.passes.empty()) return;
  dropUnwanted(g.ahead);
  size_t budget = config_.uploadAheadBytesPerFrame;
  auto next = textures.begin();
  while (budget > 0) {
    if (!g.ahead.texture) {
      // The oldest picture that is neither on the GPU nor impossible to send (nor waiting for
      // its atlas page, which the director makes before this, nor on its way for a scene
      // about to enter).
      while (next != textures.end() &&
             ((*next)->awaitsAtlas() || g.registry->textures.count(onGpuAs(*next)) ||
              g.entering.texture.get() == onGpuAs(*next) || !uploadable(onGpuAs(*next))))
        ++next;
      if (next == textures.end()) break;
      startSending(g.ahead, onGpuAs(*next));
    }
    budget -= std::min(budget, sendSome(g.ahead, budget));
  }
  glBindTexture(GL_TEXTURE_2D, g.boundTexture);
  // Sent after the frame, counted with it.
  uploadsLastFrame_ += std::exchange(uploadsThisFrame_, 0);
}

bool GlesRenderer::sendBeforeEntering(std::span<Texture2D* const> pictures) {
  Gpu& g = *gpu_;
  // Nothing to wait for where nothing is sent (a frame nobody looks at sends nothing ahead
  // either): the scene's first frame sends what it draws, as any frame does.
  if (lost_ || !windowDrawing_ || !g.passes.empty()) return true;
  dropUnwanted(g.entering);
  size_t budget = config_.enteringBytesPerFrame;
  bool done = true;
  for (Texture2D* picture : pictures) {
    Texture2D* texture = onGpuAs(picture);
    if (g.registry->textures.count(texture)) continue;
    const bool started = g.entering.texture.get() == texture || g.ahead.texture.get() == texture;
    // One that still waits for its page is made one at its draw, as before. (A page half sent
    // is not asked whether it can be: that would decode again the pictures already sent.)
    if (!started && (picture->awaitsAtlas() || !uploadable(texture))) continue;
    if (budget == 0) {
      done = false;
      break;
    }
    if (g.entering.texture.get() != texture) {
      if (g.entering.texture) {
        // Another scene's, given up: it goes on ahead as any other, or again from its first row
        // later where another is on its way ahead.
        if (!g.ahead.texture) {
          std::swap(g.ahead, g.entering);
        } else {
          glDeleteTextures(1, &g.entering.name);
          g.entering = {};
        }
      }
      if (g.ahead.texture.get() == texture) {
        std::swap(g.ahead, g.entering);
      } else {
        // Making a texture's storage is the costly part on a driver that writes it with the
        // CPU (about 0.8 ms per MB on llvmpipe, faulting its fresh memory in): a large one is
        // made in a frame of its own, its rows sent in the next ones.
        startSending(g.entering, texture);
        const size_t storage = texture->byteSize();
        if (storage >= budget) {
          done = false;
          break;
        }
        budget -= storage;
      }
    }
    budget -= std::min(budget, sendSome(g.entering, budget));
    if (g.entering.texture) done = false;
  }
  glBindTexture(GL_TEXTURE_2D, g.boundTexture);
  uploadsLastFrame_ += std::exchange(uploadsThisFrame_, 0);
  return done;
}

void GlesRenderer::dropUnwanted(Sending& s) {
  if (s.texture && s.texture->referenceCount() == 1) {
    // Everyone else let it go (the cache was emptied): nobody will draw it.
    glDeleteTextures(1, &s.name);
    s = {};
  }
}

void GlesRenderer::startSending(Sending& s, Texture2D* texture) {
  s.texture = texture;
  s.rows = 0;
  s.name = newTextureObject();
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, texture->getPixelsWide(), texture->getPixelsHigh(), 0,
               GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
}

size_t GlesRenderer::sendSome(Sending& s, size_t budget) {
  glBindTexture(GL_TEXTURE_2D, s.name);
  const Texture2D* texture = s.texture.get();
  const int reached = sendRows(texture, s.rows, budget);
  const size_t sent = sentBytes(texture, s.rows, reached);
  s.rows = reached;
  if (s.rows == rowsToSend(texture)) {
    adopt(texture, std::exchange(s.name, 0));
    s.texture = nullptr;
  }
  return sent;
}

void GlesRenderer::append(uint32_t texture, BlendFunc blend, size_t vertexCount,
                          size_t indexCount) {
  (void)indexCount;
  Gpu& g = *gpu_;
  // Straight-alpha "source times its alpha" is "premultiplied source as it is".
  if (blend.src == GL_SRC_ALPHA) blend.src = GL_ONE;
  bool pending = !g.indices.empty();
  if (pending && (texture != g.batchTexture || !(blend == g.batchBlend) ||
                  g.vertices.size() + vertexCount > kMaxBatchVertices))
    flush();
  g.batchTexture = texture;
  g.batchBlend = blend;
}

namespace {

// Writes bytes to the buffer bound as `target` at `at` (moved on past them), returning where
// they went: from the start when they do not fit after what the frame wrote already, into
// storage grown to twice their size when they do not fit at all.
size_t streamInto(GLenum target, GLuint buffer, size_t& capacity, size_t& at, const void* data,
                  size_t bytes) {
  glBindBuffer(target, buffer);
  if (bytes > capacity) {
    capacity = std::max(bytes * 2, size_t{64} << 10);
    glBufferData(target, static_cast<GLsizeiptr>(capacity), nullptr, GL_STREAM_DRAW);
    at = 0;
  } else if (at + bytes > capacity) {
    at = 0;
  }
  glBufferSubData(target, static_cast<GLintptr>(at), static_cast<GLsizeiptr>(bytes), data);
  const size_t start = at;
  at += bytes;
  return start;
}

}  // namespace

void GlesRenderer::flush() {
  Gpu& g = *gpu_;
  if (g.indices.empty() || lost_) return;
  const size_t vertexBytes = g.vertices.size() * sizeof(Vertex);
  const size_t indexBytes = g.indices.size() * sizeof(uint16_t);
  const size_t vertexAt = streamInto(GL_ARRAY_BUFFER, g.vertexBuffer, g.vertexBytes, g.vertexAt,
                                     g.vertices.data(), vertexBytes);
  const size_t indexAt = streamInto(GL_ELEMENT_ARRAY_BUFFER, g.indexBuffer, g.indexBytes, g.indexAt,
                                    g.indices.data(), indexBytes);
  // Indices count from the batch's first vertex: the attributes start there.
  const auto stride = static_cast<GLsizei>(sizeof(Vertex));
  glVertexAttribPointer(kPosition, 3, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<const void*>(vertexAt + offsetof(Vertex, x)));
  glVertexAttribPointer(kTexCoord, 2, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<const void*>(vertexAt + offsetof(Vertex, u)));
  glVertexAttribPointer(kColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                        reinterpret_cast<const void*>(vertexAt + offsetof(Vertex, color)));
  if (g.batchTexture != g.boundTexture) {
    glBindTexture(GL_TEXTURE_2D, g.batchTexture);
    g.boundTexture = g.batchTexture;
  }
  if (!(g.batchBlend == g.boundBlend)) {
    glBlendFunc(g.batchBlend.src, g.batchBlend.dst);
    g.boundBlend = g.batchBlend;
  }
  glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(g.indices.size()), GL_UNSIGNED_SHORT,
                 reinterpret_cast<const void*>(indexAt));
  ++drawCalls_;
  g.vertices.clear();
  g.indices.clear();
}

void GlesRenderer::applyPass() {
  Gpu& g = *gpu_;
  if (lost_) return;
  GLuint fbo = config_.offscreenWindow ? g.windowFbo : 0;
  int x = 0, y = 0, w = config_.frameWidth, h = config_.frameHeight;
  if (!g.passes.empty()) {
    const Pass& p = g.passes.back();
    fbo = p.fbo;
    x = p.x;
    y = p.y;
    w = p.width;
    h = p.height;
    glUniformMatrix4fv(g.viewProjectionUniform, 1, GL_FALSE, p.viewProjection.m.data());
  }
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glViewport(x, y, w, h);
}

void GlesRenderer::beginFrame(Size designSize) {
  Gpu& g = *gpu_;
  if (lost_) return;  // no pass: every draw of the frame is dropped
  flush();
  g.passes.clear();
  Pass window;
  window.fbo = config_.offscreenWindow ? g.windowFbo : 0;
  window.width = config_.frameWidth;
  window.height = config_.frameHeight;
  window.viewProjection = windowCamera(designSize);
  window.seen = {0, 0, designSize.width, designSize.height};
  window.drawable = windowDrawing_;
  g.passes.push_back(window);
  applyPass();
  g.vertexAt = g.indexAt = 0;
  if (windowDrawing_) {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  }
  drawCalls_ = 0;
}

void GlesRenderer::endFrame() {
  if (lost_) return;
  flush();
  // Where no swap follows, start the GPU on the frame as a swap would.
  if (config_.offscreenWindow && windowDrawing_) glFlush();
  gpu_->passes.clear();
  applyPass();
  drawCallsLastFrame_ = drawCalls_;
  uploadsLastFrame_ = uploadsThisFrame_;
  uploadsThisFrame_ = 0;
}

void GlesRenderer::finish() {
  if (!lost_) glFinish();
}

void GlesRenderer::drawQuad(const TexturedQuad& q) {
  Gpu& g = *gpu_;
  if (g.passes.empty() || !g.passes.back().drawable) return;
  Vec3 world[4];
  if (!quadShows(q, g.passes.back().seen, world)) return;
  GLuint texture = textureFor(q.texture);
  if (!texture) return;
  append(texture, q.blend, 4, 6);
  float u0 = q.uv.minX(), u1 = q.uv.maxX();
  float vTop = q.uv.minY(), vBottom = q.uv.maxY();
  if (q.texture && q.texture->atlasPage()) {
    const Rect& p = q.texture->pageUv();
    u0 = inPage(u0, p.minX(), p.size.width);
    u1 = inPage(u1, p.minX(), p.size.width);
    vTop = inPage(vTop, p.minY(), p.size.height);
    vBottom = inPage(vBottom, p.minY(), p.size.height);
  }
  if (q.flipX) std::swap(u0, u1);
  if (q.flipY) std::swap(vTop, vBottom);
  const float us[4] = {u0, u1, u1, u0};
  const float vs[4] = {vBottom, vBottom, vTop, vTop};
  auto base = static_cast<uint16_t>(g.vertices.size());
  for (int i = 0; i < 4; ++i)
    g.vertices.push_back({world[i].x, world[i].y, world[i].z, us[i], vs[i], q.color});
  const uint16_t quad[6] = {0, 1, 2, 2, 3, 0};
  for (uint16_t i : quad) g.indices.push_back(static_cast<uint16_t>(base + i));
}

void GlesRenderer::drawTriangles(const Texture2D* texture, BlendFunc blend, const Vertex* vertices,
                                 size_t vertexCount, const uint16_t* indices, size_t indexCount) {
  Gpu& g = *gpu_;
  if (g.passes.empty() || !g.passes.back().drawable) return;
  // Refused geometry draws nothing and is said once per cause (a node may send it every frame).
  if (!vertices || !indices || vertexCount == 0 || indexCount == 0 || indexCount % 3 != 0) {
    warnOnce(kRendererTag, "drawTriangles refused: no vertices, or indices not whole triangles");
    return;
  }
  if (vertexCount > kMaxBatchVertices) {
    warnOnce(kRendererTag, "drawTriangles refused: more than " + std::to_string(kMaxBatchVertices) +
                               " vertices in one call");
    return;
  }
  for (size_t i = 0; i < indexCount; ++i)
    if (indices[i] >= vertexCount) {
      warnOnce(kRendererTag, "drawTriangles refused: an index past the last vertex");
      return;
    }
  GLuint name = textureFor(texture);
  if (!name) return;
  append(name, blend, vertexCount, indexCount);
  size_t base = g.vertices.size();
  g.vertices.insert(g.vertices.end(), vertices, vertices + vertexCount);
  if (texture && texture->atlasPage()) {
    const Rect& p = texture->pageUv();
    for (size_t i = base; i < g.vertices.size(); ++i) {
      g.vertices[i].u = inPage(g.vertices[i].u, p.minX(), p.size.width);
      g.vertices[i].v = inPage(g.vertices[i].v, p.minY(), p.size.height);
    }
  }
  g.indices.reserve(g.indices.size() + indexCount);
  for (size_t i = 0; i < indexCount; ++i)
    g.indices.push_back(static_cast<uint16_t>(base + indices[i]));
}

std::unique_ptr<RenderTarget> GlesRenderer::createTarget(int width, int height) {
  Gpu& g = *gpu_;
  if (lost_ || width <= 0 || height <= 0 || width > g.maxTextureSize || height > g.maxTextureSize)
    return nullptr;
  flush();
  GLuint texture = 0, fbo = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glBindTexture(GL_TEXTURE_2D, g.boundTexture);
  glGenFramebuffers(1, &fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
  bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  if (complete) {
    glViewport(0, 0, width, height);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  auto target = std::make_unique<GlesTarget>(g.registry, fbo, texture, width, height);
  applyPass();
  if (!complete) return nullptr;  // the target's destructor frees both names
  return target;
}

bool GlesRenderer::beginTarget(RenderTarget& target, Size designSize) {
  auto* t = dynamic_cast<GlesTarget*>(&target);
  const float w = t ? static_cast<float>(t->width()) : 0,
              h = t ? static_cast<float>(t->height()) : 0;
  return beginTargetArea(target, designSize, {0, 0, w, h});
}

bool GlesRenderer::beginTargetArea(RenderTarget& target, Size designSize, Rect area) {
  Gpu& g = *gpu_;
  flush();
  auto* t = dynamic_cast<GlesTarget*>(&target);
  Pass pass;
  const int left = static_cast<int>(std::lround(area.minX()));
  const int top = static_cast<int>(std::lround(area.minY()));
  const int width = static_cast<int>(std::lround(area.size.width));
  const int height = static_cast<int>(std::lround(area.size.height));
  if (t && t->ownedBy(g.registry) && width > 0 && height > 0) {
    pass.fbo = t->fbo();
    // GL counts the target's rows from the bottom; the area's top is counted from the top.
    pass.x = left;
    pass.y = t->height() - top - height;
    pass.width = width;
    pass.height = height;
    pass.viewProjection = targetCamera(designSize, width, height);
    pass.seen = {0, 0, static_cast<float>(width), static_cast<float>(height)};
  } else {
    // Keep the pairing intact; nothing lands anywhere until the matching endTarget.
    pass = g.passes.empty() ? Pass{} : g.passes.back();
    pass.drawable = false;
  }
  g.passes.push_back(pass);
  applyPass();
  return pass.drawable;
}

void GlesRenderer::endTarget() {
  Gpu& g = *gpu_;
  flush();
  if (!g.passes.empty()) g.passes.pop_back();
  applyPass();
}

void GlesRenderer::clearTarget(RenderTarget& target, Color4F c) {
  Gpu& g = *gpu_;
  auto* t = dynamic_cast<GlesTarget*>(&target);
  if (!t || !t->ownedBy(g.registry)) return;
  flush();
  glBindFramebuffer(GL_FRAMEBUFFER, t->fbo());
  glViewport(0, 0, t->width(), t->height());
  glClearColor(c.r * c.a, c.g * c.a, c.b * c.a, c.a);
  glClear(GL_COLOR_BUFFER_BIT);
  applyPass();
}

std::optional<Image> GlesRenderer::readTarget(RenderTarget& target) {
  auto image = keepTarget(target);
  if (image) unpremultiplyAlpha(image->pixels);
  return image;
}

std::optional<Image> GlesRenderer::keepTarget(RenderTarget& target) {
  return keepTargetInto(target, {});
}

std::optional<Image> GlesRenderer::keepTargetInto(RenderTarget& target,
                                                  std::vector<uint8_t> storage) {
  Gpu& g = *gpu_;
  auto* t = dynamic_cast<GlesTarget*>(&target);
  if (!t || !t->ownedBy(g.registry)) return std::nullopt;
  flush();
  auto image = readPixels(t->fbo(), t->width(), t->height(), std::move(storage));
  applyPass();
  return image;
}

std::unique_ptr<RenderTarget> GlesRenderer::remakeTarget(const Image& kept) {
  if (kept.empty() ||
      kept.pixels.size() != static_cast<size_t>(kept.width) * static_cast<size_t>(kept.height) * 4)
    return nullptr;
  std::unique_ptr<RenderTarget> target = createTarget(kept.width, kept.height);
  if (!target) return nullptr;
  // Bytes as read, so premultiplied already; GL's rows run bottom to top.
  std::vector<uint8_t> rows = kept.pixels;
  flipRows(rows, kept.width, kept.height);
  glBindTexture(GL_TEXTURE_2D, static_cast<GlesTarget&>(*target).texture());
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kept.width, kept.height, GL_RGBA, GL_UNSIGNED_BYTE,
                  rows.data());
  glBindTexture(GL_TEXTURE_2D, gpu_->boundTexture);
  return target;
}

bool GlesRenderer::setWindowSize(int width, int height) {
  if (config_.offscreenWindow || width <= 0 || height <= 0) return false;
  config_.frameWidth = width;
  config_.frameHeight = height;
  return true;
}

std::optional<Image> GlesRenderer::readFrame() {
  Gpu& g = *gpu_;
  if (lost_) return std::nullopt;
  flush();
  auto image = readPixels(config_.offscreenWindow ? g.windowFbo : 0, config_.frameWidth,
                          config_.frameHeight);
  applyPass();
  if (image)
    for (size_t i = 3; i < image->pixels.size(); i += 4) image->pixels[i] = 255;
  return image;
}

}  // namespace eng
