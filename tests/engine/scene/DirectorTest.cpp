// The Director's frame: its order of steps, its statistics, the autorelease pool, stopping and starting.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/AutoreleasePool.h"
#include "engine/platform/GL.h"
#include "engine/platform/GLViewImpl.h"
#include "engine/renderer/CustomCommand.h"
#include "engine/renderer/Renderer.h"
#include "engine/scene/Director.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/textures/Texture2D.h"
#include "tests/support/OffscreenView.h"

using namespace cocos2d;

namespace {

// Runs whole Director frames on an offscreen view and reads the order of their steps from this one
// shared log. StepNode writes to it when updated, drawn and rendered, and a short-lived object it
// creates writes when the autorelease pool lets it go. RecordingView stands between the Director
// and the real view, and writes what it sees in the frame just before passing on the swap. The
// fixture empties the log before each test, and steps() empties it on reading, so a comparison
// covers what ran since the last one. Other tests read frame times, draw counts and matrices
// directly.
std::vector<std::string> g_steps;

// Wraps the fixture's real view to note when the Director swaps, and whether the statistics overlay
// is already in the frame at that moment (any lit pixel in the lower-left corner).
class RecordingView : public GLView {
public:
    // Holds its own reference to the real view, given back in the destructor, so the forwarded
    // calls stay valid even when the Director has taken this wrapper in its place.
    explicit RecordingView(GLViewImpl* real) : _real(real) {
        _real->retain();
        _designSize = real->getFrameSize();
    }
    ~RecordingView() override { _real->release(); }
    void beginFrame() override { _real->beginFrame(); }
    // The pixels are read before the swap is forwarded, since the back buffer's contents are
    // undefined afterwards. At most one of the two corner notes appears: a corner filled with 30,
    // 30, 60 has no channel above 64, and a black corner gives neither.
    void swapBuffers() override {
        if (cornerLit()) g_steps.push_back("stats");
        if (cornerAll(30, 30, 60)) g_steps.push_back("dark corner");
        g_steps.push_back("swap");
        _real->swapBuffers();
    }
    bool isOpenGLReady() override { return _real->isOpenGLReady(); }
    void pollEvents() override { _real->pollEvents(); }
    bool windowShouldClose() override { return _real->windowShouldClose(); }
    bool isMinimized() override { return _real->isMinimized(); }
    // Not forwarded, so ending the wrapper leaves the real view open for the fixture.
    void end() override {}
    Size getDrawableSize() override { return _real->getDrawableSize(); }

private:
    /// Whether every pixel of the statistics' corner is r, g, b.
    static bool cornerAll(int r, int g, int b) {
        const int w = 240, h = 60;
        std::vector<unsigned char> px(w * h * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        // A single differing pixel is enough to fail, so one visible dot of the statistics rules
        // out "dark corner". Alpha is not compared.
        for (size_t i = 0; i < px.size(); i += 4)
            if (px[i] != r || px[i + 1] != g || px[i + 2] != b) return false;
        return true;
    }
    static bool cornerLit() {
        const int w = 240, h = 60;
        std::vector<unsigned char> px(w * h * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        for (size_t i = 0; i < px.size(); i += 4)
            if (px[i] > 64 || px[i + 1] > 64 || px[i + 2] > 64) return true;
        return false;
    }
    GLViewImpl* _real;
};

// Notes its update and its visit, and queues a custom command that notes when the renderer runs it.
class StepNode : public Node {
public:
    // The callback draws nothing in GL; it adds 2 batches and 5 vertices by hand, which gives the
    // statistics test known totals. The node is autoreleased, so the caller must give it a parent
    // before the pool is next cleared.
    static StepNode* create() {
        auto* node = new StepNode();
        node->autorelease();
        node->scheduleUpdate();
        node->_command.func = [] {
            g_steps.push_back("render");
            Director::getInstance()->getRenderer()->addDrawnBatches(2);
            Director::getInstance()->getRenderer()->addDrawnVertices(5);
        };
        return node;
    }
    void update(float dt) override {
        g_steps.push_back("update");
        dts.push_back(dt);
        // Autoreleased now: must live until the frame's very end.
        new Watched();
    }
    // Drawing just queues the command, which is why "visit" and "render" are separate steps. The
    // renderer gets a pointer and runs it after this returns, so the command is a member and not a
    // local.
    void draw(Renderer* renderer, const Mat4&, uint32_t) override {
        g_steps.push_back("visit");
        _command.init(_globalZOrder);
        renderer->addCommand(&_command);
    }
    std::vector<float> dts;

private:
    struct Watched : Ref {
        // The pool takes over the one reference that `new` creates, so clearing the pool deletes
        // the object and its destructor logs "drain".
        Watched() { autorelease(); }
        ~Watched() override { g_steps.push_back("drain"); }
    };
    CustomCommand _command;
};

class DirectorFrameTest : public testsupport::OffscreenViewTest {
protected:
    void SetUp() override {
        OffscreenViewTest::SetUp();
        g_steps.clear();
        director = Director::getInstance();
        Scene* scene = Scene::create();
        node = StepNode::create();
        scene->addChild(node);
        director->runWithScene(scene);
        // Settles the autoreleases of the set-up now, so that they don't mix with a test's first
        // frame. The scene lives on through the Director and the node through the scene; `node`
        // itself holds no reference.
        AutoreleasePool::getInstance()->clear();
    }

    std::string steps() {
        std::string out;
        for (const std::string& s : g_steps)
            out += (out.empty() ? "" : " ") + s;
        // Without this a second frame's text would begin with the first frame's steps.
        g_steps.clear();
        return out;
    }

    Director* director = nullptr;
    StepNode* node = nullptr;
};

TEST_F(DirectorFrameTest, AFrameRunsUpdatesVisitRenderStatsSwapThenDrainsThePool) {
    // Swap through a recording view wrapped around the real one.
    auto* recording = new RecordingView(view);
    director->setOpenGLView(recording);
    // Gives up the creating reference; from here the Director's hold keeps the wrapper alive.
    recording->release();
    director->setDisplayStats(true);

    director->runFrame(1.0f / 60);
    EXPECT_EQ(steps(), "update visit render stats swap drain")
        << "the statistics must be in the very first frame, drawn after the scene and before the swap";
    director->runFrame(1.0f / 60);
    EXPECT_EQ(steps(), "update visit render stats swap drain");

    // Without drawing only the updates and the drain run.
    director->runFrame(1.0f / 60, false);
    EXPECT_EQ(steps(), "update drain");
}

TEST_F(DirectorFrameTest, TheTopNodeIsDrawnOverTheStatisticsAndGoesWithTheScene) {
    auto* recording = new RecordingView(view);
    director->setOpenGLView(recording);
    recording->release();
    director->setDisplayStats(true);
    // An opaque card over the statistics' corner, too dark to count as lit.
    const unsigned char dark[4] = {30, 30, 60, 255};
    Sprite* card = Sprite::createWithTexture(Texture2D::createWithRGBA(dark, 1, 1));
    ASSERT_NE(card, nullptr);
    card->retain();  // the test's own hold: it sets the card again after taking it away
    // The texture is one pixel, so the scale is the card's size. Centred on (100, 50), it spans x
    // from -100 to 300 and y from -50 to 150, which covers the 240 x 60 corner that is read back.
    card->setScale(400.0f, 200.0f);
    card->setPosition(Vec2(100.0f, 50.0f));
    director->setTopNode(card);
    EXPECT_EQ(director->getTopNode(), card);

    director->runFrame(1.0f / 60);
    EXPECT_EQ(steps(), "update visit render dark corner swap drain")
        << "the statistics lie under the top node: none of their pixels shows";
    director->setTopNode(nullptr);
    director->runFrame(1.0f / 60);
    EXPECT_EQ(steps(), "update visit render stats swap drain") << "without it they show again";

    // Set again because the null above already removed it; otherwise the check after the new scene
    // would pass without testing anything.
    director->setTopNode(card);
    director->runWithScene(Scene::create());
    EXPECT_EQ(director->getTopNode(), nullptr) << "a new scene takes the top node away";
    card->release();
}

TEST_F(DirectorFrameTest, DrawStatisticsAreTheFramesOwnAndLeaveOutTheOverlay) {
    director->setDisplayStats(true);
    for (int frame = 0; frame < 3; ++frame) {
        director->runFrame(1.0f / 60);
        // The same 2 and 5 in all three frames show that the counts start afresh (a running total
        // would reach 4 in the second) and that the overlay's own drawing is not included.
        EXPECT_EQ(director->getRenderer()->getDrawnBatches(), 2) << "frame " << frame;
        EXPECT_EQ(director->getRenderer()->getDrawnVertices(), 5) << "frame " << frame;
    }
}

TEST_F(DirectorFrameTest, StoppedAnimationRunsNoFrameAndStartingAgainResumesWithAZeroFrameTime) {
    director->runFrame(0.5f);
    const unsigned int frames = director->getTotalFrames();
    director->stopAnimation();
    EXPECT_FALSE(director->isAnimating());
    // Drops the steps of the frame that ran before the stop, so that an empty log afterwards means
    // nothing ran.
    g_steps.clear();
    // Both ways into a frame are tried while stopped: runFrame with a given time, and mainLoop,
    // which measures its own.
    director->runFrame(0.5f);
    director->mainLoop();
    EXPECT_EQ(steps(), "") << "no update, no drawing while stopped";
    EXPECT_EQ(director->getTotalFrames(), frames);

    director->startAnimation();
    // Forgets the 0.5 of the first frame, so dts[0] is the time of the first frame after the
    // restart.
    node->dts.clear();
    director->mainLoop();
    ASSERT_EQ(node->dts.size(), 1u);
    EXPECT_EQ(node->dts[0], 0.0f) << "the first frame after a stop must not carry the time spent stopped";
    EXPECT_EQ(director->getTotalFrames(), frames + 1);
}

TEST_F(DirectorFrameTest, AFixedFrameTimeStepsEveryFrameOfTheLoopByItEvenTheFirstAfterAStart) {
    director->setFixedFrameTime(1.0f / 60);
    director->stopAnimation();
    director->startAnimation();  // the next measured frame time would be 0
    node->dts.clear();
    for (int frame = 0; frame < 3; ++frame)
        director->mainLoop();
    ASSERT_EQ(node->dts.size(), 3u);
    // Exact comparison is right here: the same float must arrive unchanged, with no measuring or
    // summing on the way.
    for (size_t i = 0; i < node->dts.size(); ++i)
        EXPECT_EQ(node->dts[i], 1.0f / 60)
            << "frame " << i << " of the loop stepped " << node->dts[i] << " s";

    // Zero turns the fixed step off. The stop and start that follow make the next measured time 0,
    // which tells it apart from a leftover 1/60.
    director->setFixedFrameTime(0.0f);
    director->stopAnimation();
    director->startAnimation();
    node->dts.clear();
    director->mainLoop();
    ASSERT_EQ(node->dts.size(), 1u);
    EXPECT_EQ(node->dts[0], 0.0f) << "without a fixed frame time the loop measures again (0 after a start)";
}

TEST_F(DirectorFrameTest, TheProjectionIsTheViewInPointsWithTheOriginAtTheLowerLeft) {
    const Mat4& projection = director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
    // The mapping is linear: x becomes 2x / 1280 - 1, so 0 gives -1, 640 would give 0 and 1280
    // gives 1. Height works the same way with 720, y pointing up.
    const Vec2 lowerLeft = projection.transformPoint(Vec2(0, 0));
    const Vec2 upperRight = projection.transformPoint(Vec2(1280, 720));
    EXPECT_FLOAT_EQ(lowerLeft.x, -1.0f);
    EXPECT_FLOAT_EQ(lowerLeft.y, -1.0f);
    EXPECT_FLOAT_EQ(upperRight.x, 1.0f);
    EXPECT_FLOAT_EQ(upperRight.y, 1.0f);
    EXPECT_EQ(director->getWinSize(), Size(1280, 720));
}

TEST_F(DirectorFrameTest, MatrixStacksPushCopyAndPopRestore) {
    const auto mv = MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW;
    // Taken by value, since a reference could follow the changes made to the stack below.
    const Mat4 base = director->getMatrix(mv);
    director->pushMatrix(mv);
    EXPECT_EQ(director->getMatrix(mv), base) << "a push copies the top";
    director->multiplyMatrix(mv, Mat4::createTranslation(5, 6));
    director->pushMatrix(mv);
    // Loading replaces the top outright where multiplying builds on it. The pop must therefore
    // bring back base times the translation, with no trace of the scale.
    director->loadMatrix(mv, Mat4::createScale(2, 2));
    director->popMatrix(mv);
    EXPECT_EQ(director->getMatrix(mv), base * Mat4::createTranslation(5, 6));
    director->popMatrix(mv);
    EXPECT_EQ(director->getMatrix(mv), base);
    director->popMatrix(mv);  // one pop too many keeps the bottom matrix
    EXPECT_EQ(director->getMatrix(mv), base);
}

}  // namespace
