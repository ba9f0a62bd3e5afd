/*
 * Defines the shared constant vectors: the zero point and two anchors.
 */
#include "engine/base/Vec2.h"

namespace cocos2d {

const Vec2 Vec2::ZERO(0.0f, 0.0f);
const Vec2 Vec2::ANCHOR_MIDDLE(0.5f, 0.5f);
const Vec2 Vec2::ANCHOR_BOTTOM_LEFT(0.0f, 0.0f);

}  // namespace cocos2d
