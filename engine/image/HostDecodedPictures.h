// Pictures of files that the host decoded where the engine could not, held under the file's full
// path while the game reads it. The browser build carries no PNG decoder (pngDecoderBuiltIn), so
// the page decodes a picture of the writable folder with the browser's decoder as it brings the
// file in (HostServices::fetchFile), held until its releaseFile. The texture cache reads a held
// picture in place of the file's bytes; the file itself stays the PNG (a download, a move into
// the bin). Native hosts hold nothing. Game thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "engine/image/Image.h"

namespace eng::host_decoded {

// image: straight alpha, as decodePng would give it. A second hold of the same path replaces it.
void hold(const std::string& fullPath, std::shared_ptr<const Image> image);
void drop(const std::string& fullPath);
// The held picture of the path, or null.
std::shared_ptr<const Image> find(const std::string& fullPath);

// The picture at the path, as the texture cache would read it: the held one, else the file
// decoded (decodePicture). Nothing for a missing or undecodable file.
std::optional<Image> readPicture(const std::string& fullPath);

}  // namespace eng::host_decoded
