#pragma once
// Texture atlases written by a test: frames painted pixel by pixel, trimmed and turned as texture packers
// do, packed side by side into one PNG, with the property list in any of the formats 0 to 3.

#include <string>
#include <vector>

#include "tests/support/ResourceFolder.h"

namespace testsupport {

/// One frame: an original image of `width` x `height` pixels painted by `paint`, of which the border
/// `trim` (left, top, right, bottom pixels) is cut away; the rest is stored turned a quarter clockwise
/// when `rotated`.
struct AtlasFrameLayout {
    std::string name;
    int width = 0;
    int height = 0;
    Painter paint;
    bool rotated = false;
    int trim[4] = {0, 0, 0, 0};
    std::vector<std::string> aliases;
};

/// Writes the image `image` and the atlas `plist` (naming the image by its name relative to the
/// atlas's folder) into `folder`; false when a file cannot be written or the format cannot hold a frame
/// (rotation needs format 2 or 3, aliases format 3).
bool writeAtlas(const ResourceFolder& folder, const std::string& plist, const std::string& image, int format,
                const std::vector<AtlasFrameLayout>& frames);

}  // namespace testsupport
