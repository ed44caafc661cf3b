#include "engine/scene/ParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/core/Director.h"
#include "engine/core/FileUtils.h"
#include "engine/render/RenderContext.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/ParticleDefinition.h"

namespace eng {
namespace {

constexpr const char* kParticleTag = "ParticleSystem";

// Uniform in [-1, 1), from the platform generator so that seeded runs replay.
float spread() {
  return static_cast<float>(static_cast<double>(Random::shared().next()) / 2147483648.0 - 1.0);
}

float clampChannel(float v) {
  return v > 0 ? (v < 1 ? v : 1) : 0;  // NaN goes to 0
}

uint8_t channelToByte(float unit) {
  return static_cast<uint8_t>(clampChannel(unit) * 255.0f + 0.5f);
}

Color4F varied(const Color4F& base, const Color4F& variance) {
  Color4F c;
  c.r = clampChannel(base.r + variance.r * spread());
  c.g = clampChannel(base.g + variance.g * spread());
  c.b = clampChannel(base.b + variance.b * spread());
  c.a = clampChannel(base.a + variance.a * spread());
  return c;
}

// Texture candidates for a file name taken from a definition: the name as written (when it is a
// plain relative name), then its last component, each first on the search path and then beside
// the definition. Absolute names from the editor's machine never reach the file system as such.
std::vector<std::string> textureCandidates(const std::string& textureName,
                                           const std::string& definitionFile) {
  namespace fs = std::filesystem;
  std::vector<std::string> names;
  fs::path tex(textureName);
  bool plain = tex.is_relative() && std::none_of(tex.begin(), tex.end(),
                                                 [](const fs::path& part) { return part == ".."; });
  if (plain) names.push_back(tex.generic_string());
  std::string base = tex.filename().generic_string();
  if (!base.empty() && base != "." && base != "..") names.push_back(base);
  fs::path folder = fs::path(definitionFile).parent_path();
  std::vector<std::string> out;
  auto add = [&out](std::string s) {
    if (!s.empty() && std::find(out.begin(), out.end(), s) == out.end()) out.push_back(s);
  };
  for (const std::string& n : names) {
    add(n);
    if (!folder.empty()) add((folder / n).generic_string());
  }
  return out;
}

}  // namespace

struct ParticleSystem::State {
  // One particle in flight. Kept in State, not in the anonymous namespace: State has linkage.
  struct Particle {
    // Where the emitter stood (its origin, in the parent's space) when the particle left it: the
    // particle stays put there even if the emitter moves on.
    Vec2 origin;
    // Offset from `origin` in the emitter's own units (its scale and turn apply when drawn).
    Vec2 pos;
    Color4F color, deltaColor;
    float size = 0, deltaSize = 0;
    float rotation = 0, deltaRotation = 0;  // degrees, clockwise positive
    float timeToLive = 0;                   // seconds
    // Gravity mode.
    Vec2 velocity;
    float radialAccel = 0, tangentialAccel = 0;
    // Radius mode.
    Vec2 centre;  // the spread offset the circle is drawn around
    float angle = 0, degreesPerSecond = 0, radius = 0, deltaRadius = 0;
  };

  std::optional<ParticleDefinition> def;
  RefPtr<Texture2D> texture;
  std::vector<Particle> particles;
  float duration = -1;
  bool autoRemove = false;
  bool active = false;
  float elapsed = 0;
  double emitCredit = 0;  // particles owed by the emission rate, fractional
  std::vector<Vertex> vertices;
  std::vector<uint16_t> indices;
};

ParticleSystem* ParticleSystem::create(const std::string& definitionFile) {
  ParticleSystem* ps = makeAutoreleased<ParticleSystem>();
  FileReadFailure failure = FileReadFailure::None;
  auto bytes =
      FileUtils::shared().getDataFromFile(definitionFile, kMaxParticleDefinitionBytes, &failure);
  // Each warning once (warnOnce): a screen may make a system from the same file every second.
  if (!bytes) {
    warnOnce(kParticleTag, failure == FileReadFailure::TooLarge
                               ? "particle definition refused: " + definitionFile +
                                     ": larger than " +
                                     std::to_string(kMaxParticleDefinitionBytes) + " bytes"
                               : "particle definition not found: " + definitionFile);
    return ps;
  }
  std::string whyNot;
  auto def = parseParticleDefinition(*bytes, &whyNot);
  if (!def) {
    warnOnce(kParticleTag, "particle definition unreadable: " + definitionFile + ": " + whyNot);
    return ps;
  }
  RefPtr<Texture2D> texture;
  if (def->textureImage) {
    std::string name = def->textureFileName.empty() ? definitionFile : def->textureFileName;
    texture = Texture2D::create(std::move(*def->textureImage), std::move(name));
    def->textureImage.reset();
  } else {
    TextureCache& cache = Director::shared().getTextureCache();
    for (const std::string& candidate : textureCandidates(def->textureFileName, definitionFile)) {
      texture = cache.addImage(candidate);
      if (texture) break;
    }
  }
  if (!texture) {
    warnOnce(kParticleTag,
             "particle texture " + def->textureFileName + " not found for " + definitionFile);
    return ps;
  }

  State& s = *ps->state_;
  s.texture = std::move(texture);
  s.duration = def->duration;
  s.autoRemove = def->autoRemoveOnFinish;
  s.active = true;
  s.particles.reserve(static_cast<size_t>(def->maxParticles));
  // Editors save the emitter where it stood on their canvas; the game moves it from there.
  ps->setPosition(def->sourcePosition);
  s.def = std::move(def);
  return ps;
}

ParticleSystem::ParticleSystem() : state_(std::make_unique<State>()) {}

ParticleSystem::~ParticleSystem() = default;

std::string_view ParticleSystem::textureName() const {
  return state_->texture ? std::string_view(state_->texture->getName()) : std::string_view();
}

void ParticleSystem::setDuration(float seconds) {
  state_->duration = seconds < 0 ? -1 : seconds;
}

float ParticleSystem::getDuration() const {
  return state_->duration;
}

void ParticleSystem::setAutoRemoveOnFinish(bool remove) {
  state_->autoRemove = remove;
}

bool ParticleSystem::isAutoRemoveOnFinish() const {
  return state_->autoRemove;
}

bool ParticleSystem::isActive() const {
  return state_->active;
}

void ParticleSystem::stopSystem() {
  state_->active = false;
  state_->emitCredit = 0;
}

void ParticleSystem::resetSystem() {
  State& s = *state_;
  if (!s.def) return;
  s.active = true;
  s.elapsed = 0;
  s.emitCredit = 0;
  s.particles.clear();
}

size_t ParticleSystem::getParticleCount() const {
  return state_->particles.size();
}

bool ParticleSystem::isValid() const {
  return state_->def.has_value();
}

void ParticleSystem::onEnter() {
  Node::onEnter();
  // Leaving the tree cleans up the update, so every entry schedules it again.
  if (state_->def) scheduleUpdate();
}

void ParticleSystem::update(float dt) {
  State& s = *state_;
  if (!s.def || !(dt > 0) || !std::isfinite(dt)) return;
  const ParticleDefinition& d = *s.def;

  if (s.active) {
    float emitting = dt;
    s.elapsed += dt;
    if (s.duration >= 0 && s.elapsed >= s.duration) {
      // Only the part of this step that lay within the duration emits.
      emitting = std::max(0.0f, dt - (s.elapsed - s.duration));
      s.active = false;
    }
    s.emitCredit += static_cast<double>(emitting) * d.emissionRate;
    double whole = std::floor(s.emitCredit);
    s.emitCredit -= whole;
    size_t room = static_cast<size_t>(d.maxParticles) - s.particles.size();
    // Particles owed while the system is full are dropped, not saved up for a later burst.
    size_t count = whole < static_cast<double>(room) ? static_cast<size_t>(whole) : room;
    if (!s.active) s.emitCredit = 0;
    Vec3 o = getNodeToParentTransform().transformPoint({0, 0, 0});
    for (size_t i = 0; i < count; ++i) {
      State::Particle p;
      float life = d.lifespan + d.lifespanVariance * spread();
      p.origin = {o.x, o.y};
      p.pos = {d.sourcePositionVariance.x * spread(), d.sourcePositionVariance.y * spread()};
      Color4F start = varied(d.startColor, d.startColorVariance);
      Color4F finish = varied(d.finishColor, d.finishColorVariance);
      float startSize = std::max(0.0f, d.startSize + d.startSizeVariance * spread());
      float finishSize = d.finishSize < 0
                             ? startSize
                             : std::max(0.0f, d.finishSize + d.finishSizeVariance * spread());
      float rotStart = d.rotationStart + d.rotationStartVariance * spread();
      float rotEnd = d.rotationEnd + d.rotationEndVariance * spread();
      float angle = degToRad(d.angle + d.angleVariance * spread());
      if (!(life > 0)) continue;  // born dead: it never shows
      p.timeToLive = life;
      p.color = start;
      p.deltaColor = {(finish.r - start.r) / life, (finish.g - start.g) / life,
                      (finish.b - start.b) / life, (finish.a - start.a) / life};
      p.size = startSize;
      p.deltaSize = (finishSize - startSize) / life;
      p.rotation = rotStart;
      p.deltaRotation = (rotEnd - rotStart) / life;
      if (d.mode == EmitterMode::Gravity) {
        float speed = d.speed + d.speedVariance * spread();
        p.velocity = Vec2{std::cos(angle), std::sin(angle)} * speed;
        p.radialAccel = d.radialAccel + d.radialAccelVariance * spread();
        p.tangentialAccel = d.tangentialAccel + d.tangentialAccelVariance * spread();
      } else {
        float from = d.maxRadius + d.maxRadiusVariance * spread();
        float to = d.minRadius + d.minRadiusVariance * spread();
        p.centre = p.pos;
        p.angle = angle;
        p.radius = from;
        p.deltaRadius = (to - from) / life;
        p.degreesPerSecond = degToRad(d.rotatePerSecond + d.rotatePerSecondVariance * spread());
        p.pos = p.centre + Vec2{std::cos(angle), std::sin(angle)} * from;
      }
      s.particles.push_back(p);
    }
  }

  for (size_t i = 0; i < s.particles.size();) {
    State::Particle& p = s.particles[i];
    p.timeToLive -= dt;
    if (!(p.timeToLive > 0)) {
      p = s.particles.back();
      s.particles.pop_back();
      continue;
    }
    if (d.mode == EmitterMode::Gravity) {
      Vec2 radial;
      float len = p.pos.length();
      if (len > 0) radial = p.pos * (1.0f / len);
      Vec2 tangential{-radial.y, radial.x};
      Vec2 accel = radial * p.radialAccel + tangential * p.tangentialAccel + d.gravity;
      p.velocity = p.velocity + accel * dt;
      p.pos = p.pos + p.velocity * dt;
    } else {
      p.angle += p.degreesPerSecond * dt;
      p.radius += p.deltaRadius * dt;
      p.pos = p.centre + Vec2{std::cos(p.angle), std::sin(p.angle)} * p.radius;
    }
    p.color.r += p.deltaColor.r * dt;
    p.color.g += p.deltaColor.g * dt;
    p.color.b += p.deltaColor.b * dt;
    p.color.a += p.deltaColor.a * dt;
    p.size = std::max(0.0f, p.size + p.deltaSize * dt);
    p.rotation += p.deltaRotation * dt;
    ++i;
  }

  if (!s.active && s.particles.empty() && s.autoRemove && getParent()) {
    // Removal may drop the last reference; keep this alive until the call returns. Nothing
    // touches the system after it.
    RefPtr<ParticleSystem> keep(this);
    removeFromParent();
  }
}

void ParticleSystem::draw(RenderContext& ctx, const Mat4& transform) {
  State& s = *state_;
  if (!s.def || !s.texture || s.particles.empty() || opacity_ == 0) return;
  // Particles live in the parent's space; bring them into the emitter's own space, which the
  // transform we are given maps to the world.
  Mat4 parentToNode;
  if (!getNodeToParentTransform().inverse(parentToNode)) return;  // scaled to nothing

  s.vertices.clear();
  s.indices.clear();
  s.vertices.reserve(s.particles.size() * 4);
  s.indices.reserve(s.particles.size() * 6);
  const auto& m = transform.m;
  const float tint[3] = {color_.r / 255.0f, color_.g / 255.0f, color_.b / 255.0f};
  const float fade = opacity_ / 255.0f;
  for (const State::Particle& p : s.particles) {
    if (!(p.size > 0)) continue;
    Vec3 o = parentToNode.transformPoint({p.origin.x, p.origin.y, 0});
    Vec3 c = transform.transformPoint({o.x + p.pos.x, o.y + p.pos.y, 0});
    float h = p.size * 0.5f;
    float r = degToRad(p.rotation);
    float cs = std::cos(r) * h, sn = std::sin(r) * h;
    // The quad's half axes turned clockwise by the spin, through the node's linear part.
    Vec3 ax{m[0] * cs - m[4] * sn, m[1] * cs - m[5] * sn, m[2] * cs - m[6] * sn};
    Vec3 ay{m[0] * sn + m[4] * cs, m[1] * sn + m[5] * cs, m[2] * sn + m[6] * cs};
    Color4B col{channelToByte(p.color.r * tint[0]), channelToByte(p.color.g * tint[1]),
                channelToByte(p.color.b * tint[2]), channelToByte(p.color.a * fade)};
    if (col.a == 0) continue;
    auto base = static_cast<uint16_t>(s.vertices.size());
    s.vertices.push_back({c.x - ax.x - ay.x, c.y - ax.y - ay.y, c.z - ax.z - ay.z, 0, 1, col});
    s.vertices.push_back({c.x + ax.x - ay.x, c.y + ax.y - ay.y, c.z + ax.z - ay.z, 1, 1, col});
    s.vertices.push_back({c.x - ax.x + ay.x, c.y - ax.y + ay.y, c.z - ax.z + ay.z, 0, 0, col});
    s.vertices.push_back({c.x + ax.x + ay.x, c.y + ax.y + ay.y, c.z + ax.z + ay.z, 1, 0, col});
    for (int k : {0, 1, 2, 2, 1, 3}) s.indices.push_back(static_cast<uint16_t>(base + k));
  }
  if (s.indices.empty()) return;
  ctx.drawTriangles(s.texture.get(), s.def->blend, s.vertices.data(), s.vertices.size(),
                    s.indices.data(), s.indices.size());
}

}  // namespace eng
