#pragma once

#include <string>

namespace MapGenerator {

// Installs what tiles, symbols and texts are drawn with: the toolkit's codecs for PNG, JPEG
// and SVG, the bilinear image scaler, and the font provider over fontDirectory (a folder
// path ending with "/"). Replaces whatever was installed before.
void installStandardPlugins(const std::string& fontDirectory);

} // namespace MapGenerator
