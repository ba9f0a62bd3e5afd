// The fixed logical view inside a window of any size: letterboxed viewport and input mapping.

#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/platform/Environment.h"
#include "engine/platform/GL.h"
#include "engine/platform/GLViewImpl.h"
#include "engine/scene/Director.h"
#include "tests/support/OffscreenView.h"

using namespace cocos2d;

namespace {

struct LetterboxCase {
    Size window;  // drawable pixels, and window units for the mapping
    Rect viewport;
    Vec2 windowPoint;  // y down
    Vec2 points;       // y up
};

class LetterboxTest : public testsupport::OffscreenViewTest,
                      public ::testing::WithParamInterface<LetterboxCase> {};

TEST_P(LetterboxTest, FitsTheViewCentredAndMapsInputBackIntoPoints) {
    const LetterboxCase& c = GetParam();
    const Rect vp = view->viewportFor(c.window);
    EXPECT_FLOAT_EQ(vp.origin.x, c.viewport.origin.x) << c.window.width << "x" << c.window.height;
    EXPECT_FLOAT_EQ(vp.origin.y, c.viewport.origin.y) << c.window.width << "x" << c.window.height;
    EXPECT_FLOAT_EQ(vp.size.width, c.viewport.size.width) << c.window.width << "x" << c.window.height;
    EXPECT_FLOAT_EQ(vp.size.height, c.viewport.size.height) << c.window.width << "x" << c.window.height;
    const Vec2 p = view->windowToPoints(c.windowPoint.x, c.windowPoint.y, c.window);
    EXPECT_NEAR(p.x, c.points.x, 1e-3f) << c.window.width << "x" << c.window.height;
    EXPECT_NEAR(p.y, c.points.y, 1e-3f) << c.window.width << "x" << c.window.height;
    // Whatever the window, the game keeps its 1280 x 720 points.
    EXPECT_EQ(Director::getInstance()->getWinSize(), Size(1280, 720));
}

INSTANTIATE_TEST_SUITE_P(Windows, LetterboxTest,
                         ::testing::Values(
                             // As made: one pixel per point, y flipped.
                             LetterboxCase{{1280, 720}, {0, 0, 1280, 720}, {0, 0}, {0, 720}},
                             LetterboxCase{{1280, 720}, {0, 0, 1280, 720}, {100, 20}, {100, 700}},
                             // High density: twice the pixels, same points.
                             LetterboxCase{{2560, 1440}, {0, 0, 2560, 1440}, {1280, 720}, {640, 360}},
                             // Taller window: bars above and below (152 pixels each).
                             LetterboxCase{{1280, 1024}, {0, 152, 1280, 720}, {640, 152}, {640, 720}},
                             LetterboxCase{{1280, 1024}, {0, 152, 1280, 720}, {0, 1024 - 152}, {0, 0}},
                             // Wider window: bars left and right.
                             LetterboxCase{{1920, 720}, {320, 0, 1280, 720}, {320, 360}, {0, 360}},
                             // Smaller window: scaled down by half.
                             LetterboxCase{{640, 480}, {0, 60, 640, 360}, {320, 240}, {640, 360}},
                             // Shrunk to one pixel: the view is that pixel.
                             LetterboxCase{{1, 1}, {0, 0, 1, 1}, {0.5f, 0.5f}, {640, 360}},
                             // Very wide: the view keeps its size in the middle.
                             LetterboxCase{{40000, 720}, {19360, 0, 1280, 720}, {20000, 360}, {640, 360}},
                             // A point on the black bar maps outside the view.
                             LetterboxCase{{1920, 720}, {320, 0, 1280, 720}, {0, 0}, {-320, 720}}));

TEST_F(LetterboxTest, AWindowBeyondTheGreatestViewportShowsTheWholeViewUndistorted) {
    GLint dims[2] = {0, 0};
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, dims);
    ASSERT_GT(dims[0], 0);
    EXPECT_EQ(view->getMaxViewportSize(), Size(static_cast<float>(dims[0]), static_cast<float>(dims[1])));
    // Twice the greatest viewport each way: the view is as large as the GL allows, centred, in proportion.
    const Size huge(2.0f * static_cast<float>(dims[0]), 2.0f * static_cast<float>(dims[1]));
    const Rect vp = view->viewportFor(huge);
    EXPECT_LE(vp.size.width, static_cast<float>(dims[0]));
    EXPECT_LE(vp.size.height, static_cast<float>(dims[1]));
    EXPECT_TRUE(vp.size.width == static_cast<float>(dims[0]) || vp.size.height == static_cast<float>(dims[1]))
        << "as large as allowed";
    EXPECT_NEAR(vp.size.width / vp.size.height, 1280.0f / 720.0f, 1e-3f) << "not stretched";
    EXPECT_NEAR(vp.origin.x, (huge.width - vp.size.width) / 2, 1.0f) << "centred";
    EXPECT_NEAR(vp.origin.y, (huge.height - vp.size.height) / 2, 1.0f) << "centred";
    // What the GL is given is what it keeps.
    glViewport(static_cast<GLint>(vp.origin.x), static_cast<GLint>(vp.origin.y),
               static_cast<GLsizei>(vp.size.width), static_cast<GLsizei>(vp.size.height));
    GLint kept[4] = {};
    glGetIntegerv(GL_VIEWPORT, kept);
    EXPECT_EQ(kept[2], static_cast<GLint>(vp.size.width));
    EXPECT_EQ(kept[3], static_cast<GLint>(vp.size.height));
}

TEST(GLViewImplCreate, ABadSizeGivesNullAndOneLineOnStandardError) {
    cocos2d::Environment::preferHeadlessVideo();
    testing::internal::CaptureStderr();
    GLViewImpl* view = GLViewImpl::createWithRect("bad", Rect(0, 0, 0, 720));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(view, nullptr);
    EXPECT_NE(err.find("0x720"), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

class ViewTest : public testsupport::OffscreenViewTest {};

TEST_F(ViewTest, TheViewKeepsItsNameZoomAndResizableSetting) {
    EXPECT_EQ(view->getViewName(), "engine test");
    EXPECT_EQ(view->getFrameSize(), Size(1280, 720));
    EXPECT_FALSE(view->isResizable());
    EXPECT_TRUE(view->isOpenGLReady());
    EXPECT_EQ(view->getDrawableSize(), Size(1280, 720));
}

/// Window-system asks for the size, counted, answering SDL's own window size.
int g_asks = 0;
Size countingProbe(SDL_Window* window) {
    ++g_asks;
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    return Size(static_cast<float>(w), static_cast<float>(h));
}

// Under X11 each ask is a round trip to the server: the frames ask only when the window system has told of
// a change, and then once.
TEST_F(ViewTest, FramesAskTheSizeOnlyAfterTheWindowSystemToldOfAChange) {
    GLViewImpl::setWindowSystemProbe(&countingProbe);
    g_asks = 0;
    // A change told before the probe went in (the window's creation) may still be pending: settle it.
    view->getDrawableSize();
    g_asks = 0;
    struct Step {
        const char* what;
        int width, height;  // 0: no resize before the frames
        int asks;           // window-system asks over the three frames
        Size drawable;
        Size viewport;  // the view letterboxed in the drawable
    } steps[] = {
        {"three frames of an unchanged window", 0, 0, 0, Size(1280, 720), Size(1280, 720)},
        {"a resize to 800 x 600", 800, 600, 1, Size(800, 600), Size(800, 450)},
        {"three more unchanged frames", 0, 0, 0, Size(800, 600), Size(800, 450)},
        {"a resize back to 1280 x 720", 1280, 720, 1, Size(1280, 720), Size(1280, 720)},
    };
    for (const Step& step : steps) {
        if (step.width > 0) SDL_SetWindowSize(view->getWindow(), step.width, step.height);
        g_asks = 0;
        for (int frame = 0; frame < 3; ++frame) {
            view->beginFrame();
            view->swapBuffers();
        }
        EXPECT_EQ(g_asks, step.asks) << step.what;
        EXPECT_EQ(view->getDrawableSize(), step.drawable) << step.what;
        GLint viewport[4] = {};
        glGetIntegerv(GL_VIEWPORT, viewport);
        EXPECT_EQ(Size(static_cast<float>(viewport[2]), static_cast<float>(viewport[3])), step.viewport)
            << step.what << ": the frame's viewport";
    }
    GLViewImpl::setWindowSystemProbe(nullptr);
}

// The offscreen driver presents nothing, so its swap would never wait: frames drawn faster than the
// rasteriser finishes them would pile up in the driver over a long run. A fence set before the swap
// must have passed once the swap returns.
TEST_F(ViewTest, AnOffscreenSwapReturnsWithTheFrameFinished) {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::strcmp(driver, "offscreen") != 0)
        GTEST_SKIP() << "the video driver is " << (driver ? driver : "none");
    if (!epoxy_has_gl_extension("GL_ARB_sync")) GTEST_SKIP() << "the GL context has no fences";
    for (int frame = 0; frame < 3; ++frame) {
        view->beginFrame();
        glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        GLsync fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
        ASSERT_NE(fence, nullptr);
        view->swapBuffers();
        GLint status = 0;
        glGetSynciv(fence, GL_SYNC_STATUS, 1, nullptr, &status);
        glDeleteSync(fence);
        EXPECT_EQ(status, GL_SIGNALED) << "frame " << frame << ": the frame is still being drawn";
    }
}

}  // namespace
