/*
 * Builds autoreleased frames that hold a reference to their texture from creation until
 * destruction.
 */
#include "engine/textures/SpriteFrame.h"

#include "engine/textures/Texture2D.h"

namespace cocos2d {

SpriteFrame* SpriteFrame::create(Texture2D* texture, const Rect& rect, bool rotated, const Vec2& offset,
                                 const Size& originalSize) {
    if (!texture) return nullptr;
    auto* frame = new SpriteFrame();
    texture->retain();
    frame->_texture = texture;
    frame->_rect = rect;
    frame->_rotated = rotated;
    frame->_offset = offset;
    // Both sides must be positive for the original size to count: 64 x 0 falls back to the
    // rectangle's size.
    frame->_originalSize = originalSize.width > 0 && originalSize.height > 0 ? originalSize : rect.size;
    frame->autorelease();
    return frame;
}

SpriteFrame::~SpriteFrame() {
    if (_texture) _texture->release();
}

}  // namespace cocos2d
