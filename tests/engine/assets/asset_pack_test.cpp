// The committed asset pack: every name the game can ask for is there and reads back through the
// engine's own decoders, and the manifest describes the files as they are.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "engine/audio/RecordingAudioBackend.h"
#include "engine/core/FileUtils.h"
#include "engine/image/Image.h"
#include "engine/scene/ParticleDefinition.h"

namespace {

// Checks the asset folder against two text lists, the names in names.txt and the manifest. The
// main test walks the names: each is loaded through the search path, looked up in the manifest and
// given to the decoder its extension selects. The other tests rely on the manifest's recorded
// sizes and on the bytes on disk.
const std::string kAssets = std::string(TS_SOURCE_DIR) + "/assets/";

struct ManifestEntry {
  std::string kind, size;
};

// Splits each line at tabs into name, kind and size; further columns are ignored, missing ones
// stay empty, and a repeated name keeps its last line.
std::map<std::string, ManifestEntry> readManifest() {
  std::map<std::string, ManifestEntry> entries;
  std::ifstream in(kAssets + "MANIFEST.txt");
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string name, kind, size;
    std::getline(fields, name, '\t');
    std::getline(fields, kind, '\t');
    std::getline(fields, size, '\t');
    entries[name] = {kind, size};
  }
  return entries;
}

std::vector<std::string> readNames() {
  std::vector<std::string> names;
  std::ifstream in(std::string(TS_SOURCE_DIR) + "/tools/assets/names.txt");
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) names.push_back(line);
  return names;
}

bool endsWith(const std::string& s, const char* suffix) {
  std::string_view x(suffix);
  // The length test comes first because the unsigned subtraction would wrap for a string shorter
  // than the suffix.
  return s.size() >= x.size() && s.compare(s.size() - x.size(), x.size(), x) == 0;
}

TEST(AssetPack, EveryNamedAssetExistsAndDecodes) {
  const auto manifest = readManifest();
  const auto names = readNames();
  // A names file that fails to open reads as an empty list, and the loop below would then pass
  // without checking anything.
  ASSERT_GT(names.size(), 300u);
  // An instance of its own keeps the shared search paths as they are.
  eng::FileUtils files;
  files.setSearchPaths({kAssets});
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    auto data = files.getDataFromFile(name);
    ASSERT_TRUE(data.has_value()) << "missing asset: " << name;
    auto entry = manifest.find(name);
    ASSERT_NE(entry, manifest.end()) << "not in the manifest: " << name;
    if (endsWith(name, ".png")) {
      auto image = eng::decodePng(std::span<const uint8_t>(data->data(), data->size()));
      ASSERT_TRUE(image.has_value()) << "undecodable picture: " << name;
      EXPECT_EQ(entry->second.size,
                std::to_string(image->width) + "x" + std::to_string(image->height));
    } else if (endsWith(name, ".mp3") || endsWith(name, ".wav")) {
      auto seconds = eng::soundFileDuration(files.fullPathForFilename(name));
      ASSERT_TRUE(seconds.has_value()) << "unreadable sound: " << name;
      EXPECT_GT(*seconds, 0.0);
    } else if (endsWith(name, ".plist")) {
      auto definition =
          eng::parseParticleDefinition(std::span<const uint8_t>(data->data(), data->size()));
      EXPECT_TRUE(definition.has_value()) << "unreadable particle definition: " << name;
    }
  }
}

TEST(AssetPack, FullScreenPicturesAreTheDesignSize) {
  const auto manifest = readManifest();
  // at() throws for a name the manifest lacks, which fails the test. Only the recorded size is
  // compared here, not the picture itself.
  for (const char* name : {"Main-Screen_Bg.png", "bg.png", "Black_Bg.png", "Background_1.png",
                           "Backgrounds.png", "trans-bg_new.png"})
    EXPECT_EQ(manifest.at(name).size, "1024x768") << name;
}

TEST(AssetPack, StaysSmall) {
  uintmax_t total = 0;
  // Counts regular files directly in the folder, without descending into subfolders; the limit is
  // 26,214,400 bytes.
  for (const auto& e : std::filesystem::directory_iterator(kAssets))
    if (e.is_regular_file()) total += e.file_size();
  EXPECT_LT(total, 25u * 1024 * 1024);
}

}  // namespace
