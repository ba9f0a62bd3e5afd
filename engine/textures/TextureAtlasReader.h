#pragma once

#include <string>
#include <vector>

#include "engine/base/Rect.h"
#include "engine/base/Size.h"
#include "engine/base/Vec2.h"

namespace cocos2d {

/// One frame of a texture atlas, as read.
struct AtlasFrameData {
    std::string name;
    /// The frame's pixels in the atlas image, in points from the image's top-left corner; the size is the
    /// frame's own (unturned) size, so a rotated frame covers height x width points of the image.
    Rect rect;
    /// Stored turned a quarter clockwise in the image.
    bool rotated = false;
    /// Centre of the trimmed rectangle minus the centre of the original image, in points, y up.
    Vec2 offset;
    /// The image's size before trimming, in points.
    Size originalSize;
    /// Other names the frame goes by.
    std::vector<std::string> aliases;
};

/// A texture atlas file: frames and the image that holds them.
struct AtlasData {
    /// Resource path of the atlas image (relative names resolved against the atlas file).
    std::string imagePath;
    /// The image size the file declares ("size" of the metadata), zero when absent.
    Size declaredSize;
    int format = 0;
    std::vector<AtlasFrameData> frames;
};

/// Reads texture atlas property lists, as texture packers write them for engines of this kind.
///
/// Scope: the "frames" dictionary in the layouts of formats 0 (x, y, width, height, offsetX, offsetY,
/// originalWidth, originalHeight), 1 and 2 (frame, offset, sourceSize; 2 adds rotated) and 3
/// (textureRect, textureRotated, spriteOffset, spriteSourceSize, aliases), and the "metadata"
/// dictionary (format, textureFileName or realTextureFileName, size). Without an image name the image is
/// the atlas file's own name with ".png". Polygon meshes of format 3 are not read.
///
/// A file that lies is refused with one line: a missing or malformed rectangle, a size that is not
/// positive or exceeds kMaxSide, a negative origin, a rotation flag that is no boolean, an unknown format,
/// more than kMaxFrames frames, or an image name that is absolute or climbs out of the resource folder.
/// Whether the frames fit their image is checked by checkAgainstImage once the image is known. Nothing
/// is read from disk while parsing.
class TextureAtlasReader {
public:
    static constexpr float kMaxSide = 8192.0f;
    static constexpr size_t kMaxFrames = 65536;

    /// Parses `text`, the contents of the atlas at resource path `file`. On failure returns false, with
    /// one line saying what is wrong in `error` (the caller adds the file name).
    static bool parse(const char* text, size_t size, const std::string& file, AtlasData* out,
                      std::string* error);

    /// False, with the first frame that reaches outside an image of `image` points in `error`.
    static bool checkAgainstImage(const AtlasData& atlas, const Size& image, std::string* error);
};

}  // namespace cocos2d
