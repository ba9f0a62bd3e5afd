// The statistics overlay: its lines look as labels of the same text do, a frame whose figures did not
// change draws them in one draw call with no texture upload and no new layout, and the frame rate is
// refreshed a few times a second.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/Mat4.h"
#include "engine/labels/LabelTTF.h"
#include "engine/platform/GL.h"
#include "engine/renderer/Renderer.h"
#include "engine/scene/Director.h"
#include "engine/scene/StatsOverlay.h"
#include "tests/support/OffscreenView.h"

using namespace cocos2d;

namespace {

// Texture uploads counted through the GL entry points the engine calls.
int g_uploads = 0;
decltype(epoxy_glTexImage2D) g_texImage = nullptr;
decltype(epoxy_glTexSubImage2D) g_texSubImage = nullptr;

void EPOXY_CALLSPEC countTexImage(GLenum target, GLint level, GLint internal, GLsizei w, GLsizei h,
                                  GLint border, GLenum format, GLenum type, const void* pixels) {
    ++g_uploads;
    g_texImage(target, level, internal, w, h, border, format, type, pixels);
}

void EPOXY_CALLSPEC countTexSubImage(GLenum target, GLint level, GLint x, GLint y, GLsizei w, GLsizei h,
                                     GLenum format, GLenum type, const void* pixels) {
    ++g_uploads;
    g_texSubImage(target, level, x, y, w, h, format, type, pixels);
}

/// The box of lit pixels in a rectangle of the back buffer, and how many there are.
struct Ink {
    int minX = 1 << 30, minY = 1 << 30, maxX = -1, maxY = -1, lit = 0;
};

Ink inkIn(int x0, int y0, int w, int h) {
    std::vector<unsigned char> rgba(static_cast<size_t>(w) * h * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x0, y0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    Ink ink;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const unsigned char* p = &rgba[(static_cast<size_t>(y) * w + x) * 4];
            if (p[0] + p[1] + p[2] <= 90) continue;
            ++ink.lit;
            ink.minX = std::min(ink.minX, x);
            ink.maxX = std::max(ink.maxX, x);
            ink.minY = std::min(ink.minY, y);
            ink.maxY = std::max(ink.maxY, y);
        }
    return ink;
}

class StatsOverlayTest : public testsupport::OffscreenViewTest {
protected:
    Renderer* renderer() { return Director::getInstance()->getRenderer(); }

    /// Clears the frame and draws the overlay alone; returns its draw calls.
    long drawOverlay(StatsOverlay& overlay) {
        view->beginFrame();
        renderer()->clearScreen();
        renderer()->clearDrawStats();
        overlay.draw(renderer());
        return static_cast<long>(renderer()->getDrawnBatches());
    }
};

TEST_F(StatsOverlayTest, LinesLookAsLabelsOfTheSameTextInTheSamePlace) {
    StatsOverlay overlay;
    overlay.update(1.0f / 60, 123, 45678);
    ASSERT_EQ(std::string(overlay.line(0)), "FPS: 60.0");
    ASSERT_EQ(std::string(overlay.line(1)), "Draw calls: 123");
    ASSERT_EQ(std::string(overlay.line(2)), "Vertices: 45678");
    EXPECT_EQ(drawOverlay(overlay), 1) << "three lines, one draw call";
    std::vector<Ink> drawn;
    for (int line = 0; line < StatsOverlay::kLines; ++line)
        drawn.push_back(inkIn(0, 2 + 16 * line, 200, 16));

    // The overlay's lines as they were drawn before it had glyphs of its own: one label each, anchored
    // at its lower-left corner, 16 points apart.
    std::vector<Node*> labels;
    for (int line = 0; line < StatsOverlay::kLines; ++line) {
        LabelTTF* label =
            LabelTTF::create(overlay.line(line), "Helvetica", 14, Size::ZERO, TextHAlignment::LEFT);
        ASSERT_NE(label, nullptr);
        label->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
        label->setPosition(2, 2 + 16.0f * static_cast<float>(line));
        labels.push_back(label);
    }
    drawNodes({labels[0], labels[1], labels[2]});
    for (int line = 0; line < StatsOverlay::kLines; ++line) {
        const Ink label = inkIn(0, 2 + 16 * line, 200, 16);
        const Ink& own = drawn[static_cast<size_t>(line)];
        ASSERT_GT(label.lit, 50) << "line " << line;
        EXPECT_EQ(own.minX, label.minX) << "line " << line;
        EXPECT_EQ(own.minY, label.minY) << "line " << line;
        EXPECT_EQ(own.maxY, label.maxY) << "line " << line;
        // The pen follows each pair's spacing to the pixel, not the fractions between pixels.
        EXPECT_NEAR(own.maxX, label.maxX, 2) << "line " << line;
        EXPECT_NEAR(own.lit, label.lit, label.lit / 10) << "line " << line;
    }
}

TEST_F(StatsOverlayTest, UnchangedFiguresAreDrawnInOneCallWithNoUploadOrLayout) {
    StatsOverlay overlay;
    overlay.update(1.0f / 60, 500, 7000);
    EXPECT_EQ(drawOverlay(overlay), 1);
    const unsigned layouts = overlay.getLayoutCount();
    const int quads = overlay.getQuadCount();
    EXPECT_EQ(quads, 8 + 13 + 13) << "one quad per glyph of the three lines, none for spaces";

    g_texImage = epoxy_glTexImage2D;
    g_texSubImage = epoxy_glTexSubImage2D;
    epoxy_glTexImage2D = countTexImage;
    epoxy_glTexSubImage2D = countTexSubImage;
    g_uploads = 0;
    for (int frame = 0; frame < 5; ++frame) {
        overlay.update(1.0f / 60, 500, 7000);
        EXPECT_EQ(drawOverlay(overlay), 1) << "frame " << frame;
    }
    EXPECT_EQ(overlay.getLayoutCount(), layouts) << "the same figures are not laid out again";
    // New figures are laid out again from the glyphs already there: still nothing uploaded.
    overlay.update(1.0f / 60, 501, 17012);
    EXPECT_EQ(drawOverlay(overlay), 1);
    EXPECT_EQ(overlay.getLayoutCount(), layouts + 1);
    EXPECT_EQ(overlay.getQuadCount(), quads + 1);
    epoxy_glTexImage2D = g_texImage;
    epoxy_glTexSubImage2D = g_texSubImage;
    EXPECT_EQ(g_uploads, 0);
}

TEST_F(StatsOverlayTest, TheFrameRateIsRefreshedFourTimesASecond) {
    StatsOverlay overlay;
    EXPECT_EQ(std::string(overlay.line(0)), "FPS: 0.0");
    overlay.update(0.0f, 0, 0);
    EXPECT_EQ(std::string(overlay.line(0)), "FPS: 0.0") << "a frame that took no time gives no rate";
    overlay.update(1.0f / 50, 0, 0);
    EXPECT_EQ(std::string(overlay.line(0)), "FPS: 100.0") << "the first figure at once: two frames in 1/50 s";

    // Frames at 30 per second: the figure stays until a quarter of a second has passed.
    int changes = 0;
    std::string shown = overlay.line(0);
    for (int frame = 0; frame < 30; ++frame) {
        overlay.update(1.0f / 30, 0, 0);
        if (shown != overlay.line(0)) {
            ++changes;
            shown = overlay.line(0);
        }
    }
    EXPECT_EQ(shown, "FPS: 30.0");
    EXPECT_EQ(changes, 1) << "one second at 30 frames: the first refresh shows 30, the next ones the same";
}

}  // namespace
