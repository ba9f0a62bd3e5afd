// The game layer base: its pointer listeners and its deferred physics drawing.
#include <gtest/gtest.h>

#include <vector>

#include "engine/events/Event.h"
#include "engine/events/EventDispatcher.h"
#include "engine/events/Touch.h"
#include "engine/renderer/Renderer.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "layers/GameLayer.h"
#include "support/OffscreenView.h"

namespace {

using cocos2d::Director;
using cocos2d::Mat4;
using cocos2d::MATRIX_STACK_TYPE;

/// A game layer that records what reaches it.
struct Probe : GameLayer {
    void setupLevel(const std::string&) override {}
    // The flag is up only while the base draw runs, which lets drawPhysics tell a direct call from
    // a later one. The matrix is read after the base draw returns, for comparison with the one
    // drawPhysics sees.
    void draw(cocos2d::Renderer* renderer, const Mat4& transform, uint32_t flags) override {
        insideDraw = true;
        GameLayer::draw(renderer, transform, flags);
        matrixAtDraw = Director::getInstance()->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
        insideDraw = false;
    }
    void drawPhysics() override {
        ++physicsDraws;
        // Once set, this stays set, so a single direct call in any frame shows up at the end of
        // the test.
        calledFromDraw = calledFromDraw || insideDraw;
        matrixAtPhysics = Director::getInstance()->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    }
    // The pointer overrides only note their name and do not call the base class, so `events` is
    // the plain order in which callbacks arrived.
    void onTouchesBegan(const std::vector<cocos2d::Touch*>&, cocos2d::Event*) override {
        events.push_back("began");
    }
    void onTouchesMoved(const std::vector<cocos2d::Touch*>&, cocos2d::Event*) override {
        events.push_back("moved");
    }
    void onTouchesEnded(const std::vector<cocos2d::Touch*>&, cocos2d::Event*) override {
        events.push_back("ended");
    }
    void onMouseDown(cocos2d::Event*) override { events.push_back("down"); }
    void onMouseUp(cocos2d::Event*) override { events.push_back("up"); }
    void onMouseScroll(cocos2d::Event*) override { events.push_back("scroll"); }

    // Sets the matrix that onDraw loads, so a test can call onDraw without running a frame first.
    void modelViewForTest(const Mat4& m) { modelViewMatrix = m; }

    bool insideDraw = false;
    bool calledFromDraw = false;
    int physicsDraws = 0;
    Mat4 matrixAtDraw, matrixAtPhysics;
    std::vector<std::string> events;
};

class GameLayerTest : public testsupport::OffscreenViewTest {
protected:
    void SetUp() override {
        OffscreenViewTest::SetUp();
        probe = new Probe();
        // A failed assertion here ends SetUp early, and GoogleTest then skips the test body, so no
        // test runs on a half-made layer.
        ASSERT_TRUE(probe->init());
        // Hands the reference from `new` to the autorelease pool; the test never deletes the probe
        // itself.
        probe->autorelease();
        EXPECT_EQ(currentGameLayer, probe) << "the constructor publishes the layer";
        scene = cocos2d::Scene::create();
        probe->addToScene(scene);
        Director::getInstance()->runWithScene(scene);
    }

    Probe* probe = nullptr;
    cocos2d::Scene* scene = nullptr;
};

// Each rendered frame should add exactly one physics draw, made after the layer's own draw has
// returned.
TEST_F(GameLayerTest, PhysicsIsDrawnOnlyByTheQueuedCommandWithThatFramesMatrix) {
    // Position and scale give the layer a transform other than identity. Without them the two
    // matrices could match simply because neither was ever set.
    probe->setPosition(cocos2d::Vec2(10, 20));
    probe->setScale(2.0f);
    Director::getInstance()->runFrame(1.0f / 60, true);
    EXPECT_EQ(probe->physicsDraws, 1);
    EXPECT_FALSE(probe->calledFromDraw) << "drawPhysics must wait for the render command";
    EXPECT_EQ(probe->matrixAtPhysics, probe->matrixAtDraw);
    EXPECT_NE(probe->matrixAtPhysics, Mat4::IDENTITY);

    // Moving the layer changes its matrix, so one kept from the first frame would no longer equal
    // the one read in this frame's draw.
    probe->setPosition(cocos2d::Vec2(30, 40));
    Director::getInstance()->runFrame(1.0f / 60, true);
    EXPECT_EQ(probe->physicsDraws, 2);
    EXPECT_EQ(probe->matrixAtPhysics, probe->matrixAtDraw) << "the matrix is captured anew every frame";

    // With false as the second argument the frame runs without rendering, so the count has to stay
    // at 2.
    Director::getInstance()->runFrame(1.0f / 60, false);
    EXPECT_EQ(probe->physicsDraws, 2) << "no drawing in a frame that is not rendered";
}

// Uses two different matrices, a translation on the director and a scale in the layer, so that a
// matrix not loaded and a matrix not restored each fail their own check.
TEST_F(GameLayerTest, DrawingPhysicsRestoresTheDirectorsMatrix) {
    Director* director = Director::getInstance();
    const Mat4 shifted = Mat4::createTranslation(5, 6);
    director->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, shifted);
    // What the command would run: load the captured matrix, draw, put the old one back.
    probe->modelViewForTest(Mat4::createScale(3, 3));
    // Called directly, so the director's matrix beforehand is exactly the one loaded above and no
    // scene traversal can alter it.
    probe->onDraw();
    EXPECT_EQ(probe->matrixAtPhysics, Mat4::createScale(3, 3));
    EXPECT_EQ(director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW), shifted);
}

TEST_F(GameLayerTest, PointerEventsReachTheHandlersAndNothingElse) {
    cocos2d::EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    using Mouse = cocos2d::EventMouse::MouseEventType;
    // MOUSE_MOVE is sent along with the others to show that it adds no entry.
    for (Mouse type : {Mouse::MOUSE_DOWN, Mouse::MOUSE_UP, Mouse::MOUSE_SCROLL, Mouse::MOUSE_MOVE}) {
        cocos2d::EventMouse event(type);
        event.setCursorPosition(100, 100);
        dispatcher->dispatchEvent(&event);
    }
    cocos2d::Touch touch(0, cocos2d::Vec2(50, 50));
    using Code = cocos2d::EventTouch::EventCode;
    // One touch goes through its phases in order, and CANCELLED comes last, so a callback wrongly
    // tied to it would add a seventh entry.
    for (Code code : {Code::BEGAN, Code::MOVED, Code::ENDED, Code::CANCELLED}) {
        cocos2d::EventTouch event(code, {&touch});
        dispatcher->dispatchEvent(&event);
    }
    // Comparing the whole list checks order and count together: eight events go out and six
    // entries come back, so no handler ran twice and no mouse event also arrived as a touch.
    EXPECT_EQ(probe->events, (std::vector<std::string>{"down", "up", "scroll", "began", "moved", "ended"}))
        << "moves and cancelled touches have no listener callback";
}

}  // namespace
