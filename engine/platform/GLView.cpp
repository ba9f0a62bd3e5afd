#include "engine/platform/GLView.h"

#include <algorithm>
#include <cmath>

namespace cocos2d {

namespace {
float fitScale(const Size& design, const Size& target) {
    if (design.width <= 0.0f || design.height <= 0.0f) return 1.0f;
    return std::min(target.width / design.width, target.height / design.height);
}
}  // namespace

// The view is scaled by the same factor in x and y until it touches two opposite edges of the window;
// the rest of the window is a black border, split evenly on both sides.
Vec2 GLView::windowToPoints(float windowX, float windowY, const Size& windowSize) const {
    const float scale = fitScale(_designSize, windowSize);
    if (scale <= 0.0f) return Vec2::ZERO;
    const float offsetX = (windowSize.width - _designSize.width * scale) * 0.5f;
    const float offsetY = (windowSize.height - _designSize.height * scale) * 0.5f;
    const float x = (windowX - offsetX) / scale;
    const float yDown = (windowY - offsetY) / scale;
    return Vec2(x, _designSize.height - yDown);
}

Rect GLView::viewportFor(const Size& drawable) const {
    float scale = fitScale(_designSize, drawable);
    if (_maxViewport.width > 0.0f && _maxViewport.height > 0.0f)
        scale = std::min(scale, fitScale(_designSize, _maxViewport));
    const float w = std::round(_designSize.width * scale);
    const float h = std::round(_designSize.height * scale);
    const float x = std::floor((drawable.width - w) * 0.5f);
    const float y = std::floor((drawable.height - h) * 0.5f);
    return Rect(x, y, w, h);
}

}  // namespace cocos2d
