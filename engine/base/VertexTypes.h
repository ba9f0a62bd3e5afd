#pragma once

#include "engine/base/Color.h"

namespace cocos2d {

/// A texture coordinate.
struct Tex2F {
    float u = 0.0f, v = 0.0f;
};

/// A 3-D position.
struct Vec3F {
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

/// One textured, coloured vertex as the sprite program reads it.
struct V3F_C4B_T2F {
    Vec3F vertices;
    Color4B colors;
    Tex2F texCoords;
};

/// The four corners of a sprite quad.
struct V3F_C4B_T2F_Quad {
    V3F_C4B_T2F tl;  ///< top left
    V3F_C4B_T2F bl;  ///< bottom left
    V3F_C4B_T2F tr;  ///< top right
    V3F_C4B_T2F br;  ///< bottom right
};

}  // namespace cocos2d
