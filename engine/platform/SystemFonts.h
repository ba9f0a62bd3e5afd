#pragma once

#include <string>

namespace cocos2d {

/// Finds an installed font of the system for a family name.
///
/// Scope: on Linux fontconfig matches the family to the closest installed face (its own substitutes
/// included, such as Liberation Sans for Arial); on Windows, which has neither fontconfig nor Helvetica,
/// the family's TrueType file in the Windows fonts folder is taken when there is one (Helvetica asks for
/// Arial, its metric twin there), else Arial. In the browser there are none to find. Regular faces only: no
/// styles, weights or per-glyph fallback.
class SystemFonts {
public:
    /// The font file for `family`, or an empty string (with the reason in `*why`) when there is none.
    static std::string find(const std::string& family, std::string* why);
};

}  // namespace cocos2d
