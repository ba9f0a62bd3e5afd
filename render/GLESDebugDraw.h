#pragma once

#include <box2d/box2d.h>

#include "engine/platform/GL.h"

namespace cocos2d {
class GLProgram;
}

/// Draws the physics world with OpenGL: fixtures as outlined, translucently filled polygons and circles,
/// joints as segments, at 24 points per metre.
///
/// It draws in whatever coordinate space is current (the game layer loads its own model-view matrix
/// first) and changes neither the matrices, nor the blend state, nor the enabled vertex arrays: vertices
/// go to attribute 0 as client-side arrays of two floats. Lines are drawn at alpha 1, fills at half the
/// colour and alpha 0.5; the alpha of Box2D's colours is ignored. Every operation adds its draw calls and
/// vertices to the renderer's frame statistics.
class GLESDebugDraw : public b2Draw {
public:
    GLESDebugDraw();

    void DrawPolygon(const b2Vec2* vertices, int32 vertexCount, const b2Color& color) override;
    void DrawSolidPolygon(const b2Vec2* vertices, int32 vertexCount, const b2Color& color) override;
    void DrawCircle(const b2Vec2& center, float radius, const b2Color& color) override;
    void DrawSolidCircle(const b2Vec2& center, float radius, const b2Vec2& axis,
                         const b2Color& color) override;
    void DrawSegment(const b2Vec2& p1, const b2Vec2& p2, const b2Color& color) override;
    void DrawTransform(const b2Transform& xf) override;
    /// A point of `size` pixels in the colour at alpha 1.
    void DrawPoint(const b2Vec2& p, float size, const b2Color& color) override;

    /// Points per metre; always 24.
    float pointsPerMetre;
    /// The engine's "ShaderPosition_uColor" program; owned by the program cache.
    cocos2d::GLProgram* colorProgram;
    /// Location of "u_color" in that program.
    GLint colorUniform;

private:
    /// use, built-in matrices and the colour, before each primitive.
    void prepare(float r, float g, float b, float a);
    static void addStats(int drawCalls, int vertices);
};
