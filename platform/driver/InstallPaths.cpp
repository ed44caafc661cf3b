#include "platform/driver/InstallPaths.h"

// The installed layout, relative to the program's folder, from the install rules
// (cmake/Install.cmake); the defaults are those of GNUInstallDirs' bin/ and share/.
#ifndef TS_INSTALLED_ASSET_FOLDER
#define TS_INSTALLED_ASSET_FOLDER "../share/tattoo-studio/assets"
#endif
#ifndef TS_INSTALLED_MODULE_FOLDER
#define TS_INSTALLED_MODULE_FOLDER "../lib/tattoo-studio"
#endif

namespace headless {
namespace fs = std::filesystem;

fs::path programFolder() {
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  return self.parent_path();
}

std::string defaultAssetFolder(const std::string& buildTreeFolder) {
  const fs::path folder = programFolder();
  if (!folder.empty()) {
    std::error_code ec;
    const fs::path installed = (folder / TS_INSTALLED_ASSET_FOLDER).lexically_normal();
    if (fs::is_directory(installed, ec)) return installed.string();
  }
  return buildTreeFolder;
}

std::vector<fs::path> windowModuleCandidates(const std::string& moduleFile) {
  const fs::path folder = programFolder();
  if (folder.empty()) return {};
  return {folder / moduleFile,
          (folder / TS_INSTALLED_MODULE_FOLDER / moduleFile).lexically_normal()};
}

}  // namespace headless
