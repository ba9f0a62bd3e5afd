#pragma once

namespace cocos2d {

/// A width and height, in points unless the caller says otherwise.
struct Size {
    float width = 0.0f;
    float height = 0.0f;

    constexpr Size() = default;
    constexpr Size(float w, float h) : width(w), height(h) {}

    bool equals(const Size& o) const { return width == o.width && height == o.height; }
    bool operator==(const Size& o) const { return equals(o); }
    bool operator!=(const Size& o) const { return !equals(o); }

    static const Size ZERO;
};

}  // namespace cocos2d
