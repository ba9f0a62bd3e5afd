#pragma once

#include "engine/base/Rect.h"
#include "engine/base/Ref.h"
#include "engine/base/Size.h"
#include "engine/base/Vec2.h"

namespace cocos2d {

class Texture2D;

/// A rectangle of a texture that a sprite shows as one image: a frame of a texture atlas.
///
/// Scope: the rectangle (points from the texture image's top-left corner, the frame's own unturned size),
/// whether it is stored turned a quarter clockwise, and the trimming that packers apply: the frame's
/// original size and the offset of the trimmed rectangle's centre from the original's centre (points,
/// y up). A sprite of a frame is as large as the original image and draws the trimmed pixels where they
/// were. Not covered: polygon meshes, frames that change their texture.
class SpriteFrame : public Ref {
public:
    /// A frame of `texture` (retained); `originalSize` zero means the rectangle's size.
    static SpriteFrame* create(Texture2D* texture, const Rect& rect, bool rotated = false,
                               const Vec2& offset = Vec2::ZERO, const Size& originalSize = Size::ZERO);

    Texture2D* getTexture() const { return _texture; }
    const Rect& getRect() const { return _rect; }
    bool isRotated() const { return _rotated; }
    const Vec2& getOffset() const { return _offset; }
    const Size& getOriginalSize() const { return _originalSize; }

    ~SpriteFrame() override;

private:
    SpriteFrame() = default;

    Texture2D* _texture = nullptr;  ///< retained
    Rect _rect;
    bool _rotated = false;
    Vec2 _offset;
    Size _originalSize;
};

}  // namespace cocos2d
