#include "engine/platform/FileUtils.h"

#include <SDL.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

// The folder of the program's own .js file when node runs it (its files are the machine's own), else
// the root of the page's file system, where the page's preloaded files lie.
// clang-format off
EM_JS(char*, gh_program_folder, (), {
    var folder = (typeof ENVIRONMENT_IS_NODE !== 'undefined' && ENVIRONMENT_IS_NODE) ? __dirname + '/' : '/';
    var size = lengthBytesUTF8(folder) + 1;
    var text = _malloc(size);
    stringToUTF8(folder, text, size);
    return text;
});
// clang-format on
#endif

namespace cocos2d {

namespace {
std::string withSlash(std::string path) {
    if (!path.empty() && path.back() != '/') path.push_back('/');
    return path;
}

/// The components of a relative path split at '/', "." and empty ones dropped, ".." taking one off;
/// false when a ".." finds nothing left to take off.
bool appendComponents(const std::string& path, std::vector<std::string>* components) {
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        const std::string part = path.substr(start, end - start);
        if (part == "..") {
            if (components->empty()) return false;
            components->pop_back();
        } else if (!part.empty() && part != ".") {
            components->push_back(part);
        }
        start = end + 1;
    }
    return true;
}

std::string folderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

/// Paths are UTF-8 everywhere in the game; on Windows the narrow file calls would read them in the
/// ANSI code page instead, so every file call goes through a path made from UTF-8.
std::filesystem::path fromUtf8(const std::string& path) {
    return std::filesystem::u8path(path);
}

bool isRegularFile(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(fromUtf8(path), ec);
}
}  // namespace

FileUtils* FileUtils::getInstance() {
    static FileUtils* instance = new FileUtils();
    return instance;
}

// First the copy the build puts next to the executable, then the folder an install keeps beside its
// bin folder (found from the executable, so a moved install still works), then in a developer's build the
// source tree's folder.
FileUtils::FileUtils() {
#ifdef __EMSCRIPTEN__
    char* base = gh_program_folder();
#else
    char* base = SDL_GetBasePath();
#endif
    if (base) {
        std::string folder = base;
        SDL_free(base);
#ifdef _WIN32
        for (char& c : folder)
            if (c == '\\') c = '/';
#endif
        folder = withSlash(folder);
        _searchPaths.push_back(folder + "Resources/");
        const std::filesystem::path installed = fromUtf8(folder + GLIMMERHULL_INSTALLED_RESOURCES);
        _searchPaths.push_back(withSlash(installed.lexically_normal().generic_u8string()));
    }
#ifdef GLIMMERHULL_SOURCE_RESOURCES
    _searchPaths.push_back(withSlash(GLIMMERHULL_SOURCE_RESOURCES));
#endif
}

bool FileUtils::isAbsolutePath(const std::string& path) {
    if (path.empty()) return false;
    if (path.front() == '/' || path.front() == '\\') return true;
#ifdef _WIN32
    const char drive = path[0];
    return path.size() >= 3 && path[1] == ':' && (path[2] == '/' || path[2] == '\\') &&
           ((drive >= 'A' && drive <= 'Z') || (drive >= 'a' && drive <= 'z'));
#else
    return false;
#endif
}

void FileUtils::setSearchPaths(const std::vector<std::string>& paths) {
    _searchPaths.clear();
    for (const std::string& path : paths)
        _searchPaths.push_back(withSlash(path));
}

void FileUtils::addSearchPath(const std::string& path, bool front) {
    const std::string folder = withSlash(path);
    if (front)
        _searchPaths.insert(_searchPaths.begin(), folder);
    else
        _searchPaths.push_back(folder);
}

std::string FileUtils::fullPathForFilename(const std::string& filename) const {
    if (filename.empty()) return std::string();
    if (isAbsolutePath(filename)) return isRegularFile(filename) ? filename : std::string();
    for (const std::string& folder : _searchPaths) {
        const std::string candidate = folder + filename;
        if (isRegularFile(candidate)) return candidate;
    }
    return std::string();
}

std::string FileUtils::resolveRelative(const std::string& baseFile, const std::string& name,
                                       std::string* error) const {
    auto fail = [error](const std::string& why) {
        if (error) *error = why;
        return std::string();
    };
    if (name.empty()) return fail("the file name is empty");
    if (name.find('\0') != std::string::npos) return fail("the file name holds a NUL byte");
    for (const char c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            return fail("the file name holds a control character");
    std::string relative = name;
    for (char& c : relative)
        if (c == '\\') c = '/';
    const bool driveLetter =
        relative.size() >= 2 && relative[1] == ':' &&
        ((relative[0] >= 'A' && relative[0] <= 'Z') || (relative[0] >= 'a' && relative[0] <= 'z'));
    if (relative.front() == '/' || driveLetter) return fail("absolute paths are not allowed");
    // A name ending in a slash, "." or ".." names a folder whatever comes before it.
    const std::string last = relative.substr(relative.find_last_of('/') + 1);
    if (last.empty() || last == "." || last == "..") return fail("the name is a folder, not a file");

    // Split the base file's folder into the resource folder (kept as it is) and the folders below it.
    const std::string baseFolder = folderOf(baseFile);
    std::string root;
    std::string below = baseFolder;
    if (isAbsolutePath(baseFolder)) {
        // The innermost search path holding the file; a file in none is confined to its own folder.
        root = baseFolder;
        below.clear();
        size_t longest = 0;
        for (const std::string& folder : _searchPaths) {
            if (folder.size() > longest && baseFolder.compare(0, folder.size(), folder) == 0) {
                longest = folder.size();
                root = folder;
                below = baseFolder.substr(folder.size());
            }
        }
    }
    std::vector<std::string> components;
    if (!appendComponents(below, &components))
        return fail("the naming file lies outside the resource folder");
    if (!appendComponents(relative, &components)) return fail("its \"..\" climbs out of the resource folder");
    std::string path = root;
    for (size_t i = 0; i < components.size(); ++i) {
        if (i > 0) path += '/';
        path += components[i];
    }
    return path;
}

std::string FileUtils::printable(const std::string& text) {
    std::string shown = text;
    for (char& c : shown)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    return shown;
}

bool FileUtils::isFileExist(const std::string& filename) const {
    return !fullPathForFilename(filename).empty();
}

bool FileUtils::getContents(const std::string& filename, std::vector<unsigned char>* out) const {
    if (!out) return false;
    out->clear();
    const std::string path = fullPathForFilename(filename);
    if (path.empty()) return false;
    std::ifstream in(fromUtf8(path), std::ios::binary);
    if (!in) return false;
    out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) {
        out->clear();
        return false;
    }
    return true;
}

std::string FileUtils::getStringFromFile(const std::string& filename) const {
    std::vector<unsigned char> bytes;
    if (!getContents(filename, &bytes)) return std::string();
    return std::string(bytes.begin(), bytes.end());
}

std::FILE* FileUtils::openFile(const std::string& path, const char* mode) {
#ifdef _WIN32
    const std::wstring wideMode(mode, mode + std::char_traits<char>::length(mode));
    return _wfopen(fromUtf8(path).c_str(), wideMode.c_str());
#else
    return std::fopen(path.c_str(), mode);
#endif
}

std::string FileUtils::portableFolder(const std::string& programFolder) {
    if (programFolder.empty()) return std::string();
    std::error_code ec;
    return std::filesystem::is_regular_file(fromUtf8(programFolder + "portable.txt"), ec) ? programFolder
                                                                                          : std::string();
}

std::string FileUtils::getWritablePath(const std::string& appName) {
#ifndef __EMSCRIPTEN__
    if (char* base = SDL_GetBasePath()) {
        const std::string portable = portableFolder(base);
        SDL_free(base);
        if (!portable.empty()) return portable;
    }
#endif
    // No organisation folder: the game's folder sits directly in the user's data folder.
    char* path = SDL_GetPrefPath("", appName.c_str());
    if (!path) {
        std::fprintf(stderr, "%s: the system gives no folder for the user's data: %s\n", appName.c_str(),
                     SDL_GetError());
        return std::string();
    }
    std::string result = path;
    SDL_free(path);
    return result;
}

}  // namespace cocos2d
