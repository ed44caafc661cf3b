#include "engine/render/PictureSaver.h"

#include <algorithm>
#include <exception>
#include <memory>

#include "engine/base/WorkerPool.h"
#include "engine/core/Director.h"
#include "engine/core/FileUtils.h"
#include "engine/image/ImageShrink.h"

namespace eng {
namespace {

// What the game thread learns once a batch is over. It holds the caller's call-back, which may
// hold references to engine objects, so it must only ever be destroyed on the game thread: the
// worker hands its only pointer over to the scheduler without copying it.
struct BatchCompletion {
  std::vector<std::string> paths;
  PictureSaver::Done done;
};

struct Batch {
  std::vector<PictureFile> pictures;
  PictureSaver::Develop develop;
  std::shared_ptr<BatchCompletion> completion;
};

void completeOnGameThread(std::shared_ptr<BatchCompletion> completion, std::vector<bool> written) {
  Director::shared().getScheduler().performInGameThread(
      [c = std::move(completion), w = std::move(written)] {
        for (size_t i = 0; i < c->paths.size(); ++i)
          FileUtils::shared().reportWrite(c->paths[i], w[i]);
        if (c->done) c->done(w);
      });
}

bool writePicture(const PictureFile& picture) {
  try {
    if (!picture.image) return false;
    const Image& full = *picture.image;
    Image shrunk;
    if (picture.shrink > 1) shrunk = shrinkByBoxes(full, picture.shrink);
    const Image& image = picture.shrink > 1 ? shrunk : full;
    if (image.empty()) return false;
    auto png = encodePng(image);
    return png && FileUtils::writeFileAtomically(picture.fullPath, *png);
  } catch (const std::exception&) {
    return false;  // out of memory: this picture fails, the game goes on
  }
}

void process(Batch batch) {
  if (batch.develop) {
    try {
      batch.develop(batch.pictures);
    } catch (const std::exception&) {
      for (PictureFile& picture : batch.pictures) picture.image.reset();  // out of memory
    }
    batch.develop = nullptr;  // and the pixels it was given with it
  }
  std::vector<bool> written;
  for (PictureFile& picture : batch.pictures) {
    const bool previousWritten = written.empty() || written.back();
    written.push_back((previousWritten || !picture.onlyAfterThePrevious) && writePicture(picture));
    picture.image.reset();  // let the pixels go as soon as they are written
  }
  completeOnGameThread(std::move(batch.completion), std::move(written));
}

// One thread writes the batches, so they are written in the order they were handed over; the
// hosts shut it down (PictureSaver::shutdown) once everything handed over is written.
WorkerPool& writer() {
  static WorkerPool pool(1);
  return pool;
}

}  // namespace

void PictureSaver::save(std::vector<PictureFile> pictures, Done done) {
  save(std::move(pictures), nullptr, std::move(done));
}

void PictureSaver::save(std::vector<PictureFile> pictures, Develop develop, Done done) {
  auto completion = std::make_shared<BatchCompletion>();
  for (const PictureFile& p : pictures) completion->paths.push_back(p.fullPath);
  completion->done = std::move(done);
  // Nothing to write (no pixels could be read): no need to wait for the worker's turn.
  if (!develop && std::all_of(pictures.begin(), pictures.end(),
                              [](const PictureFile& p) { return !p.image || p.image->empty(); })) {
    completeOnGameThread(std::move(completion), std::vector<bool>(pictures.size(), false));
    return;
  }
  // A task must be copyable; the batch is moved into it once and out again when it runs.
  auto batch = std::make_shared<Batch>(
      Batch{std::move(pictures), std::move(develop), std::move(completion)});
  // A browser page without shared memory has no threads: the batch is encoded and written here,
  // and its completion still reaches the game thread at the next tick, as with the thread.
  if (!writer().submit([batch] { process(std::move(*batch)); })) process(std::move(*batch));
}

void PictureSaver::waitUntilWritten() {
  writer().waitIdle();
}

void PictureSaver::shutdown() {
  writer().waitIdle();
  writer().shutdown();
}

}  // namespace eng
