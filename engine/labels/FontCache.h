#pragma once

#include <map>
#include <string>
#include <utility>

typedef struct _TTF_Font TTF_Font;

namespace cocos2d {

/// The TrueType fonts open in the process, each opened once per file and size.
///
/// Scope: starts SDL_ttf on first use; the fonts stay open for the life of the process and are closed,
/// followed by TTF_Quit, when it exits (the cache is a static object). Labels borrow the fonts and never
/// close them. Not covered: closing single fonts while the game runs.
class FontCache {
public:
    static FontCache* getInstance();

    /// The font of `file` at `pointSize` (whole points), or null with the reason in `*why`.
    TTF_Font* open(const std::string& file, int pointSize, std::string* why);
    /// The font a label names (a family or a font file, as the FontResolver finds it) at `fontSize` points
    /// rounded to whole ones, or null with the whole reason in `*why`: which font, from which file, and
    /// what is wrong.
    TTF_Font* openNamed(const std::string& fontName, float fontSize, std::string* why);

    ~FontCache();

private:
    FontCache() = default;

    bool _started = false;
    std::map<std::pair<std::string, int>, TTF_Font*> _fonts;
};

}  // namespace cocos2d
