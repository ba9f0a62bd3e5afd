/*
 * Builds the sprite for a bone image from a whole texture or an atlas frame, and places it by an
 * affine transform. setPlacement stores the transform and marks the cached matrix stale;
 * getNodeToParentTransform rebuilds it when next asked.
 */
#include "engine/armature/BoneDisplay.h"

#include "engine/textures/Texture2D.h"

namespace cocos2d {

BoneDisplay* BoneDisplay::create(Texture2D* texture, const Vec2& anchor) {
    if (!texture) return nullptr;
    auto* display = new BoneDisplay();
    const Size& size = texture->getContentSize();
    if (!display->initWithTexture(texture, Rect(0, 0, size.width, size.height), false)) {
        // Not autoreleased yet, so a failed init has to delete the object here.
        delete display;
        return nullptr;
    }
    display->setAnchorPoint(anchor);
    display->autorelease();
    return display;
}

BoneDisplay* BoneDisplay::create(SpriteFrame* frame, const Vec2& anchor) {
    if (!frame) return nullptr;
    auto* display = new BoneDisplay();
    if (!display->initWithSpriteFrame(frame)) {
        delete display;
        return nullptr;
    }
    display->setAnchorPoint(anchor);
    display->autorelease();
    return display;
}

void BoneDisplay::setPlacement(const Affine2D& placement) {
    _placement = placement;
    _transformDirty = true;
}

// The anchor point (in points of the image) lands on the placement's origin.
const Mat4& BoneDisplay::getNodeToParentTransform() const {
    if (!_transformDirty) return _transform;
    const float ax = _anchorPoint.x * _contentSize.width;
    const float ay = _anchorPoint.y * _contentSize.height;
    // The shift applies before the placement, so skew and scale act about the pivot: a 100 x 50
    // image with anchor (0.5, 0.5) moves by (-50, -25) first.
    _transform = (_placement * Affine2D::translation(-ax, -ay)).toMat4();
    _transformDirty = false;
    return _transform;
}

}  // namespace cocos2d
