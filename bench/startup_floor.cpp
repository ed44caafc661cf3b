// The start-up floor: the least a program must do before the title's first frame, as a program
// of its own so that its dynamic loading counts as the game's does. It makes the headless EGL
// context, reads and decodes the pictures the title's first frame shows, uploads them, draws each
// once into a frame-sized framebuffer and flushes, as the driver's renderer does; then it says
// "ok" on standard output, the answer the program gives to its first `frames 1`.
// game_process_bench's BM_ColdStart_Process starts it in turn with the real program.
//
//     startup_floor [--phases] [ASSET_DIR]      (default: the source tree's assets/)
//
// --phases adds a second line after "ok", once the timed part is over: the wall milliseconds of
// the context, of reading and decoding the pictures (eng::decodePng, the game's decoder), of
// uploading them and of the frame, as "context_ms=.. decode_ms=.. upload_ms=.. frame_ms=..".
//
// Exit status 1, with the reason on standard error, when a picture or the context is missing.
#include <GLES2/gl2.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/image/Image.h"
#include "platform/headless/EglContext.h"

namespace {

// Every picture the title's first frame draws: its own five, the cover particles' bubble and the
// buttons of the gallery's door and the settings, which the title's set-up adds.
constexpr const char* kTitlePictures[] = {
    "Main-Screen_Bg.png", "Title_hrrrr.png",     "Play_Button.png",    "Charecter.png",
    "eye-Blink.png",      "particle_bubble.png", "Gallery_Button.png", "Settings_Button.png",
};

constexpr int kFrameWidth = 1024, kFrameHeight = 768;  // the driver's default --size

const char* kVertexShader = R"(
attribute vec2 a_position;
attribute vec2 a_texCoord;
varying vec2 v_texCoord;
void main() {
  v_texCoord = a_texCoord;
  gl_Position = vec4(a_position, 0.0, 1.0);
})";

const char* kFragmentShader = R"(
precision mediump float;
varying vec2 v_texCoord;
uniform sampler2D u_texture;
void main() {
  gl_FragColor = texture2D(u_texture, v_texCoord);
})";

GLuint compile(GLenum kind, const char* source) {
  GLuint shader = glCreateShader(kind);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  return ok == GL_TRUE ? shader : 0;
}

double nowMs() {
  return std::chrono::duration<double, std::milli>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

int fail(const std::string& why) {
  std::fprintf(stderr, "startup_floor: %s\n", why.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  bool phases = false;
  std::string assets = TS_SOURCE_DIR "/assets";
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--phases") == 0)
      phases = true;
    else
      assets = argv[i];
  }
  double t0 = nowMs();
  std::string error;
  auto context = headless::EglContext::create({8, 8, 8, 8, 24, 8, 0}, &error);
  if (!context) return fail("no GL context: " + error);
  const double contextMs = nowMs() - t0;
  double decodeMs = 0, uploadMs = 0;

  GLuint target = 0, framebuffer = 0;
  glGenTextures(1, &target);
  glBindTexture(GL_TEXTURE_2D, target);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kFrameWidth, kFrameHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE,
               nullptr);
  glGenFramebuffers(1, &framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
    return fail("the frame's framebuffer is incomplete");
  glViewport(0, 0, kFrameWidth, kFrameHeight);

  const GLuint vertex = compile(GL_VERTEX_SHADER, kVertexShader);
  const GLuint fragment = compile(GL_FRAGMENT_SHADER, kFragmentShader);
  if (!vertex || !fragment) return fail("the shaders do not compile");
  const GLuint program = glCreateProgram();
  glAttachShader(program, vertex);
  glAttachShader(program, fragment);
  glBindAttribLocation(program, 0, "a_position");
  glBindAttribLocation(program, 1, "a_texCoord");
  glLinkProgram(program);
  GLint linked = GL_FALSE;
  glGetProgramiv(program, GL_LINK_STATUS, &linked);
  if (linked != GL_TRUE) return fail("the shaders do not link");
  glUseProgram(program);
  glUniform1i(glGetUniformLocation(program, "u_texture"), 0);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);

  // Two triangles over the whole frame: x, y, u, v.
  static const float kQuad[] = {-1, -1, 0, 1, 1, -1, 1, 1, -1, 1, 0, 0, 1, 1, 1, 0};
  glEnableVertexAttribArray(0);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float), kQuad);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float), kQuad + 2);

  std::vector<GLuint> textures(std::size(kTitlePictures));
  glGenTextures(static_cast<GLsizei>(textures.size()), textures.data());
  for (size_t i = 0; i < textures.size(); ++i) {
    const std::string path = assets + "/" + kTitlePictures[i];
    t0 = nowMs();
    std::ifstream file(path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                     std::istreambuf_iterator<char>());
    auto image = eng::decodePng(bytes);
    if (!image) return fail("cannot decode " + path);
    const double t1 = nowMs();
    decodeMs += t1 - t0;
    glBindTexture(GL_TEXTURE_2D, textures[i]);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, image->width, image->height, 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, image->pixels.data());
    uploadMs += nowMs() - t1;
  }
  // The frame: every picture drawn once, as the title's first frame draws each of them.
  t0 = nowMs();
  for (GLuint texture : textures) {
    glBindTexture(GL_TEXTURE_2D, texture);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  }
  glFlush();
  const double frameMs = nowMs() - t0;
  if (glGetError() != GL_NO_ERROR) return fail("GL reported an error");
  std::fputs("ok\n", stdout);
  std::fflush(stdout);
  if (phases)
    std::printf("context_ms=%.3f decode_ms=%.3f upload_ms=%.3f frame_ms=%.3f\n", contextMs,
                decodeMs, uploadMs, frameMs);
  return 0;
}
