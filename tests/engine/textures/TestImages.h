#pragma once

// Images written by the texture tests themselves: a temporary folder put first among the resource
// folders for the life of the object, and PNG files painted pixel by pixel into it.

#include <functional>
#include <string>
#include <vector>

#include "engine/base/Color.h"

namespace texturetest {

/// Colour of the pixel (x, y) of an image being written; (0, 0) is the top-left pixel.
using Painter = std::function<cocos2d::Color4B(int x, int y)>;

class ImageFolder {
public:
    ImageFolder();
    ~ImageFolder();
    ImageFolder(const ImageFolder&) = delete;
    ImageFolder& operator=(const ImageFolder&) = delete;

    /// Writes `name` (a PNG of `width` x `height` pixels, straight alpha) into the folder; false when
    /// SDL_image cannot write it.
    bool writePng(const std::string& name, int width, int height, const Painter& paint) const;
    /// Writes `bytes` verbatim as the file `name`.
    bool writeBytes(const std::string& name, const std::string& bytes) const;
    const std::string& path() const { return _path; }

private:
    std::string _path;
    std::vector<std::string> _savedSearchPaths;
};

/// One colour everywhere.
Painter solid(cocos2d::Color4B colour);

}  // namespace texturetest
