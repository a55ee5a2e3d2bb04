#pragma once

// The default theme's symbols as the image list of the resource trees names them: each
// symbol's SVG source and its pixel size. Shared by the SVG comparison test and the SVG
// benchmark, which rasterise the same icons through both SVG codecs.

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace SymbolSources {

struct Symbol {
    std::string name; // "symbols/cafe.png"
    std::string svg; // the source document
    int width = 0;
    int height = 0;
};

// The "symbols/" lines of `listPath` (fields: resource path, width, height, source, style),
// with "carto:" sources below `cartoDir` and "project:" ones below `projectDir`. Empty when
// the list cannot be read.
inline std::vector<Symbol> readSymbols(
    const std::string& listPath, const std::string& cartoDir, const std::string& projectDir)
{
    std::vector<Symbol> symbols;
    std::ifstream list(listPath);
    std::string line;
    while (std::getline(list, line)) {
        if (line.rfind("symbols/", 0) != 0)
            continue;
        std::istringstream fields(line);
        Symbol symbol;
        std::string source;
        if (!(fields >> symbol.name >> symbol.width >> symbol.height >> source))
            continue;
        if (source.rfind("carto:", 0) == 0)
            symbol.svg = cartoDir + "/" + source.substr(6);
        else if (source.rfind("project:", 0) == 0)
            symbol.svg = projectDir + "/" + source.substr(8);
        else
            continue;
        symbols.push_back(symbol);
    }
    return symbols;
}

} // namespace SymbolSources
