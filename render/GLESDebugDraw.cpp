/*
 * Turns Box2D's debug shapes into immediate OpenGL draw calls. Each primitive scales its metre
 * coordinates to points in a temporary array, binds program and colour through prepare(), draws
 * with drawArrays() and reports the cost through addStats(). Solid shapes draw a fill, then an
 * outline from the same array, changing only the colour uniform in between. OpenGL reads the array
 * during the call, so it must live until the last draw that uses it.
 */
#include "render/GLESDebugDraw.h"

#include <cmath>
#include <memory>

#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/Renderer.h"
#include "engine/scene/Director.h"

using namespace cocos2d;

namespace {

// Tied to kCircleStep: 16 steps of 0.3926991 make one full turn, so the two change together.
constexpr int kCircleSegments = 16;
/// 2 pi / 16 as a single-precision constant: the angle between circle points.
constexpr float kCircleStep = 0.3926991f;
/// Length of the axes that DrawTransform draws, in metres.
constexpr float kAxisLength = 0.4f;

// Attribute 0 keeps this pointer after the call, which the solid shapes need for their outline.
// With a buffer bound to GL_ARRAY_BUFFER it would be taken as an offset.
void drawArrays(GLenum mode, const GLfloat* vertices, GLsizei count) {
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, 0, vertices);
    glDrawArrays(mode, 0, count);
}

}  // namespace

GLESDebugDraw::GLESDebugDraw()
    : pointsPerMetre(24.0f),
      colorProgram(GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_U_COLOR)),
      colorUniform(colorProgram ? glGetUniformLocation(colorProgram->getProgram(), "u_color") : -1) {}

void GLESDebugDraw::prepare(float r, float g, float b, float a) {
    // Has to come first: OpenGL writes uniforms to the program in use.
    colorProgram->use();
    colorProgram->setUniformsForBuiltins();
    colorProgram->setUniformLocationWith4f(colorUniform, r, g, b, a);
}

void GLESDebugDraw::addStats(int drawCalls, int vertices) {
    Renderer* renderer = Director::getInstance()->getRenderer();
    renderer->addDrawnBatches(drawCalls);
    renderer->addDrawnVertices(vertices);
}

void GLESDebugDraw::DrawPolygon(const b2Vec2* vertices, int32 vertexCount, const b2Color& color) {
    std::unique_ptr<GLfloat[]> points(new GLfloat[2 * vertexCount]);
    for (int32 i = 0; i < vertexCount; ++i) {
        // x goes to the even slot, y to the odd one: vertex 1 at (0.5, 2) metres puts 12 and 48 in
        // slots 2 and 3.
        points[2 * i] = vertices[i].x * pointsPerMetre;
        points[2 * i + 1] = vertices[i].y * pointsPerMetre;
    }
    prepare(color.r, color.g, color.b, 1.0f);
    drawArrays(GL_LINE_LOOP, points.get(), vertexCount);
    addStats(1, vertexCount);
}

void GLESDebugDraw::DrawSolidPolygon(const b2Vec2* vertices, int32 vertexCount, const b2Color& color) {
    std::unique_ptr<GLfloat[]> points(new GLfloat[2 * vertexCount]);
    for (int32 i = 0; i < vertexCount; ++i) {
        points[2 * i] = vertices[i].x * pointsPerMetre;
        points[2 * i + 1] = vertices[i].y * pointsPerMetre;
    }
    prepare(color.r * 0.5f, color.g * 0.5f, color.b * 0.5f, 0.5f);
    drawArrays(GL_TRIANGLE_FAN, points.get(), vertexCount);
    // The outline reuses the pointer the fill set.
    colorProgram->setUniformLocationWith4f(colorUniform, color.r, color.g, color.b, 1.0f);
    glDrawArrays(GL_LINE_LOOP, 0, vertexCount);
    // Fill and outline both count: a square adds 2 draw calls and 8 vertices.
    addStats(2, 2 * vertexCount);
}

namespace {

/// The 16 points of a circle, in points.
std::unique_ptr<GLfloat[]> circlePoints(const b2Vec2& center, float radius, float pointsPerMetre) {
    std::unique_ptr<GLfloat[]> points(new GLfloat[2 * kCircleSegments]);
    float angle = 0.0f;
    // The last point lies 15 steps round, about 5.89 radians. The first isn't repeated: a line
    // loop closes itself, and a fan from point 0 covers a convex outline.
    for (int i = 0; i < kCircleSegments; ++i) {
        const float c = static_cast<float>(std::cos(static_cast<double>(angle)));
        const float s = static_cast<float>(std::sin(static_cast<double>(angle)));
        points[2 * i] = (center.x + radius * c) * pointsPerMetre;
        points[2 * i + 1] = (center.y + radius * s) * pointsPerMetre;
        angle += kCircleStep;
    }
    return points;
}

}  // namespace

void GLESDebugDraw::DrawCircle(const b2Vec2& center, float radius, const b2Color& color) {
    std::unique_ptr<GLfloat[]> points = circlePoints(center, radius, pointsPerMetre);
    prepare(color.r, color.g, color.b, 1.0f);
    drawArrays(GL_LINE_LOOP, points.get(), kCircleSegments);
    addStats(1, kCircleSegments);
}

void GLESDebugDraw::DrawSolidCircle(const b2Vec2& center, float radius, const b2Vec2& axis,
                                    const b2Color& color) {
    std::unique_ptr<GLfloat[]> points = circlePoints(center, radius, pointsPerMetre);
    prepare(color.r * 0.5f, color.g * 0.5f, color.b * 0.5f, 0.5f);
    drawArrays(GL_TRIANGLE_FAN, points.get(), kCircleSegments);
    colorProgram->setUniformLocationWith4f(colorUniform, color.r, color.g, color.b, 1.0f);
    glDrawArrays(GL_LINE_LOOP, 0, kCircleSegments);
    addStats(2, 2 * kCircleSegments);
    // Drawn after the fill so that the radius shows on it; it adds its own call and 2 vertices, 3
    // calls and 34 vertices in all.
    DrawSegment(center, center + radius * axis, color);
}

void GLESDebugDraw::DrawSegment(const b2Vec2& p1, const b2Vec2& p2, const b2Color& color) {
    const GLfloat points[4] = {p1.x * pointsPerMetre, p1.y * pointsPerMetre, p2.x * pointsPerMetre,
                               p2.y * pointsPerMetre};
    prepare(color.r, color.g, color.b, 1.0f);
    drawArrays(GL_LINES, points, 2);
    addStats(1, 2);
}

void GLESDebugDraw::DrawTransform(const b2Transform& xf) {
    // The axes are the rotation matrix's columns: a quarter turn (c = 0, s = 1) gives x axis (0,
    // 1) and y axis (-1, 0).
    const b2Vec2 xAxis(xf.q.c, xf.q.s);
    const b2Vec2 yAxis(-xf.q.s, xf.q.c);
    DrawSegment(xf.p, xf.p + kAxisLength * xAxis, b2Color(1.0f, 0.0f, 0.0f, 1.0f));
    DrawSegment(xf.p, xf.p + kAxisLength * yAxis, b2Color(0.0f, 1.0f, 0.0f, 1.0f));
}

void GLESDebugDraw::DrawPoint(const b2Vec2& p, float size, const b2Color& color) {
    const GLfloat point[2] = {p.x * pointsPerMetre, p.y * pointsPerMetre};
    prepare(color.r, color.g, color.b, 1.0f);
    // Unlike the position, the size isn't scaled by pointsPerMetre.
    GLPlatform::setPointSize(size);
    drawArrays(GL_POINTS, point, 1);
    addStats(1, 1);
}
