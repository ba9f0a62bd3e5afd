// Feeds arbitrary bytes to the texture atlas reader: the property-list parse and its reading into frames,
// then checks what was read against the reader's promises, and the bounds check against the image the
// file declares. The reader never touches the disk; the image name is only checked for containment.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/textures/TextureAtlasReader.h"

namespace {

using namespace cocos2d;

constexpr const char* kFile = "atlases/fuzz/fuzz.plist";

void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "atlas_fuzzer: %s\n", what);
        std::abort();
    }
}

bool sane(float side) {
    return side > 0.0f && side <= TextureAtlasReader::kMaxSide;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    AtlasData atlas;
    std::string error;
    if (!TextureAtlasReader::parse(reinterpret_cast<const char*>(data), size, kFile, &atlas, &error)) {
        check(!error.empty(), "a refused atlas has no reason");
        check(atlas.frames.empty(), "a refused atlas gave frames");
        return 0;
    }
    const std::string& image = atlas.imagePath;
    check(!image.empty() && image.front() != '/' && image.compare(0, 3, "../") != 0,
          "the image left the resource folder");
    check(atlas.format >= 0 && atlas.format <= 3, "an unknown format was accepted");
    check(atlas.frames.size() <= TextureAtlasReader::kMaxFrames, "too many frames");
    for (const AtlasFrameData& frame : atlas.frames) {
        check(!frame.name.empty(), "a frame without a name");
        check(sane(frame.rect.size.width) && sane(frame.rect.size.height), "a frame size out of bounds");
        check(sane(frame.originalSize.width) && sane(frame.originalSize.height),
              "an original size out of bounds");
        check(frame.rect.origin.x >= 0.0f && frame.rect.origin.y >= 0.0f, "a frame starts before its image");
        check(std::isfinite(frame.offset.x) && std::isfinite(frame.offset.y), "an offset that is no number");
    }
    // Against the declared size (or a small image): a frame that passes lies inside.
    const Size against = atlas.declaredSize.width > 0 ? atlas.declaredSize : Size(64, 64);
    if (TextureAtlasReader::checkAgainstImage(atlas, against, &error)) {
        for (const AtlasFrameData& frame : atlas.frames) {
            const float across = frame.rotated ? frame.rect.size.height : frame.rect.size.width;
            const float down = frame.rotated ? frame.rect.size.width : frame.rect.size.height;
            check(
                frame.rect.origin.x + across <= against.width && frame.rect.origin.y + down <= against.height,
                "a frame outside its image passed the check");
        }
    } else {
        check(!error.empty(), "a frame outside its image has no reason");
    }
    return 0;
}
