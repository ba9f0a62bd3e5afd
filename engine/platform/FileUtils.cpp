#include "engine/platform/FileUtils.h"

#include <SDL.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace cocos2d {

namespace {
std::string withSlash(std::string path) {
    if (!path.empty() && path.back() != '/') path.push_back('/');
    return path;
}

bool isRegularFile(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}
}  // namespace

FileUtils* FileUtils::getInstance() {
    static FileUtils* instance = new FileUtils();
    return instance;
}

// First the copy the build puts next to the executable, then the source tree's folder.
FileUtils::FileUtils() {
    if (char* base = SDL_GetBasePath()) {
        _searchPaths.push_back(withSlash(base) + "Resources/");
        SDL_free(base);
    }
    _searchPaths.push_back(withSlash(GLIMMERHULL_SOURCE_RESOURCES));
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
    if (filename.front() == '/') return isRegularFile(filename) ? filename : std::string();
    for (const std::string& folder : _searchPaths) {
        const std::string candidate = folder + filename;
        if (isRegularFile(candidate)) return candidate;
    }
    return std::string();
}

bool FileUtils::isFileExist(const std::string& filename) const {
    return !fullPathForFilename(filename).empty();
}

bool FileUtils::getContents(const std::string& filename, std::vector<unsigned char>* out) const {
    if (!out) return false;
    out->clear();
    const std::string path = fullPathForFilename(filename);
    if (path.empty()) return false;
    std::ifstream in(path, std::ios::binary);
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

}  // namespace cocos2d
