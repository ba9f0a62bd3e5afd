#pragma once

#include <string>
#include <unordered_map>

namespace cocos2d {

/// Finds the font file for a label's font name.
///
/// Scope: a name ending in ".ttf", ".otf" or ".ttc" is a font file among the game's resources (or an
/// absolute path); any other name is a family. "Helvetica" is the face the game ships among its
/// resources (Nimbus Sans, its free metric twin, in fonts/), so text looks the same on every system;
/// other families, and Helvetica when that file is missing, are the system's closest installed face
/// (SystemFonts). Answers are remembered per name. Not covered: styles, weights, fallback per glyph.
class FontResolver {
public:
    static FontResolver* getInstance();

    /// The font file for `fontName`, or an empty string (with the reason in `*why`) when there is none.
    std::string resolve(const std::string& fontName, std::string* why);

private:
    FontResolver() = default;

    std::unordered_map<std::string, std::string> _files;
};

}  // namespace cocos2d
