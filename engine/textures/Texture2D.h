#pragma once

#include <string>

#include "engine/base/Rect.h"
#include "engine/base/Ref.h"
#include "engine/base/Size.h"
#include "engine/platform/GL.h"

namespace cocos2d {

class TexturePage;

/// An image ready to draw: a rectangle of a GL texture.
///
/// Scope: small images loaded through the TextureCache share texture pages, so that sprites of
/// different images can be drawn in one draw call; a Texture2D then names its page's GL texture and its
/// own rectangle in it. Large images, and textures made from pixels (label text), have a texture of their
/// own. Content size is in points: one point is one pixel at zoom 1. Pixels are kept with premultiplied
/// alpha. Not covered: mipmaps, compressed formats, render targets.
class Texture2D : public Ref {
public:
    /// A texture of its own from 8-bit RGBA pixels (straight alpha, first row at the top); null without a
    /// current GL context.
    static Texture2D* createWithRGBA(const void* pixels, int width, int height);

    /// Replaces the pixels of a texture made by createWithRGBA (the size may change); does nothing to
    /// images packed into a shared page.
    void updateWithRGBA(const void* pixels, int width, int height);

    /// The GL texture object to bind (the page's, for packed images).
    GLuint getName() const;
    /// The image's size in points.
    const Size& getContentSize() const { return _contentSize; }
    int getPixelsWide() const { return _pixelsWide; }
    int getPixelsHigh() const { return _pixelsHigh; }
    /// Texture coordinates of the image's corners in its GL texture: u from left to right, v from
    /// the image's top row (v0) to its bottom row (v1).
    float getU0() const { return _u0; }
    float getV0() const { return _v0; }
    float getU1() const { return _u1; }
    float getV1() const { return _v1; }
    /// The size in pixels of the GL texture this image sits in.
    int getPageWide() const;
    int getPageHigh() const;
    bool hasPremultipliedAlpha() const { return true; }
    /// The resource path the image was loaded from; empty for textures made from pixels.
    const std::string& getPath() const { return _path; }

    ~Texture2D() override;

private:
    friend class TextureCache;
    Texture2D() = default;

    TexturePage* _page = nullptr;  ///< retained; shared by every image packed into it
    Size _contentSize;
    int _pixelsWide = 0;
    int _pixelsHigh = 0;
    float _u0 = 0.0f, _v0 = 0.0f, _u1 = 1.0f, _v1 = 1.0f;
    std::string _path;
};

}  // namespace cocos2d
