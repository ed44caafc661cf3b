#include "platform/driver/Driver.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <istream>
#include <ostream>
#include <thread>
#include <unordered_map>
#include <vector>

#include "engine/audio/AudioEngine.h"
#include "engine/audio/RecordingAudioBackend.h"
#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/base/WorkerPool.h"
#include "engine/core/Application.h"
#include "engine/core/DebugGlobals.h"
#include "engine/core/Director.h"
#include "engine/core/FileUtils.h"
#include "engine/core/FileWriter.h"
#include "engine/core/GLView.h"
#include "engine/core/HostServices.h"
#include "engine/events/EventDispatcher.h"
#include "engine/image/HostDecodedPictures.h"
#include "engine/jni/JavaStandIn.h"
#include "engine/jni/JniSupport.h"
#include "engine/render/PictureSaver.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/RenderTexture.h"
#include "engine/scene/Scene.h"
#include "game/app/HostEntry.h"
#include "platform/common/AdFacadeStandIn.h"
#include "platform/common/DesktopServices.h"
#include "platform/driver/InstallPaths.h"
#include "platform/driver/Json.h"
#include "platform/driver/Trace.h"
#ifndef __EMSCRIPTEN__
#include "platform/headless/HeadlessHost.h"
#endif

#ifndef TS_DEFAULT_ASSET_DIR
#define TS_DEFAULT_ASSET_DIR "assets"
#endif

namespace headless {
namespace fs = std::filesystem;

struct Driver::Impl {
  Impl(const Options& o, const double* virtualTime) : services(servicesSetup(o, virtualTime)) {}
  static platform::DesktopServices::Setup servicesSetup(const Options& o,
                                                        const double* virtualTime) {
    platform::DesktopServices::Setup s;
    s.moreAppsPage = o.demoAds;
    s.picturesFolder = o.pictures;
    // A window shows the grown-up the document; a headless run only names it in the log.
    s.openDocuments = !o.headless;
    if (o.headless) {
      // The virtual clock's time of day: waits in a script count as they would on a device.
      const double startedAt = eng::HostServices().wallClockSeconds();
      s.clock = [startedAt, virtualTime] { return startedAt + *virtualTime; };
    }
    return s;
  }
  Trace trace;
  // What the window and its stand-in offer the game, unless the host has other services (the
  // browser: DriverHost::services).
  platform::DesktopServices services;
  eng::jni::JavaStandIn java;
  int bannerHeight = 0;
  eng::GLView* view = nullptr;  // retained by the director
  std::string screenName;
};

namespace {

// The screen layer: the scene's first child that is a layer (screens are layers in a scene).
const eng::Layer* screenLayer(const eng::Scene* scene) {
  if (!scene) return nullptr;
  for (const eng::Node* child : scene->getChildren())
    if (auto* layer = dynamic_cast<const eng::Layer*>(child)) return layer;
  return nullptr;
}

std::string sceneName(const eng::Scene* scene) {
  if (!scene) return {};
  const eng::Layer* layer = screenLayer(scene);
  return std::string(layer ? layer->className() : scene->className());
}

void appendBox(std::string& out, const eng::Rect& r) {
  out += '[';
  appendJsonNumber(out, r.minX());
  out += ',';
  appendJsonNumber(out, r.minY());
  out += ',';
  appendJsonNumber(out, r.maxX());
  out += ',';
  appendJsonNumber(out, r.maxY());
  out += ']';
}

// Depth first: a node, then its children in drawing order.
// The touch areas of the buttons, where they are larger than the pictures (little hands).
using TouchAreaOf = std::unordered_map<const eng::Node*, eng::Rect>;

void appendNodes(std::string& out, const eng::Node* node, const std::string& prefix, bool& first,
                 const TouchAreaOf& touchAreas) {
  const auto& kids = node->getChildren();
  for (size_t i = 0; i < kids.size(); ++i) {
    const eng::Node* n = kids[i];
    // Built by appending: GCC 12 warns falsely (-Wrestrict) on `"#" + std::to_string(i)`.
    std::string name = n->getName();
    if (name.empty()) name.append("#").append(std::to_string(i));
    std::string path = prefix.empty() ? name : prefix + "/" + name;
    if (!first) out += ',';
    first = false;
    out += "{\"path\":";
    appendJsonString(out, path);
    out += ",\"texture\":";
    if (n->textureName().empty())
      out += "null";
    else
      appendJsonString(out, n->textureName());
    out += ",\"x\":";
    appendJsonNumber(out, n->getPositionX());
    out += ",\"y\":";
    appendJsonNumber(out, n->getPositionY());
    out += ",\"sx\":";
    appendJsonNumber(out, n->getScaleX());
    out += ",\"sy\":";
    appendJsonNumber(out, n->getScaleY());
    out += ",\"rot\":";
    appendJsonNumber(out, n->getRotation());
    out += ",\"opacity\":";
    appendJsonNumber(out, static_cast<int>(n->getOpacity()));
    out += ",\"visible\":";
    appendJsonBool(out, n->isVisible());
    out += ",\"z\":";
    appendJsonNumber(out, n->getLocalZOrder());
    eng::Color3B c = n->getColor();
    out += ",\"color\":[";
    appendJsonNumber(out, static_cast<int>(c.r));
    out += ',';
    appendJsonNumber(out, static_cast<int>(c.g));
    out += ',';
    appendJsonNumber(out, static_cast<int>(c.b));
    out += "],\"box\":";
    appendBox(out, n->getWorldBoundingBox());
    if (auto area = touchAreas.find(n); area != touchAreas.end()) {
      out += ",\"touch\":";
      appendBox(out, area->second);
    }
    out += '}';
    appendNodes(out, n, path, first, touchAreas);
  }
}

// The screen's state, and that of the layers laid over it (a gate, say): an entry named
// "group.key" goes into the object "group", so {"gate.a": 3} reads {"gate": {"a": 3}}.
void appendState(std::string& out, const eng::Layer* layer) {
  std::vector<std::pair<std::string, int>> entries;
  std::vector<const eng::Node*> todo;
  if (layer) todo.push_back(layer);
  while (!todo.empty()) {
    const eng::Node* n = todo.front();
    todo.erase(todo.begin());
    if (auto* l = dynamic_cast<const eng::Layer*>(n)) {
      auto own = l->debugState();
      entries.insert(entries.end(), own.begin(), own.end());
    }
    for (const eng::Node* child : n->getChildren()) todo.push_back(child);
  }
  std::vector<std::string> groups;  // in the order they first come
  for (const auto& [name, value] : entries)
    if (size_t dot = name.find('.');
        dot != std::string::npos &&
        std::find(groups.begin(), groups.end(), name.substr(0, dot)) == groups.end())
      groups.push_back(name.substr(0, dot));
  out += '{';
  bool first = true;
  auto field = [&](const std::string& key) {
    if (!first) out += ',';
    first = false;
    appendJsonString(out, key);
    out += ':';
  };
  for (const auto& [name, value] : entries) {
    if (name.find('.') != std::string::npos) continue;
    field(name);
    appendJsonNumber(out, value);
  }
  for (const std::string& group : groups) {
    field(group);
    out += '{';
    bool firstInGroup = true;
    for (const auto& [name, value] : entries) {
      if (name.size() <= group.size() + 1 || name.compare(0, group.size() + 1, group + ".") != 0)
        continue;
      if (!firstInGroup) out += ',';
      firstInGroup = false;
      appendJsonString(out, name.substr(group.size() + 1));
      out += ':';
      appendJsonNumber(out, value);
    }
    out += '}';
  }
  out += '}';
}

std::string javaArgsJson(const std::vector<eng::jni::JavaStandIn::Value>& args) {
  std::string out = "[";
  for (size_t i = 0; i < args.size(); ++i) {
    if (i) out += ',';
    std::visit(
        [&](const auto& v) {
          using T = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<T, std::monostate> || std::is_same_v<T, std::nullptr_t>)
            out += "null";
          else if constexpr (std::is_same_v<T, bool>)
            appendJsonBool(out, v);
          else if constexpr (std::is_same_v<T, std::string>)
            appendJsonString(out, v);
          else
            appendJsonNumber(out, v);
        },
        args[i]);
  }
  return out + "]";
}

std::string audioFields(const eng::AudioEvent& e) {
  std::string f = ",\"op\":";
  appendJsonString(f, e.op);
  auto field = [&](const char* key) {
    f += ",\"";
    f += key;
    f += "\":";
  };
  if (e.op == "playEffect" || e.op == "playMusic") {
    field("file");
    appendJsonString(f, e.file);
    field("loop");
    appendJsonBool(f, e.loop);
  }
  if (e.op == "playEffect") {
    field("pitch");
    appendJsonNumber(f, e.pitch);
    field("pan");
    appendJsonNumber(f, e.pan);
    field("gain");
    appendJsonNumber(f, e.gain);
  }
  if (e.op == "playEffect" || e.op == "pauseEffect" || e.op == "resumeEffect" ||
      e.op == "stopEffect") {
    field("id");
    appendJsonNumber(f, e.id);
  }
  if (e.op == "musicVolume" || e.op == "effectsVolume" || e.op == "musicDuck") {
    field("value");
    appendJsonNumber(f, e.value);
  }
  if (e.op == "musicDuck") {
    field("gain");
    appendJsonNumber(f, e.gain);
  }
  // Only on sounds the grown-ups' settings muted: every other line reads as it always did.
  if (e.muted && (e.op == "playEffect" || e.op == "playMusic")) {
    field("muted");
    appendJsonBool(f, true);
  }
  return f;
}

// Sums of frame times carry floating-point dust; microseconds are plenty for a reader.
double roundedTime(double t) {
  return std::round(t * 1e6) / 1e6;
}

// A few pictures of the title screen, the first screen a child sees: a folder with none of them
// is not the game's asset folder (a wrong --assets, an asset pack not generated). Pictures that
// are merely damaged or partly missing are the game's own business (empty sprites), so this is
// a check of the folder, not of every file.
constexpr const char* kTitlePictures[] = {"Main-Screen_Bg.png", "Play_Button.png", "Charecter.png",
                                          "eye-Blink.png", "Title_hrrrr.png"};

// Says on standard error, once, when the asset folder cannot be what the game needs.
void checkAssetFolder(const std::string& folder) {
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) {
    std::fprintf(stderr,
                 "tattoo-studio: asset folder '%s' not found; pictures, particles and sounds will "
                 "be empty\n",
                 folder.c_str());
    return;
  }
  std::string names;
  for (const char* picture : kTitlePictures) {
    if (fs::is_regular_file(fs::path(folder) / picture, ec)) return;
    names += names.empty() ? "" : ", ";
    names += picture;
  }
  std::fprintf(stderr,
               "tattoo-studio: asset folder '%s' holds none of the title screen's pictures (%s); "
               "the game will show empty pictures\n",
               folder.c_str(), names.c_str());
}

std::string makeTemporaryFolder() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/tattoo-studio-XXXXXX";
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  if (!mkdtemp(buf.data())) return "./";
  return std::string(buf.data());
}

// The answer line of a failed command. The message may quote the input (a word, a path), whose
// bytes need not be UTF-8: the answer always is.
std::string errorAnswer(int lineNumber, const std::string& message) {
  return "error: line " + std::to_string(lineNumber) + ": " + escapeInvalidUtf8(message);
}

}  // namespace

Driver::Driver(Options options, DriverHost* host)
    : impl_(std::make_unique<Impl>(options, &time_)), options_(std::move(options)), host_(host) {
#ifndef __EMSCRIPTEN__
  if (!host_) {
    ownHost_ =
        std::make_unique<HeadlessHost>(options_.width, options_.height, options_.drawEveryFrame,
                                       [this](long long frames) { runFrames(frames); });
    host_ = ownHost_.get();
  }
#endif
}

// The window and the headless run keep the driver's own services and no copy of the folder.
eng::HostServices& DriverHost::services(platform::DesktopServices& desktop) {
  return desktop;
}

void DriverHost::fileWritten(const std::string& /*path*/, bool /*ok*/) {}

Driver::~Driver() {
  // The worker threads stop while the engine they report to is whole: every picture and file
  // handed over is written, the decodes not started are dropped.
  eng::PictureSaver::shutdown();
  eng::FileWriter::shutdown();
  eng::WorkerPool::shared().shutdown();
  eng::Director::shared().reset();
  eng::Director::shared().setSceneObserver({});
  eng::Director::shared().setOpObserver({});
  eng::AudioEngine::shared().setObserver({});
  eng::FileUtils::shared().setWriteObserver({});
  eng::setLogSink({});
  eng::jni::setJavaVM(nullptr);
  tattooStudioHostExit();
  eng::HostServices::install(nullptr);
  // Last: everything above may still free textures, which needs the context.
  ownHost_.reset();
}

void Driver::start() {
  Impl& m = *impl_;
  if (!options_.trace.empty() && !m.trace.open(options_.trace))
    std::fprintf(stderr, "tattoo-studio: cannot write the trace to '%s'\n", options_.trace.c_str());

  // Entries come from the worker threads too (LogSink): those cannot read the virtual clock,
  // which the game thread moves on, and take the time of the trace's latest line.
  eng::setLogSink([this, gameThread = std::this_thread::get_id()](
                      eng::LogPriority p, std::string_view tag, std::string_view text) {
    std::string f = ",\"priority\":";
    appendJsonString(f, eng::logPriorityName(p));
    f += ",\"tag\":";
    appendJsonString(f, tag);
    f += ",\"text\":";
    appendJsonString(f, text);
    if (std::this_thread::get_id() == gameThread)
      impl_->trace.write(time_, "log", f);
    else
      impl_->trace.writeAtLatestTime("log", f);
  });

  // FileUtils makes a relative folder absolute against the current directory; the checks and
  // messages name the folder it will actually read.
  eng::FileUtils& files = eng::FileUtils::shared();
  // --assets wins; then an installed program's own share/ folder; then the build tree's.
  files.setSearchPaths(
      {options_.assets.empty() ? defaultAssetFolder(TS_DEFAULT_ASSET_DIR) : options_.assets});
  checkAssetFolder(files.searchPaths().front());
  // Which folder, since it depends on where the program is: an installed tree finds its own.
  eng::log(eng::LogPriority::Info, "assets", "asset folder: " + files.searchPaths().front());
  // The documents lie beside the asset folder, in the source tree as where it is installed.
  const fs::path assets = fs::absolute(files.searchPaths().front()).lexically_normal();
  m.services.setDocumentsFolder(
      ((assets.has_filename() ? assets : assets.parent_path()).parent_path() / "docs").string());
  files.setWritablePath(options_.writable.empty() ? makeTemporaryFolder() : options_.writable);
  // Nothing of this process is being written now (a driver before this one waited for its
  // saves), so every temporary file whose process has ended is a leftover.
  eng::RenderTexture::waitForPendingSaves();
  eng::FileWriter::waitUntilWritten();
  if (int cleared = eng::FileUtils::removeStaleTemporaryFiles(files.writablePath()); cleared > 0)
    eng::log(eng::LogPriority::Info, "files",
             "cleared " + std::to_string(cleared) + " temporary file" + (cleared == 1 ? "" : "s") +
                 " of interrupted picture saves");
  eng::FileUtils::shared().setWriteObserver([this](const std::string& path, bool ok) {
    std::string f = ",\"op\":\"write\",\"path\":";
    appendJsonString(f, path);
    f += ",\"ok\":";
    appendJsonBool(f, ok);
    impl_->trace.write(time_, "file", f);
    host_->fileWritten(path, ok);
  });

  if (options_.seed) eng::Random::shared().seed(*options_.seed);
  eng::HostServices::install(&host_->services(m.services));

  std::unique_ptr<eng::AudioBackend> backend = host_->makeAudioBackend();
  if (!backend) backend = std::make_unique<eng::RecordingAudioBackend>();
  eng::AudioEngine::shared().setBackend(std::move(backend));
  // Each sound's trace line costs its making even where no trace is written (the page's sounds).
  if (m.trace.isOpen())
    eng::AudioEngine::shared().setObserver(
        [this](const eng::AudioEvent& e) { impl_->trace.write(time_, "audio", audioFields(e)); });

  m.bannerHeight = options_.bannerHeight;
  platform::registerAdFacadeStandIn(m.java, [this] { return impl_->bannerHeight; });
  host_->registerJava(m.java);
  m.java.setCallObserver([this](const std::string& cls, const std::string& name,
                                const std::string& sig,
                                const std::vector<eng::jni::JavaStandIn::Value>& args) {
    std::string f = ",\"class\":";
    appendJsonString(f, cls);
    f += ",\"method\":";
    appendJsonString(f, name);
    f += ",\"sig\":";
    appendJsonString(f, sig);
    f += ",\"args\":" + javaArgsJson(args);
    impl_->trace.write(time_, "java", f);
  });
  eng::jni::setJavaVM(m.java.vm());

  eng::Director& director = eng::Director::shared();
  director.setSceneObserver([this](eng::Scene* scene) {
    std::string f = ",\"name\":";
    appendJsonString(f, sceneName(scene));
    impl_->trace.write(time_, "scene", f);
  });
  director.setOpObserver([this](eng::DirectorOp op) {
    std::string f = ",\"op\":";
    appendJsonString(f, eng::directorOpName(op));
    impl_->trace.write(time_, "director", f);
  });
  m.view = eng::GLView::create(
      "Tattoo Studio", {static_cast<float>(options_.width), static_cast<float>(options_.height)});
  director.setOpenGLView(m.view);
  // A host that knows its screen's size says it to the view itself (the window, once it is
  // made); --screen-mm stands for a screen of that size.
  if (options_.screenWidthMm > 0)
    m.view->setFrameMillimetres({options_.screenWidthMm, options_.screenHeightMm});

  tattooStudioHostEntry(eng::jni::currentEnv());
  eng::Application* app = eng::Application::getInstance();
  // The surface is made with the attributes the application asks for, before it launches.
  if (app) app->initGLContextAttributes();
  // A host without a renderer keeps the reason for the commands that need one (shot).
  host_->startRenderer();
  if (app) app->applicationDidFinishLaunching();
}

void Driver::runFrames(long long count) {
  eng::Director& director = eng::Director::shared();
  for (long long i = 0; i < count; ++i) {
    // On the virtual clock a picture save started in one frame completes by the next, however
    // long the encoding takes in real time, so every run gives the same frames; the same for the
    // small files the game keeps up to date.
    eng::RenderTexture::waitForPendingSaves();
    eng::FileWriter::waitUntilWritten();
    stepFrame(director.getAnimationInterval());
  }
}

void Driver::stepFrame(double dt) {
  eng::Director::shared().mainLoop(dt);
  eng::AudioEngine::shared().update(dt);
  time_ += dt;
}

void Driver::setBannerHeight(int height) {
  impl_->bannerHeight = height;
}

std::string Driver::dumpJson() const {
  const eng::Director& director = eng::Director::shared();
  const eng::Scene* scene = director.getRunningScene();
  const eng::Layer* layer = screenLayer(scene);
  std::string out = "{\"t\":";
  appendJsonNumber(out, roundedTime(time_));
  out += ",\"frame\":";
  appendJsonNumber(out, director.getFrameCount());
  out += ",\"scene\":";
  if (scene)
    appendJsonString(out, sceneName(scene));
  else
    out += "null";
  out += ",\"paused\":";
  appendJsonBool(out, director.isPaused());
  out += ",\"globals\":{";
  bool first = true;
  for (const eng::DebugGlobal& g : eng::debugGlobals()) {
    if (!first) out += ',';
    first = false;
    appendJsonString(out, g.name);
    out += ':';
    std::visit(
        [&](auto* p) {
          using T = std::remove_cv_t<std::remove_pointer_t<decltype(p)>>;
          if constexpr (std::is_same_v<T, eng::Size>) {
            out += '[';
            appendJsonNumber(out, p->width);
            out += ',';
            appendJsonNumber(out, p->height);
            out += ']';
          } else {
            appendJsonNumber(out, *p);
          }
        },
        g.value);
  }
  out += "},\"state\":";
  appendState(out, layer);
  for (const eng::DebugField& field : eng::debugFields()) {
    out += ',';
    appendJsonString(out, field.name);
    out += ':';
    const std::string value = field.json ? field.json() : std::string();
    out += value.empty() ? "null" : value;
  }
  out += ",\"nodes\":[";
  first = true;
  TouchAreaOf touchAreas;
  for (const eng::TouchArea& a : eng::Director::shared().getEventDispatcher().touchAreas())
    touchAreas[a.node] = a.area;
  if (layer) appendNodes(out, layer, "", first, touchAreas);
  out += "]}";
  return out;
}

std::string Driver::execute(const Command& c, int lineNumber) {
  auto error = [&](const std::string& message) { return errorAnswer(lineNumber, message); };
  eng::Director& director = eng::Director::shared();
  // The driver speaks design units with the origin at the bottom left; the host hands the
  // engine frame pixels from the top left, as a window would.
  const eng::Size design = director.getWinSize();
  auto toFrame = [&](float x, float y, float& px, float& py) {
    px = x * static_cast<float>(options_.width) / design.width;
    py = (design.height - y) * static_cast<float>(options_.height) / design.height;
  };
  float px = 0, py = 0;
  switch (c.kind) {
    case CommandKind::Wait:
      host_->advance(c.number, -1);
      return "ok";
    case CommandKind::Frames:
      host_->advance(-1, static_cast<long long>(c.number));
      return "ok";
    case CommandKind::Down:
      toFrame(c.x, c.y, px, py);
      impl_->view->handleTouchBegin(0, px, py);
      return "ok";
    case CommandKind::Move:
      toFrame(c.x, c.y, px, py);
      impl_->view->handleTouchMove(0, px, py);
      return "ok";
    case CommandKind::Up:
      toFrame(c.x, c.y, px, py);
      impl_->view->handleTouchEnd(0, px, py);
      return "ok";
    case CommandKind::Back:
      impl_->view->handleKey(eng::KeyCode::Back, false);
      return "ok";
    case CommandKind::Background:
      if (auto* app = eng::Application::getInstance()) app->applicationDidEnterBackground();
      return "ok";
    case CommandKind::Foreground:
      if (auto* app = eng::Application::getInstance()) app->applicationWillEnterForeground();
      return "ok";
    case CommandKind::Banner:
      impl_->bannerHeight = static_cast<int>(c.number);
      return "ok";
    case CommandKind::StopMusic:
      eng::AudioEngine::shared().stopMusic();
      return "ok";
    case CommandKind::Shot: {
      std::string problem = host_->shot(c.path);
      return problem.empty() ? "ok" : error(problem);
    }
    case CommandKind::Dump: {
      std::string json = dumpJson();
      if (c.path == "-") return json;
      json += '\n';
      std::FILE* f = std::fopen(c.path.c_str(), "wb");
      const bool written = f && std::fwrite(json.data(), 1, json.size(), f) == json.size();
      if ((f && std::fclose(f) != 0) || !written) return error("cannot write '" + c.path + "'");
      return "ok";
    }
    case CommandKind::LoseContext: {
      std::string problem = host_->loseContext();
      return problem.empty() ? "ok" : error(problem);
    }
    case CommandKind::Pixels: {
      // What the texture cache uploads for the file: its picture decoded as the cache reads it,
      // premultiplied; the width and the height (32-bit little-endian), then the rows top first.
      std::optional<eng::Image> image = eng::host_decoded::readPicture(c.path);
      if (!image) return error("'" + c.path + "' gives no picture");
      eng::premultiplyAlpha(image->pixels);
      std::vector<uint8_t> bytes;
      for (int side : {image->width, image->height})
        for (int shift = 0; shift < 32; shift += 8)
          bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(side) >> shift));
      bytes.insert(bytes.end(), image->pixels.begin(), image->pixels.end());
      std::FILE* f = std::fopen(c.out.c_str(), "wb");
      const bool written = f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
      if ((f && std::fclose(f) != 0) || !written) return error("cannot write '" + c.out + "'");
      return "ok " + std::to_string(image->width) + " " + std::to_string(image->height);
    }
    case CommandKind::Quit:
      quit_ = true;
      return "ok";
  }
  return error("unhandled command");
}

std::string Driver::executeLine(const std::string& line, int lineNumber) {
  ParseResult parsed = parseCommand(line);
  if (auto* e = std::get_if<ParseError>(&parsed)) return errorAnswer(lineNumber, e->message);
  const auto& cmd = std::get<std::optional<Command>>(parsed);
  if (!cmd) return {};
  return execute(*cmd, lineNumber);
}

int Driver::run(std::istream& in, std::ostream& out) {
  std::string line;
  int lineNumber = 0;
  while (!quit_ && std::getline(in, line)) {
    ++lineNumber;
    std::string answer = executeLine(line, lineNumber);
    if (!answer.empty()) out << answer << '\n' << std::flush;
  }
  return 0;
}

}  // namespace headless
