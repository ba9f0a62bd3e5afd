#pragma once

// Pieces the renderer tests draw with: one-pixel textures of a colour and square quads.

#include "engine/base/Color.h"
#include "engine/base/VertexTypes.h"
#include "engine/platform/GL.h"
#include "engine/renderer/GLStateCache.h"

namespace rendertest {

/// A 1 x 1 texture of `colour`, sampled without filtering. Bound behind the state cache's back, so the
/// cache is told to forget what it believes is bound.
inline GLuint solidTexture(cocos2d::Color4B colour) {
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    const unsigned char px[4] = {colour.r, colour.g, colour.b, colour.a};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
    cocos2d::GL::invalidateStateCache();
    return id;
}

/// A quad of `size` points with its lower-left corner at the origin, every corner in `colour`.
inline cocos2d::V3F_C4B_T2F_Quad squareQuad(float size, cocos2d::Color4B colour) {
    auto corner = [&](float x, float y, float u, float v) {
        cocos2d::V3F_C4B_T2F c;
        c.vertices = {x, y, 0.0f};
        c.colors = colour;
        c.texCoords = {u, v};
        return c;
    };
    cocos2d::V3F_C4B_T2F_Quad q;
    q.tl = corner(0, size, 0, 0);
    q.bl = corner(0, 0, 0, 1);
    q.tr = corner(size, size, 1, 0);
    q.br = corner(size, 0, 1, 1);
    return q;
}

}  // namespace rendertest
