#include "engine/scene/RenderTexture.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <exception>
#include <filesystem>
#include <limits>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "engine/core/Director.h"
#include "engine/core/FileUtils.h"

namespace eng {

namespace {

// What the game thread learns once a save is over. It holds a reference to the render texture
// and the caller's call-back, so it must only ever be destroyed on the game thread: the worker
// hands its only pointer over to the scheduler without copying it.
struct SaveCompletion {
  RefPtr<RenderTexture> texture;
  std::string fullPath;
  RenderTexture::SaveCallback done;

  void finish(bool ok) {
    FileUtils::shared().reportWrite(fullPath, ok);
    if (done) done(texture.get(), fullPath, ok);
  }
};

void completeOnGameThread(std::shared_ptr<SaveCompletion> completion, bool ok) {
  Director::shared().getScheduler().performInGameThread(
      [c = std::move(completion), ok] { c->finish(ok); });
}

bool writeAll(int fd, std::span<const uint8_t> bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes = bytes.subspan(static_cast<size_t>(n));
  }
  return true;
}

constexpr std::string_view kTemporaryMark = ".tmp-";

std::string temporaryName(const std::string& path, unsigned serial) {
  return path + std::string(kTemporaryMark) + std::to_string(::getpid()) + "-" +
         std::to_string(serial);
}

// The process id in a save's temporary name (NAME.tmp-PID-N, NAME not empty, PID and N decimal),
// or 0 when the name is not one.
pid_t temporaryNameOwner(std::string_view name) {
  const size_t mark = name.rfind(kTemporaryMark);
  if (mark == std::string_view::npos || mark == 0) return 0;
  std::string_view rest = name.substr(mark + kTemporaryMark.size());
  const size_t dash = rest.find('-');
  if (dash == std::string_view::npos) return 0;
  auto decimal = [](std::string_view digits, long long& value) {
    if (digits.empty() || digits.front() == '+' || digits.front() == '-') return false;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    return ec == std::errc() && end == digits.data() + digits.size();
  };
  long long pid = 0, serial = 0;
  if (!decimal(rest.substr(0, dash), pid) || !decimal(rest.substr(dash + 1), serial)) return 0;
  if (pid <= 0 || pid > std::numeric_limits<pid_t>::max()) return 0;
  return static_cast<pid_t>(pid);
}

// Whether the process has certainly ended. A process of another user still answers (EPERM), and
// a system that cannot tell (no kill, as in a browser) keeps the file.
bool processHasEnded(pid_t pid) {
  return ::kill(pid, 0) != 0 && errno == ESRCH;
}

// Writes under a temporary name in the same folder, forces it to storage, then renames it over
// the final name: a crash or a full disk leaves the earlier file (or none), never a part of one.
bool writeFileAtomically(const std::string& path, std::span<const uint8_t> bytes) {
  static std::atomic<unsigned> counter{0};
  std::string temp = temporaryName(path, ++counter);
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool ok = writeAll(fd, bytes) && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  if (ok) ok = std::rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) {
    ::unlink(temp.c_str());
    return false;
  }
  // Make the rename itself durable; a folder that cannot be synced does not undo the save.
  size_t slash = path.find_last_of('/');
  std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

// One worker thread encodes and writes saves in the order they were started. It lives until the
// process exits; its destructor finishes the saves still queued and joins the thread, so no
// thread outlives the process's static objects.
class PictureSaver {
 public:
  struct Job {
    Image image;
    std::shared_ptr<SaveCompletion> completion;
  };

  static PictureSaver& shared() {
    static PictureSaver saver;
    return saver;
  }

  void enqueue(Job job) {
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
    // A browser page without shared memory has no threads: the save is encoded and written
    // here, and its completion still reaches the game thread at the next tick, as with the
    // worker.
    process(std::move(job));
    return;
#endif
    std::lock_guard<std::mutex> lock(mutex_);
    if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
    jobs_.push_back(std::move(job));
    wake_.notify_one();
  }

  void waitIdle() {
    std::unique_lock<std::mutex> lock(mutex_);
    idle_.wait(lock, [this] { return jobs_.empty() && !busy_; });
  }

  ~PictureSaver() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
  }

 private:
  PictureSaver() = default;

  static void process(Job job) {
    bool ok = false;
    try {
      if (auto png = encodePng(job.image)) ok = writeFileAtomically(job.completion->fullPath, *png);
    } catch (const std::exception&) {
      ok = false;  // out of memory: the save fails, the game goes on
    }
    job.image = Image{};
    completeOnGameThread(std::move(job.completion), ok);
  }

  void run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      if (jobs_.empty()) return;  // stopping, and everything is written
      Job job = std::move(jobs_.front());
      jobs_.pop_front();
      busy_ = true;
      lock.unlock();
      process(std::move(job));
      lock.lock();
      busy_ = false;
      idle_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_, idle_;
  std::deque<Job> jobs_;
  bool busy_ = false;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace

RenderTexture* RenderTexture::create(int width, int height) {
  return makeAutoreleased<RenderTexture>(width, height);
}

RenderTexture::RenderTexture(int width, int height)
    : width_(std::max(width, 1)), height_(std::max(height, 1)) {
  setContentSize({static_cast<float>(width_), static_cast<float>(height_)});
}

RenderTexture::~RenderTexture() {
  end();
}

RenderTarget* RenderTexture::target(RenderContext& ctx) {
  if (!target_) target_ = ctx.createTarget(width_, height_);
  return target_.get();
}

void RenderTexture::begin() {
  if (active_) return;
  RenderContext* ctx = Director::shared().getRenderContext();
  if (!ctx) return;
  RenderTarget* t = target(*ctx);
  if (!t) return;
  Size design = Director::shared().getWinSize();
  if (!ctx->beginTarget(*t, design)) {
    // Made by a renderer that has gone: start again on this one (the old picture is lost).
    ctx->endTarget();
    target_.reset();
    t = target(*ctx);
    if (!t) return;
    if (!ctx->beginTarget(*t, design)) {
      ctx->endTarget();
      return;
    }
  }
  active_ = ctx;
}

void RenderTexture::beginWithClear(Color4F color) {
  begin();
  if (active_) active_->clearTarget(*target_, color);
}

void RenderTexture::draw(Node* node) {
  if (!node) return;
  if (!active_) {
    begin();
    if (!active_) return;
    draw(node);
    end();
    return;
  }
  Node* parent = node->getParent();
  node->visit(*active_, parent ? parent->getNodeToWorldTransform() : Mat4::identity(), false);
}

void RenderTexture::end() {
  if (!active_) return;
  active_->endTarget();
  active_ = nullptr;
}

void RenderTexture::clear(Color4F color) {
  RenderContext* ctx = active_ ? active_ : Director::shared().getRenderContext();
  if (!ctx) return;
  if (RenderTarget* t = target(*ctx)) ctx->clearTarget(*t, color);
}

std::optional<Image> RenderTexture::readPixels() {
  RenderContext* ctx = active_ ? active_ : Director::shared().getRenderContext();
  if (!ctx || !target_) return std::nullopt;
  return ctx->readTarget(*target_);
}

bool RenderTexture::saveToFile(const std::string& fileName, SaveCallback done) {
  auto completion = std::make_shared<SaveCompletion>();
  completion->texture = this;
  completion->fullPath = FileUtils::shared().writablePath() + fileName;
  completion->done = std::move(done);
  std::optional<Image> image;
  if (!fileName.empty()) image = readPixels();
  if (!image || image->empty()) {
    completeOnGameThread(std::move(completion), false);
    return false;
  }
  PictureSaver::shared().enqueue({std::move(*image), std::move(completion)});
  return true;
}

void RenderTexture::waitForPendingSaves() {
  PictureSaver::shared().waitIdle();
}

int RenderTexture::removeStaleSaveFiles(const std::string& folder) {
  namespace fs = std::filesystem;
  // Once this process's saves are written, none of its own temporary files is in use: those
  // left are from an earlier process that had the same id (in a browser every page has the same).
  waitForPendingSaves();
  const pid_t self = ::getpid();
  int removed = 0;
  std::vector<fs::path> folders{fs::path(folder)};
  for (size_t i = 0; i < folders.size(); ++i) {
    std::error_code ec;
    for (fs::directory_iterator it(folders[i], ec), end; !ec && it != end; it.increment(ec)) {
      // Not followed through links: a link is neither another folder to sweep nor a file.
      std::error_code typeError;
      const fs::file_type type = it->symlink_status(typeError).type();
      if (typeError) continue;
      if (type == fs::file_type::directory && i == 0) folders.push_back(it->path());
      if (type != fs::file_type::regular) continue;
      const pid_t owner = temporaryNameOwner(it->path().filename().string());
      if (owner == 0 || (owner != self && !processHasEnded(owner))) continue;
      std::error_code removeError;
      if (fs::remove(it->path(), removeError)) ++removed;
    }
  }
  return removed;
}

}  // namespace eng
