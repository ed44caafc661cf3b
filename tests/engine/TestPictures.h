// Writes small solid pictures into a temporary asset folder and puts it on the search path, so
// tests can make sprites and buttons of known sizes.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/FileUtils.h"
#include "engine/image/Image.h"

// Points the shared FileUtils at one new temporary folder for as long as the object lives, then
// puts the earlier search paths back and deletes the folder. Pictures passed to add() are written
// there as PNG files, so a lookup by plain name finds them. As the path list is shared, nested
// instances must end in reverse order of creation.
class TestPictures {
 public:
  TestPictures() {
    // mkdtemp overwrites the X's in place, so the pattern has to be a writable array, not a
    // literal.
    char pattern[] = "/tmp/ts-pictures-XXXXXX";
    folder_ = mkdtemp(pattern);
    saved_ = eng::FileUtils::shared().searchPaths();
    eng::FileUtils::shared().setSearchPaths({folder_});
  }
  ~TestPictures() {
    eng::FileUtils::shared().setSearchPaths(saved_);
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
  TestPictures(const TestPictures&) = delete;
  TestPictures& operator=(const TestPictures&) = delete;

  void add(const std::string& name, int width, int height, uint32_t rgba = 0xffffffffu) {
    eng::Image image;
    image.width = width;
    image.height = height;
    image.pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    for (size_t i = 0; i < image.pixels.size(); i += 4) {
      // Red sits in the top byte and alpha in the lowest: 0xff0000ff gives 255, 0, 0, 255, an
      // opaque red.
      image.pixels[i] = static_cast<uint8_t>(rgba >> 24);
      image.pixels[i + 1] = static_cast<uint8_t>(rgba >> 16);
      image.pixels[i + 2] = static_cast<uint8_t>(rgba >> 8);
      image.pixels[i + 3] = static_cast<uint8_t>(rgba);
    }
    auto png = eng::encodePng(image);
    std::ofstream(folder_ + "/" + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(png->data()),
               static_cast<std::streamsize>(png->size()));
  }
  const std::string& folder() const { return folder_; }

 private:
  std::string folder_;
  std::vector<std::string> saved_;
};
