#include "engine/labels/FontResolver.h"

#include <fontconfig/fontconfig.h>

#include "engine/platform/FileUtils.h"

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
        file = matchFamily(fontName, why);
        if (file.empty()) return file;
    }
    _files[fontName] = file;
    return file;
}

std::string FontResolver::matchFamily(const std::string& family, std::string* why) const {
    if (!FcInit()) {
        if (why) *why = "fontconfig cannot start";
        return std::string();
    }
    FcPattern* pattern = FcPatternCreate();
    if (!pattern) {
        if (why) *why = "out of memory";
        return std::string();
    }
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);

    std::string file;
    FcChar8* path = nullptr;
    if (match && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path)
        file = reinterpret_cast<const char*>(path);
    if (match) FcPatternDestroy(match);
    if (file.empty() && why) *why = "fontconfig finds no installed font for this family";
    return file;
}

}  // namespace cocos2d
