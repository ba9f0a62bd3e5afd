#include "engine/labels/FontResolver.h"

#include "engine/platform/FileUtils.h"
#include "engine/platform/SystemFonts.h"

namespace cocos2d {

namespace {

bool endsWith(const std::string& s, const char* suffix) {
    const std::string tail(suffix);
    if (s.size() < tail.size()) return false;
    for (size_t i = 0; i < tail.size(); ++i) {
        char c = s[s.size() - tail.size() + i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != tail[i]) return false;
    }
    return true;
}

bool isFontFileName(const std::string& name) {
    return endsWith(name, ".ttf") || endsWith(name, ".otf") || endsWith(name, ".ttc");
}

/// The families the game ships a face for, so that text is drawn the same on every system: Liberation
/// Sans has Helvetica's metrics and may be bundled anywhere (SIL Open Font Licence). `installedFamily` is
/// the same face installed on the system, asked for when the resources' file is missing (a Debian
/// install links Debian's own file, which a moved install no longer reaches).
struct BundledFamily {
    const char* family;
    const char* file;
    const char* installedFamily;
};
constexpr BundledFamily kBundled[] = {
    {"Helvetica", "fonts/LiberationSans-Regular.ttf", "Liberation Sans"},
};

}  // namespace

FontResolver* FontResolver::getInstance() {
    static FontResolver instance;
    return &instance;
}

std::string FontResolver::resolve(const std::string& fontName, std::string* why) {
    auto known = _files.find(fontName);
    if (known != _files.end()) return known->second;

    std::string file;
    if (fontName.empty()) {
        if (why) *why = "no font name given";
        return file;
    }
    if (isFontFileName(fontName)) {
        file = FileUtils::getInstance()->fullPathForFilename(fontName);
        if (file.empty()) {
            if (why) *why = "no such font file in the resource folders";
            return file;
        }
    } else {
        for (const BundledFamily& bundled : kBundled) {
            if (fontName != bundled.family) continue;
            file = FileUtils::getInstance()->fullPathForFilename(bundled.file);
            if (file.empty()) file = SystemFonts::find(bundled.installedFamily, nullptr);
        }
        if (file.empty()) file = SystemFonts::find(fontName, why);
        if (file.empty()) return file;
    }
    _files[fontName] = file;
    return file;
}

}  // namespace cocos2d
