/*
 * Opens SDL_ttf fonts on demand and hands out pointers that the cache keeps owning. A request by
 * name has its size checked and rounded and its file resolved before it goes through the same
 * lookup as a request by file. Only fonts that opened are stored, so a failed request is tried
 * afresh next time.
 */
#include "engine/labels/FontCache.h"

#include <SDL_ttf.h>

#include <cmath>
#include <cstdio>

#include "engine/labels/FontResolver.h"

namespace cocos2d {

FontCache* FontCache::getInstance() {
    // A function-local static: it is destroyed at exit, after everything that was made before its
    // first use and before what the process set up earlier (SDL itself).
    static FontCache instance;
    return &instance;
}

TTF_Font* FontCache::open(const std::string& file, int pointSize, std::string* why) {
    const auto key = std::make_pair(file, pointSize);
    auto it = _fonts.find(key);
    if (it != _fonts.end()) return it->second;

    if (!_started) {
        if (TTF_Init() != 0) {
            if (why) *why = std::string("SDL_ttf cannot start: ") + TTF_GetError();
            return nullptr;
        }
        _started = true;
    }
    TTF_Font* font = TTF_OpenFont(file.c_str(), pointSize);
    if (!font) {
        if (why) *why = TTF_GetError();
        return nullptr;
    }
    _fonts[key] = font;
    return font;
}

TTF_Font* FontCache::openNamed(const std::string& fontName, float fontSize, std::string* why) {
    std::string reason;
    const int points = static_cast<int>(std::lround(fontSize));
    // Written as a negated comparison so that NaN is refused too. The second test catches sizes
    // that round to nothing: 0.4 becomes 0 and fails, 0.5 becomes 1 and passes.
    if (!(fontSize > 0.0f) || points < 1) {
        char size[32];
        std::snprintf(size, sizeof size, "%g", static_cast<double>(fontSize));
        if (why)
            *why = "cannot use font \"" + fontName + "\" at size " + size +
                   ": the size must be at least 1 point";
        return nullptr;
    }
    const std::string file = FontResolver::getInstance()->resolve(fontName, &reason);
    TTF_Font* font = file.empty() ? nullptr : open(file, points, &reason);
    if (!font && why)
        *why = "cannot use font \"" + fontName + "\"" + (file.empty() ? "" : " from " + file) + " at " +
               std::to_string(points) + " points: " + reason;
    return font;
}

FontCache::~FontCache() {
    for (auto& entry : _fonts)
        TTF_CloseFont(entry.second);
    _fonts.clear();
    // Comes after the fonts are closed, which needs the library still running, and only if
    // TTF_Init succeeded.
    if (_started) TTF_Quit();
}

}  // namespace cocos2d
