// The physics renderer: what reaches the screen, and what it counts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/Renderer.h"
#include "engine/scene/Director.h"
#include "render/GLESDebugDraw.h"
#include "support/OffscreenView.h"

namespace {

using cocos2d::Color4B;
using testsupport::readPixel;

// Gives each test a cleared frame, zeroed draw counters and an identity modelview matrix, so the
// expected pixels and counts come from the test's own drawing alone. The tests call GLESDebugDraw
// directly, then read the back buffer with readPixel and the Renderer's counters through
// drawCalls() and vertices(). With no further transform in between, metres become pixels by the
// factor 24, so 2 m lands on pixel 48.
class DebugDrawTest : public testsupport::OffscreenViewTest {
protected:
    // The base class goes first because the Director and GL calls below need the view and context
    // it makes.
    void SetUp() override {
        OffscreenViewTest::SetUp();
        director = cocos2d::Director::getInstance();
        view->beginFrame();
        director->getRenderer()->clearScreen();
        director->getRenderer()->clearDrawStats();
        director->loadIdentityMatrix(cocos2d::MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
        cocos2d::GL::enableVertexAttribs(cocos2d::GL::VERTEX_ATTRIB_FLAG_POSITION);
        // Without blending a drawn colour replaces the pixel, so expected values need no
        // background mixed in. LeavesEnabledArraysAsTheyWere also relies on GL_BLEND starting off.
        glDisable(GL_BLEND);
        draw = std::make_unique<GLESDebugDraw>();
    }

    long drawCalls() const { return director->getRenderer()->getDrawnBatches(); }
    long vertices() const { return director->getRenderer()->getDrawnVertices(); }

    cocos2d::Director* director = nullptr;
    std::unique_ptr<GLESDebugDraw> draw;
};

// Alpha is left out, so comparing two of these strings checks red, green and blue exactly, without
// the tolerance of rgbNear.
std::string str(const Color4B& c) {
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}

/// True when `actual` is within 2 of (r, g, b) in every channel; the message shows both.
::testing::AssertionResult rgbNear(const Color4B& actual, int r, int g, int b) {
    // The tolerance absorbs rounding: half of 255 is 127.5, so 127 and 128 both pass for an
    // expected 128, while 125 fails.
    if (std::abs(actual.r - r) <= 2 && std::abs(actual.g - g) <= 2 && std::abs(actual.b - b) <= 2)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "pixel " << str(actual) << ", expected (" << r << ", " << g << ", " << b << ")";
}

// As a macro it lets GoogleTest report the line of the calling test; as a function it would report
// its own.
#define EXPECT_RGB(actual, r, g, b) EXPECT_TRUE(rgbNear((actual), (r), (g), (b)))

/// A line drawn along a pixel boundary lands on one side or the other: true when one of the 3 x 3 pixels
/// around (x, y) has the colour.
::testing::AssertionResult lineNear(int x, int y, int r, int g, int b) {
    // Reads up to nine pixels and stops at the first match. Under EXPECT_FALSE this demands that
    // none of the nine has the colour.
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (rgbNear(readPixel(x + dx, y + dy), r, g, b)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "no pixel of (" << r << ", " << g << ", " << b << ") around ("
                                         << x << ", " << y << "); the centre is " << str(readPixel(x, y));
}

TEST_F(DebugDrawTest, SolidPolygonIsHalfColourFillUnderFullColourOutline) {
    // A 4 m square from (2, 2) to (6, 6) metres: 48..144 points.
    const b2Vec2 square[4] = {{2, 2}, {6, 2}, {6, 6}, {2, 6}};
    draw->DrawSolidPolygon(square, 4, b2Color(1.0f, 0.5f, 0.0f, 0.0f));  // alpha 0 must not matter
    // The fill is half of (255, 128, 0), far enough from the outline colour that neither can pass
    // for the other.
    EXPECT_RGB(readPixel(96, 96), 128, 64, 0);                           // inside: the fill
    EXPECT_TRUE(lineNear(48, 96, 255, 128, 0));                          // on the left edge: the outline
    EXPECT_TRUE(lineNear(96, 144, 255, 128, 0));                         // on the top edge
    EXPECT_RGB(readPixel(200, 200), 0, 0, 0);                            // outside
    EXPECT_EQ(drawCalls(), 2);
    // The four corners count once for the fill and once for the outline.
    EXPECT_EQ(vertices(), 8);
}

TEST_F(DebugDrawTest, AlphaOfTheColourHasNoEffect) {
    const b2Vec2 left[4] = {{2, 2}, {6, 2}, {6, 6}, {2, 6}};
    // The same square moved 10 m to the right, which is 240 pixels; the comparisons below add that
    // to x.
    const b2Vec2 right[4] = {{12, 2}, {16, 2}, {16, 6}, {12, 6}};
    draw->DrawSolidPolygon(left, 4, b2Color(0.0f, 1.0f, 1.0f, 0.0f));
    draw->DrawSolidPolygon(right, 4, b2Color(0.0f, 1.0f, 1.0f, 1.0f));
    const Color4B a = readPixel(96, 96), b = readPixel(96 + 240, 96);
    EXPECT_EQ(str(a), str(b));
    // These columns straddle the left edge at x = 48, so the outline and what lies on both sides
    // of it are compared too.
    for (int x = 46; x <= 50; ++x)
        EXPECT_EQ(str(readPixel(x, 96)), str(readPixel(x + 240, 96))) << "x " << x;
}

TEST_F(DebugDrawTest, CircleHasSixteenPointsAtTwentyFourPointsPerMetre) {
    // Radius 2 m at (10, 10) m: centre (240, 240), rim 48 points away.
    draw->DrawSolidCircle(b2Vec2(10, 10), 2.0f, b2Vec2(1, 0), b2Color(0.0f, 0.0f, 1.0f, 1.0f));
    // 20 pixels above the centre is inside the rim and clear of the axis segment, which runs along
    // y = 240.
    EXPECT_RGB(readPixel(240, 260), 0, 0, 128);  // inside the fill
    EXPECT_TRUE(lineNear(240 + 48, 240, 0, 0, 255)) << "the rim point at angle 0 is 48 points out";
    EXPECT_TRUE(lineNear(240 + 30, 240, 0, 0, 255)) << "the axis segment runs from the centre to the rim";
    EXPECT_RGB(readPixel(240 + 60, 240), 0, 0, 0);
    EXPECT_EQ(drawCalls(), 3) << "fill, outline and the axis segment";
    // 16 for the fill, 16 for the outline and 2 for the axis segment.
    EXPECT_EQ(vertices(), 34);
}

TEST_F(DebugDrawTest, TransformDrawsRedXAndGreenYAxes) {
    b2Transform xf(b2Vec2(10, 10), b2Rot(0.0f));
    draw->DrawTransform(xf);
    EXPECT_TRUE(lineNear(240 + 5, 240, 255, 0, 0));
    // The probe covers columns 251 to 253, past the axis end at 240 + 9.6 = 249.6, so even its
    // one-pixel margin cannot touch the line.
    EXPECT_FALSE(lineNear(240 + 12, 240, 255, 0, 0)) << "axes are 0.4 m (9.6 points) long";
    EXPECT_TRUE(lineNear(240, 240 + 5, 0, 255, 0));
    EXPECT_FALSE(lineNear(240, 240 + 12, 0, 255, 0));
    EXPECT_FALSE(lineNear(240 - 5, 240, 255, 0, 0)) << "nothing on the negative side";
    EXPECT_EQ(drawCalls(), 2);
    EXPECT_EQ(vertices(), 4);
}

// Runs each operation with freshly cleared counters and compares them with the table. The
// degenerate rows pin down that nothing is skipped: a polygon of 0 points still costs its draw
// calls, and a circle of radius 0 still sends all its points.
TEST_F(DebugDrawTest, CountsDrawCallsAndVerticesPerOperation) {
    const b2Vec2 tri[3] = {{1, 1}, {2, 1}, {1, 2}};
    struct Case {
        const char* what;
        // The lambdas capture by reference, so they must run while `tri` and the fixture are
        // alive, as they do in the loop below.
        std::function<void()> op;
        long drawCalls, vertices;
    } cases[] = {
        {"polygon", [&] { draw->DrawPolygon(tri, 3, b2Color(1, 1, 1)); }, 1, 3},
        {"solid polygon", [&] { draw->DrawSolidPolygon(tri, 3, b2Color(1, 1, 1)); }, 2, 6},
        {"empty polygon", [&] { draw->DrawPolygon(tri, 0, b2Color(1, 1, 1)); }, 1, 0},
        {"empty solid polygon", [&] { draw->DrawSolidPolygon(tri, 0, b2Color(1, 1, 1)); }, 2, 0},
        {"circle", [&] { draw->DrawCircle(b2Vec2(3, 3), 1.0f, b2Color(1, 1, 1)); }, 1, 16},
        {"circle of radius 0", [&] { draw->DrawCircle(b2Vec2(3, 3), 0.0f, b2Color(1, 1, 1)); }, 1, 16},
        {"solid circle of radius 0",
         [&] { draw->DrawSolidCircle(b2Vec2(3, 3), 0.0f, b2Vec2(1, 0), b2Color(1, 1, 1)); }, 3, 34},
        {"segment", [&] { draw->DrawSegment(b2Vec2(0, 0), b2Vec2(1, 1), b2Color(1, 1, 1)); }, 1, 2},
        {"point", [&] { draw->DrawPoint(b2Vec2(1, 1), 4.0f, b2Color(1, 1, 1)); }, 1, 1},
    };
    cocos2d::Renderer* renderer = director->getRenderer();
    for (const Case& c : cases) {
        renderer->clearDrawStats();
        c.op();
        EXPECT_EQ(drawCalls(), c.drawCalls) << c.what;
        EXPECT_EQ(vertices(), c.vertices) << c.what;
    }
}

TEST_F(DebugDrawTest, LeavesEnabledArraysAsTheyWere) {
    // Saves the whole mask of enabled arrays, so an array left on and one switched off would both
    // show. The two solid shapes cover the fill, outline and segment paths.
    const uint32_t before = cocos2d::GL::enabledVertexAttribs();
    const b2Vec2 tri[3] = {{1, 1}, {2, 1}, {1, 2}};
    draw->DrawSolidPolygon(tri, 3, b2Color(1, 1, 1));
    draw->DrawSolidCircle(b2Vec2(3, 3), 1.0f, b2Vec2(1, 0), b2Color(1, 1, 1));
    EXPECT_EQ(cocos2d::GL::enabledVertexAttribs(), before);
    // Starts as GL_TRUE so that a query that writes nothing fails the test.
    GLboolean blend = GL_TRUE;
    glGetBooleanv(GL_BLEND, &blend);
    EXPECT_EQ(blend, GL_FALSE) << "the blend state is left alone";
}

}  // namespace
