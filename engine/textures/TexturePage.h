#pragma once

#include <cstdint>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/platform/GL.h"

namespace cocos2d {

/// One GL texture that holds one or more images.
///
/// Scope: a shared page is a fixed-size rectangle into which small images are packed side by side
/// (skyline packing), each with a one-pixel extrusion of its own edge pixels and a one-pixel gap
/// around it, so that linear filtering at an image's border never reaches a neighbour. An exclusive
/// page holds exactly one image filling the whole texture (large images, label text) and may be
/// refilled at another size. Pixels arrive as 8-bit RGBA with premultiplied alpha, first row at the
/// top; row 0 of an image is stored at its smallest v. Not covered: freeing space, mipmaps.
///
/// The GL texture is deleted with the page, but only when the GL context it was made in is still
/// current: a page that outlives its context (an object kept past the Director) just forgets it.
class TexturePage : public Ref {
public:
    /// Edge pixels copied outward around a packed image.
    static constexpr int kExtrude = 1;
    /// Transparent pixels left between the extruded borders of two packed images.
    static constexpr int kGap = 1;

    /// An empty, transparent shared page of `width` x `height` pixels; null (and silent) without a
    /// current GL context.
    static TexturePage* createShared(int width, int height);
    /// A page of its own holding `pixels` (premultiplied RGBA, `width` x `height`); null without a GL
    /// context.
    static TexturePage* createExclusive(const uint8_t* pixels, int width, int height);

    /// Copies `pixels` (premultiplied RGBA, `width` x `height`, tightly packed) into free space of a
    /// shared page; false when it does not fit. On success (x, y) is the image's top-left pixel.
    bool pack(const uint8_t* pixels, int width, int height, int* x, int* y);
    /// Replaces the whole content of an exclusive page, at any size.
    void replace(const uint8_t* pixels, int width, int height);

    GLuint getName() const { return _name; }
    int getWidth() const { return _width; }
    int getHeight() const { return _height; }
    bool isShared() const { return _shared; }

    ~TexturePage() override;

private:
    TexturePage() = default;
    bool makeTexture();
    /// Lowest top edge at which a slot `w` pixels wide fits when its left edge is at skyline node `i`;
    /// -1 when it runs past the right edge.
    int fitAt(size_t i, int w) const;
    void addSkyline(size_t i, int x, int y, int w, int h);

    /// A horizontal segment of the skyline: the pixels from `x` to `x + width` are used down to `y`.
    struct Segment {
        int x, y, width;
    };

    GLuint _name = 0;
    void* _context = nullptr;  ///< the SDL GL context the texture belongs to
    int _width = 0;
    int _height = 0;
    bool _shared = false;
    std::vector<Segment> _skyline;  ///< left to right, covering the page's width
};

}  // namespace cocos2d
