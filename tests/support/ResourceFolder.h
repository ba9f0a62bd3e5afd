#pragma once

// Resource files written by a test itself: a temporary folder put first among the resource folders for
// the life of the object, and the files (text, bytes, PNG images painted pixel by pixel) written into it.

#include <functional>
#include <string>
#include <vector>

#include "engine/base/Color.h"

namespace testsupport {

/// Colour of the pixel (x, y) of an image being written; (0, 0) is the top-left pixel.
using Painter = std::function<cocos2d::Color4B(int x, int y)>;

/// One colour everywhere.
Painter solid(cocos2d::Color4B colour);

class ResourceFolder {
public:
    /// A new empty temporary folder whose name starts with `tag`, searched before every other.
    explicit ResourceFolder(const char* tag = "gh-test");
    /// Restores the search paths and removes the folder with everything in it.
    ~ResourceFolder();
    ResourceFolder(const ResourceFolder&) = delete;
    ResourceFolder& operator=(const ResourceFolder&) = delete;

    /// Writes `bytes` verbatim as the file `name` (folders are made as needed); false on failure.
    bool writeBytes(const std::string& name, const std::string& bytes) const;
    bool writeText(const std::string& name, const std::string& text) const { return writeBytes(name, text); }
    /// Writes `name`, a PNG of `width` x `height` pixels in straight alpha; false when it cannot be written.
    bool writePng(const std::string& name, int width, int height, const Painter& paint) const;
    bool writeSolidPng(const std::string& name, int width, int height, cocos2d::Color4B colour) const {
        return writePng(name, width, height, solid(colour));
    }
    /// The folder; empty when it could not be made.
    const std::string& path() const { return _path; }

private:
    std::string _path;
    std::vector<std::string> _savedSearchPaths;
};

}  // namespace testsupport
