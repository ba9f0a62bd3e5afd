/*
 * Puts a temporary folder at the front of the engine's search paths while the object lives, and
 * writes test files into it. Both writers go through prepare(), which makes the parent folders
 * first.
 */
#include "tests/support/ResourceFolder.h"

#include <SDL.h>
#include <SDL_image.h>

#include <filesystem>
#include <fstream>

#include "engine/platform/FileUtils.h"
#include "tests/support/TempFolder.h"

namespace testsupport {

Painter solid(cocos2d::Color4B colour) {
    return [colour](int, int) { return colour; };
}

ResourceFolder::ResourceFolder(const char* tag) {
    _path = makeTempFolder(tag);
    auto* files = cocos2d::FileUtils::getInstance();
    // Saved before the new folder is added, so the destructor can put back the list as it was.
    // That also undoes path changes made by the test in the meantime.
    _savedSearchPaths = files->getSearchPaths();
    if (!_path.empty()) files->addSearchPath(_path, true);
}

ResourceFolder::~ResourceFolder() {
    cocos2d::FileUtils::getInstance()->setSearchPaths(_savedSearchPaths);
    // With an error code, remove_all reports failure without throwing out of the destructor.
    std::error_code ec;
    if (!_path.empty()) std::filesystem::remove_all(_path, ec);
}

namespace {

/// The full path of `name` in `folder`, with its folders made.
std::filesystem::path prepare(const std::string& folder, const std::string& name) {
    const std::filesystem::path full = std::filesystem::path(folder) / name;
    // The error is dropped here because a missing folder shows up when the file itself cannot be
    // written.
    std::error_code ec;
    std::filesystem::create_directories(full.parent_path(), ec);
    return full;
}

}  // namespace

bool ResourceFolder::writeBytes(const std::string& name, const std::string& bytes) const {
    std::ofstream out(prepare(_path, name), std::ios::binary);
    out << bytes;
    return static_cast<bool>(out);
}

bool ResourceFolder::writePng(const std::string& name, int width, int height, const Painter& paint) const {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    if (!surface) return false;
    for (int y = 0; y < height; ++y) {
        // Rows are found by pitch, which may be larger than width * 4.
        auto* row = static_cast<Uint8*>(surface->pixels) + static_cast<size_t>(y) * surface->pitch;
        for (int x = 0; x < width; ++x) {
            const cocos2d::Color4B c = paint(x, y);
            // RGBA32 means the bytes lie in the order R, G, B, A in memory on any byte order.
            row[x * 4 + 0] = c.r;
            row[x * 4 + 1] = c.g;
            row[x * 4 + 2] = c.b;
            row[x * 4 + 3] = c.a;
        }
    }
    const bool ok = IMG_SavePNG(surface, prepare(_path, name).u8string().c_str()) == 0;
    SDL_FreeSurface(surface);
    return ok;
}

}  // namespace testsupport
