// Frames drawn by the Director regroup quads: a quad joins an earlier draw call of its material when
// nothing drawn in between overlaps it, and the picture stays what plain batching draws.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/base/Mat4.h"
#include "engine/platform/GL.h"
#include "engine/platform/GLView.h"
#include "engine/renderer/CustomCommand.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/QuadCommand.h"
#include "engine/renderer/Renderer.h"
#include "engine/scene/Director.h"
#include "tests/engine/renderer/QuadFixtures.h"
#include "tests/support/OffscreenView.h"

using namespace cocos2d;
using rendertest::solidTexture;
using rendertest::squareQuad;

namespace {

constexpr float kSize = 10.0f;

class RegroupTest : public testsupport::OffscreenViewTest {
protected:
    void SetUp() override {
        OffscreenViewTest::SetUp();
        renderer = Director::getInstance()->getRenderer();
        program = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR);
        ASSERT_NE(program, nullptr);
        red = solidTexture(Color4B::RED);
        green = solidTexture(Color4B::GREEN);
    }
    void TearDown() override {
        glDeleteTextures(1, &red);
        glDeleteTextures(1, &green);
        OffscreenViewTest::TearDown();
    }

    /// Queues the scene of `layout`: one entry per quad, 'R' red or 'G' green (half transparent, so that
    /// order shows where quads overlap), 'a' red additive, '|' a custom command; each at its x in points.
    void queue(const std::string& layout, const std::vector<float>& xs) {
        for (size_t i = 0; i < layout.size(); ++i) {
            if (layout[i] == '|') {
                customs.emplace_back(new CustomCommand());
                customs.back()->init(0.0f);
                customs.back()->func = [] {};
                renderer->addCommand(customs.back().get());
                continue;
            }
            const BlendFunc blend = layout[i] == 'a' ? BlendFunc::ADDITIVE : BlendFunc::ALPHA_PREMULTIPLIED;
            commands.emplace_back(new QuadCommand());
            commands.back()->init(0.0f, layout[i] == 'G' ? green : red, program, blend, &half, 1,
                                  Mat4::createTranslation(xs[i], 40.0f));
            renderer->addCommand(commands.back().get());
        }
    }

    /// Draws the layout with plain batching or regrouped; returns the draw calls and the pixels read back.
    long draw(const std::string& layout, const std::vector<float>& xs, bool regrouped,
              std::vector<Color4B>* pixels) {
        view->beginFrame();
        renderer->clearScreen();
        renderer->clearDrawStats();
        queue(layout, xs);
        if (regrouped)
            renderer->renderRegrouped();
        else
            renderer->render();
        pixels->clear();
        for (int x = 0; x < 200; ++x)
            pixels->push_back(testsupport::readPixel(x, 45));
        return static_cast<long>(renderer->getDrawnBatches());
    }

    Renderer* renderer = nullptr;
    GLProgram* program = nullptr;
    GLuint red = 0, green = 0;
    V3F_C4B_T2F_Quad half = squareQuad(kSize, Color4B(128, 128, 128, 128));
    std::vector<std::unique_ptr<QuadCommand>> commands;
    std::vector<std::unique_ptr<CustomCommand>> customs;
};

TEST_F(RegroupTest, DisjointQuadsJoinTheirMaterialsDrawCallAndOverlapsKeepTheirOrder) {
    struct Case {
        const char* layout;
        std::vector<float> xs;
        long plain, regrouped;
    } cases[] = {
        // Apart from each other: one call per material.
        {"RGRGR", {0, 20, 40, 60, 80}, 5, 2},
        {"RaRaR", {0, 20, 40, 60, 80}, 5, 2},
        // The third quad lies on the green one: it must stay above it, so it cannot join the first call.
        {"RGR", {0, 20, 25}, 3, 3},
        // ... but a later disjoint red one still joins the call of the quad drawn last.
        {"RGRR", {0, 20, 25, 100}, 3, 3},
        // A custom command ends every draw call.
        {"RG|R", {0, 20, 0, 40}, 3, 3},
        {"RGRG|RG", {0, 20, 40, 60, 0, 80, 100}, 6, 4},
    };
    for (const Case& c : cases) {
        std::vector<Color4B> plain, regrouped;
        EXPECT_EQ(draw(c.layout, c.xs, false, &plain), c.plain) << c.layout;
        EXPECT_EQ(draw(c.layout, c.xs, true, &regrouped), c.regrouped) << c.layout;
        for (size_t x = 0; x < plain.size(); ++x) {
            ASSERT_EQ(regrouped[x].r, plain[x].r) << c.layout << " at x " << x;
            ASSERT_EQ(regrouped[x].g, plain[x].g) << c.layout << " at x " << x;
            ASSERT_EQ(regrouped[x].b, plain[x].b) << c.layout << " at x " << x;
        }
    }
}

TEST_F(RegroupTest, OnlyQuadsThatMeetKeepTheirOrder) {
    // One additive command with two quads far apart (as a particle system spreads), and red quads: the
    // red one between the two additive quads touches neither, so it still joins the first red call.
    V3F_C4B_T2F_Quad spread[2] = {half, half};
    for (V3F_C4B_T2F* v : {&spread[1].tl, &spread[1].bl, &spread[1].tr, &spread[1].br})
        v->vertices.x += 100.0f;
    auto frame = [&](bool regrouped, float middleX, std::vector<Color4B>* px) {
        view->beginFrame();
        renderer->clearScreen();
        renderer->clearDrawStats();
        QuadCommand first, particles, middle;
        first.init(0.0f, red, program, BlendFunc::ALPHA_PREMULTIPLIED, &half, 1,
                   Mat4::createTranslation(150, 40));
        particles.init(0.0f, red, program, BlendFunc::ADDITIVE, spread, 2, Mat4::createTranslation(0, 40));
        middle.init(0.0f, green, program, BlendFunc::ALPHA_PREMULTIPLIED, &half, 1,
                    Mat4::createTranslation(middleX, 40));
        QuadCommand last;
        last.init(0.0f, green, program, BlendFunc::ALPHA_PREMULTIPLIED, &half, 1,
                  Mat4::createTranslation(180, 40));
        for (QuadCommand* c : {&first, &last, &particles, &middle})
            renderer->addCommand(c);
        if (regrouped)
            renderer->renderRegrouped();
        else
            renderer->render();
        px->clear();
        for (int x = 0; x < 200; ++x)
            px->push_back(testsupport::readPixel(x, 45));
        return static_cast<long>(renderer->getDrawnBatches());
    };
    for (float middleX : {50.0f, 105.0f}) {
        std::vector<Color4B> plain, regrouped;
        EXPECT_EQ(frame(false, middleX, &plain), 4) << middleX;
        // Apart from both additive quads the middle green one joins the last green call; on one it cannot.
        EXPECT_EQ(frame(true, middleX, &regrouped), middleX == 50.0f ? 3 : 4) << middleX;
        for (size_t x = 0; x < plain.size(); ++x) {
            ASSERT_EQ(regrouped[x].r, plain[x].r) << "middle at " << middleX << ", x " << x;
            ASSERT_EQ(regrouped[x].g, plain[x].g) << "middle at " << middleX << ", x " << x;
        }
    }
}

TEST_F(RegroupTest, TheDirectorsFramesAreRegrouped) {
    // Two materials alternating far apart: the Director's frame draws them in two calls.
    queue("RGRGRG", {0, 100, 200, 300, 400, 500});
    Director::getInstance()->runFrame(0.0f, true);
    EXPECT_EQ(renderer->getDrawnBatches(), 2);
}

}  // namespace
