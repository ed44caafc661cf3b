// Where the program finds what it did not compile in: its assets and its window module, wherever
// it was installed (a package's /usr, a prefix of one's own, a DESTDIR staging tree, a folder
// moved after installing). Everything is found from the program's own file, never from the
// current directory or a path fixed at build time, so a copied install tree works unchanged.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace headless {

// The folder of the running program (/proc/self/exe, symbolic links resolved); empty where the
// system does not say (the browser).
std::filesystem::path programFolder();

// The asset folder when no --assets is given: the installed one beside the program if it is
// there, else `buildTreeFolder` (the source tree's assets/ of a build that is run in place).
std::string defaultAssetFolder(const std::string& buildTreeFolder);

// Where the window module may be, in the order it is looked for: beside the program (the build
// tree), then the installed module folder.
std::vector<std::filesystem::path> windowModuleCandidates(const std::string& moduleFile);

}  // namespace headless
