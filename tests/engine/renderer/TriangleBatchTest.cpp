// One batch of untextured triangles of many colours: one draw call, in the order the shapes were added.
#include <gtest/gtest.h>

#include <memory>

#include "engine/platform/GL.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/TriangleBatch.h"
#include "engine/scene/Director.h"
#include "tests/support/OffscreenView.h"

using namespace cocos2d;

namespace {

class TriangleBatchTest : public testsupport::OffscreenViewTest {
protected:
    void SetUp() override {
        OffscreenViewTest::SetUp();
        renderer = Director::getInstance()->getRenderer();
        view->beginFrame();
        renderer->clearScreen();
        renderer->clearDrawStats();
        batch_ = std::make_unique<TriangleBatch>();
    }
    void TearDown() override {
        batch_.reset();  // its buffer goes while the context is current
        OffscreenViewTest::TearDown();
    }

    /// A square of side `side` points with its lower left corner at (x, y), as two triangles.
    void addSquare(float x, float y, float side, const Color4B& colour) {
        const float xy[12] = {x, y, x + side, y, x + side, y + side, x, y, x + side, y + side, x, y + side};
        batch_->add(xy, 12, colour);
    }

    Renderer* renderer = nullptr;
    std::unique_ptr<TriangleBatch> batch_;
};

TEST_F(TriangleBatchTest, ShapesOfEveryColourGoInOneCallLaterOnesOverEarlierOnes) {
    addSquare(20, 40, 20, Color4B(255, 0, 0, 255));
    addSquare(30, 40, 20, Color4B(0, 255, 0, 255));       // over the red one's right half
    addSquare(100, 40, 10, Color4B(0, 0, 255, 255));      // apart
    addSquare(140, 40, 10, Color4B(255, 255, 255, 128));  // half white on the black background
    EXPECT_EQ(batch_->vertexCount(), 24u);
    EXPECT_EQ(batch_->draw(Mat4()), 1);
    EXPECT_EQ(renderer->getDrawnBatches(), 1) << "the renderer counts the call";
    EXPECT_EQ(renderer->getDrawnVertices(), 24);
    struct Probe {
        const char* what;
        int x, y;
        Color4B expected;
    } probes[] = {
        {"the red square's own half", 24, 45, Color4B(255, 0, 0, 255)},
        {"where the green square lies over the red", 35, 45, Color4B(0, 255, 0, 255)},
        {"the blue square", 105, 45, Color4B(0, 0, 255, 255)},
    };
    for (const Probe& p : probes) {
        const Color4B got = testsupport::readPixel(p.x, p.y);
        EXPECT_EQ(got.r, p.expected.r) << p.what;
        EXPECT_EQ(got.g, p.expected.g) << p.what;
        EXPECT_EQ(got.b, p.expected.b) << p.what;
    }
    const Color4B half = testsupport::readPixel(145, 45);
    EXPECT_NEAR(half.r, 128, 2) << "straight alpha blended over black";
    EXPECT_NEAR(half.b, 128, 2);
}

TEST_F(TriangleBatchTest, AnEmptyBatchDrawsNothingAndAClearedOneIsEmpty) {
    EXPECT_EQ(batch_->draw(Mat4()), 0);
    EXPECT_EQ(renderer->getDrawnBatches(), 0);
    addSquare(20, 40, 10, Color4B(255, 0, 0, 255));
    batch_->clear();
    EXPECT_TRUE(batch_->empty());
    EXPECT_EQ(batch_->draw(Mat4()), 0);
    EXPECT_EQ(renderer->getDrawnBatches(), 0);
}

// Counts calls reaching GL through libepoxy's dispatch pointer for glGetUniformLocation.
int g_lookups = 0;
decltype(epoxy_glGetUniformLocation) g_realLookup = nullptr;
GLint countingLookup(GLuint program, const GLchar* name);
GLint countingLookup(GLuint program, const GLchar* name) {
    ++g_lookups;
    const GLint location = g_realLookup(program, name);
    epoxy_glGetUniformLocation = countingLookup;  // the first real call may re-resolve the pointer
    return location;
}

TEST_F(TriangleBatchTest, LaterFramesLookNothingUpByName) {
    addSquare(20, 40, 10, Color4B(255, 0, 0, 255));
    ASSERT_EQ(batch_->draw(Mat4()), 1) << "the first draw finds its program";
    glGetUniformLocation(0, "warm");  // resolves libepoxy's pointer before it is replaced
    g_realLookup = epoxy_glGetUniformLocation;
    epoxy_glGetUniformLocation = countingLookup;
    g_lookups = 0;
    for (int frame = 0; frame < 3; ++frame) {
        renderer->clearScreen();
        EXPECT_EQ(batch_->draw(Mat4()), 1) << "frame " << frame;
    }
    epoxy_glGetUniformLocation = g_realLookup;
    EXPECT_EQ(g_lookups, 0) << "uniform locations looked up by name in three frames";
    EXPECT_EQ(testsupport::readPixel(25, 45).r, 255) << "the last frame drew";
}

}  // namespace
