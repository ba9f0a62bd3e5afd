/*
 * Gives `Rect::ZERO` its single definition, with origin and size zero.
 */
#include "engine/base/Rect.h"

namespace cocos2d {

const Rect Rect::ZERO(0.0f, 0.0f, 0.0f, 0.0f);

}  // namespace cocos2d
