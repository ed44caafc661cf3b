// Saving pictures as PNG files without stalling the game: the pixels are handed over on the game
// thread, and one worker thread encodes and writes them, in the order they were handed over, each
// atomically (FileUtils::writeFileAtomically: a file is either the earlier one or the complete new
// one). What became of them comes back on the game thread, through the scheduler, so not while
// the director is paused. The render texture's save and the gallery's photos go through here.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/image/Image.h"

namespace eng {

// One picture to write: where (a full path in the writable folder) and its pixels, shared so
// that a photo and its thumbnail need one copy.
struct PictureFile {
  std::string fullPath;
  std::shared_ptr<const Image> image;  // RGBA8, straight alpha; null or empty fails
  int shrink = 1;  // written at 1/shrink of its size on each side (box average), for thumbnails
  // Written only if the picture before it in the batch was (a thumbnail after its photo): a
  // batch whose first picture fails then writes none of its files. Not written, it has failed.
  bool onlyAfterThePrevious = false;
};

class PictureSaver {
 public:
  // Called on the game thread once every picture of a batch has been written or has failed, with
  // one entry per picture in the order given. Each picture has been reported to
  // FileUtils::reportWrite (in order) just before.
  using Done = std::function<void(const std::vector<bool>& written)>;

  // Writes the batch in order; a picture that fails does not stop the ones after it, unless they
  // are onlyAfterThePrevious. Empty
  // pictures fail. `done` may be empty; it (and whatever it holds) is destroyed on the game
  // thread.
  static void save(std::vector<PictureFile> pictures, Done done);
  // Makes the pictures' pixels on the worker, in the batch's turn, just before they are written
  // (a read-back turned into pictures there rather than on the game thread). It must not touch
  // engine objects; a picture it leaves without pixels, or all of them if it throws, fails.
  using Develop = std::function<void(std::vector<PictureFile>& pictures)>;
  static void save(std::vector<PictureFile> pictures, Develop develop, Done done);
  // Blocks until every batch handed over so far has been written (its call-back may still wait
  // for the next tick). For shutdown, tests, benchmarks and the virtual clock.
  static void waitUntilWritten();
  // Writes everything handed over, then stops the writing thread. Hosts call it on their way out,
  // while the director and the file system are still there for the last completions; a later
  // save starts the thread again.
  static void shutdown();
};

}  // namespace eng
