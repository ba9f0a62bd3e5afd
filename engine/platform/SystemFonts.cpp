/*
 * Turns a font family name into the path of a font file, with one version of the same function per
 * platform: Windows looks for a file named after the family in its fonts folder, the browser build
 * always fails, and other systems ask fontconfig. Failure returns an empty string and, when why is
 * not null, puts the reason there; success leaves why untouched.
 */
#include "engine/platform/SystemFonts.h"

#ifdef _WIN32
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>
#elif !defined(__EMSCRIPTEN__)
#include <fontconfig/fontconfig.h>
#endif

namespace cocos2d {

#ifdef _WIN32

namespace {

/// The Windows fonts folder in UTF-8 with a trailing slash; empty when the system does not say.
std::string fontsFolder() {
    wchar_t wide[MAX_PATH];
    const UINT length = GetWindowsDirectoryW(wide, MAX_PATH);
    // A result of MAX_PATH or more is the size the buffer would need, not the length of a path
    // written to it.
    if (length == 0 || length >= MAX_PATH) return std::string();
    std::filesystem::path folder(std::wstring(wide, length));
    return (folder / "Fonts").generic_u8string() + "/";
}

bool isFile(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(std::filesystem::u8path(path), ec);
}

}  // namespace

std::string SystemFonts::find(const std::string& family, std::string* why) {
    const std::string folder = fontsFolder();
    if (folder.empty()) {
        if (why) *why = "Windows does not name its fonts folder";
        return std::string();
    }
    std::string name = family;
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // With the lower-casing above, "Comic Sans MS" is looked up as comicsansms.ttf; if that is not
    // a file, the loop below tries arial.ttf.
    name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
    if (name == "helvetica") name = "arial";
    for (const std::string& file : {folder + name + ".ttf", folder + "arial.ttf"})
        if (isFile(file)) return file;
    if (why) *why = "neither this family nor Arial is in " + folder;
    return std::string();
}

#elif defined(__EMSCRIPTEN__)

std::string SystemFonts::find(const std::string&, std::string* why) {
    if (why) *why = "a page can read no font of the system, only the game's own in Resources/fonts";
    return std::string();
}

#else

std::string SystemFonts::find(const std::string& family, std::string* why) {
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
    // Both substitutions must come before FcFontMatch: they apply the configured aliases and fill
    // in properties the pattern leaves unset.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);

    std::string file;
    FcChar8* path = nullptr;
    if (match && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path)
        file = reinterpret_cast<const char*>(path);
    // path points into match, so the pattern is destroyed only after file has copied the text.
    if (match) FcPatternDestroy(match);
    if (file.empty() && why) *why = "fontconfig finds no installed font for this family";
    return file;
}

#endif

}  // namespace cocos2d
