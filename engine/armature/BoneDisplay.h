#pragma once

#include "engine/armature/BoneTransform.h"
#include "engine/scene/Sprite.h"

namespace cocos2d {

class SpriteFrame;
class Texture2D;

/// The sprite that shows one display image of a bone, a child of its Armature.
///
/// Scope: a Sprite whose placement in the armature is a full affine transform (bones may skew), set by
/// the armature each time it poses its bones; the image's pivot sits on the transform's origin. It is
/// drawn like any sprite, so displays batch with other sprites of the same texture page. Position,
/// rotation and scale set on it directly have no effect.
class BoneDisplay : public Sprite {
public:
    /// A display of `texture` whose pivot is `anchor` (units of the image size, from the lower left).
    static BoneDisplay* create(Texture2D* texture, const Vec2& anchor);
    /// A display of the atlas frame `frame`; the pivot is in units of the frame's original size.
    static BoneDisplay* create(SpriteFrame* frame, const Vec2& anchor);

    /// Where the display sits: from the image pivot's space to the armature's, in points.
    void setPlacement(const Affine2D& placement);
    const Affine2D& getPlacement() const { return _placement; }

    const Mat4& getNodeToParentTransform() const override;

protected:
    BoneDisplay() = default;
    ~BoneDisplay() override = default;

private:
    Affine2D _placement;
};

}  // namespace cocos2d
