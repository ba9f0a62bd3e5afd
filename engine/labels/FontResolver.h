#pragma once

#include <string>
#include <unordered_map>

namespace cocos2d {

/// Finds the font file for a label's font name.
///
/// Scope: a name ending in ".ttf", ".otf" or ".ttc" is a font file among the game's resources (or an
/// absolute path); any other name is a family. "Helvetica" is the face the game ships among its
/// resources (Liberation Sans, its free metric twin, in fonts/), so text looks the same on every system;
/// when that file is missing it is the system's Liberation Sans if installed. Other families, and
/// Helvetica when neither is there, are the system's closest installed face (SystemFonts). Answers are
/// remembered per name. Not covered: styles, weights, fallback per glyph.
class FontResolver {
public:
    static FontResolver* getInstance();

    /// The font file for `fontName`, or an empty string (with the reason in `*why`) when there is none.
    std::string resolve(const std::string& fontName, std::string* why);
    /// Forgets the remembered answers: the next resolve() looks again (after the resource folders change).
    void forget() { _files.clear(); }

private:
    FontResolver() = default;

    std::unordered_map<std::string, std::string> _files;
};

}  // namespace cocos2d
