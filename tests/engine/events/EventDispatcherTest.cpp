// Input from SDL reaching listeners: mapping into points, who hears, in which order, and listeners that
// go away.

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/AutoreleasePool.h"
#include "engine/events/Event.h"
#include "engine/events/EventDispatcher.h"
#include "engine/events/EventListenerMouse.h"
#include "engine/events/EventListenerTouchAllAtOnce.h"
#include "engine/events/Touch.h"
#include "engine/scene/Director.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "tests/support/OffscreenView.h"

using namespace cocos2d;

namespace {

// Feeds input to a fresh running scene and compares what listeners wrote to `log`. Events either
// go through SDL's queue and `pollEvents`, which covers the mapping into points, or are handed
// straight to the dispatcher when only order and lifetime matter.
class EventDispatcherTest : public testsupport::OffscreenViewTest {
protected:
    void SetUp() override {
        OffscreenViewTest::SetUp();
        // Comes after the base SetUp, so that events already queued by then are dropped too and
        // the first `pollEvents` sees only what the test pushed.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        scene = Scene::create();
        Director::getInstance()->runWithScene(scene);
        dispatcher = Director::getInstance()->getEventDispatcher();
    }

    void pushMouseButton(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT) {
        SDL_Event e{};
        e.type = type;
        e.button.windowID = SDL_GetWindowID(view->getWindow());
        e.button.which = 0;
        e.button.button = button;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = 1;
        e.button.x = x;
        e.button.y = y;
        // SDL_PushEvent returns 1 when the event was queued, 0 when a filter dropped it and a
        // negative number on error. A failure here leaves only this helper, not the calling test.
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }

    void pushFinger(Uint32 type, SDL_FingerID finger, float fx, float fy) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.touchId = 1;
        e.tfinger.fingerId = finger;
        e.tfinger.x = fx;
        e.tfinger.y = fy;
        e.tfinger.windowID = SDL_GetWindowID(view->getWindow());
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }

    // A mouse listener on `node` that notes `name` and the event in `log`.
    EventListenerMouse* listen(Node* node, const std::string& name) {
        auto* listener = EventListenerMouse::create();
        // `name` is captured by value, since the handler runs long after `listen` has returned.
        listener->onMouseDown = [this, name](Event* e) {
            auto* m = static_cast<EventMouse*>(e);
            log.push_back(name + " down " + std::to_string(static_cast<int>(m->getCursorX())) + "," +
                          std::to_string(static_cast<int>(m->getCursorY())) + " b" +
                          std::to_string(m->getMouseButton()));
        };
        listener->onMouseUp = [this, name](Event*) { log.push_back(name + " up"); };
        dispatcher->addEventListenerWithSceneGraphPriority(listener, node);
        return listener;
    }

    Scene* scene = nullptr;
    EventDispatcher* dispatcher = nullptr;
    std::vector<std::string> log;
};

TEST_F(EventDispatcherTest, AClickReachesTheListenerInPointsWithYUpAndOnlyForNodesInTheRunningScene) {
    Layer* inScene = Layer::create();
    scene->addChild(inScene);
    Node* outside = Node::create();
    // No parent holds this node yet, so the test keeps its own reference until the release at the
    // end.
    outside->retain();
    listen(inScene, "layer");
    listen(outside, "outside");

    // The window is 1280 x 720, so y 20 from the top becomes 720 - 20 = 700 points from the
    // bottom. SDL's left and right buttons arrive as 0 and 1.
    pushMouseButton(SDL_MOUSEBUTTONDOWN, 100, 20);  // window pixels, y down
    pushMouseButton(SDL_MOUSEBUTTONUP, 100, 20);
    pushMouseButton(SDL_MOUSEBUTTONDOWN, 5, 700, SDL_BUTTON_RIGHT);
    view->pollEvents();
    EXPECT_EQ(log, (std::vector<std::string>{"layer down 100,700 b0", "layer up", "layer down 5,20 b1"}));

    // Once the node is in the running scene, it hears too; once removed, the layer no more.
    scene->addChild(outside);
    scene->removeChild(inScene, true);
    log.clear();
    pushMouseButton(SDL_MOUSEBUTTONDOWN, 640, 360);
    view->pollEvents();
    EXPECT_EQ(log, (std::vector<std::string>{"outside down 640,360 b0"}));
    outside->release();
}

TEST_F(EventDispatcherTest, NodesDrawnOnTopHearFirstAndStoppingEndsTheDispatch) {
    Node* bottom = Node::create();
    Node* top = Node::create();
    Node* under = Node::create();
    // The z orders 1, 0 and -1 decide who hears first. Children and listeners are added in other
    // orders, so neither of those could give the expected result by chance.
    scene->addChild(top, 1);
    scene->addChild(bottom);
    scene->addChild(under, -1);
    listen(bottom, "bottom");
    listen(under, "under");
    EventListenerMouse* topListener = listen(top, "top");

    // This event skips SDL and has no cursor position set, so only the names at the start of the
    // entries are compared.
    EventMouse click(EventMouse::MouseEventType::MOUSE_DOWN);
    dispatcher->dispatchEvent(&click);
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].substr(0, 3), "top");
    EXPECT_EQ(log[1].substr(0, 6), "bottom");
    EXPECT_EQ(log[2].substr(0, 5), "under");

    log.clear();
    // Swaps the handler of a listener that is already registered; it needs no second registration.
    topListener->onMouseDown = [this](Event* e) {
        log.push_back("top stops");
        e->stopPropagation();
    };
    EventMouse again(EventMouse::MouseEventType::MOUSE_DOWN);
    dispatcher->dispatchEvent(&again);
    EXPECT_EQ(log, std::vector<std::string>{"top stops"});
}

TEST_F(EventDispatcherTest, ListenersGoWithTheirNodeEvenWhenTheNodeDiesDuringTheDispatch) {
    Node* victim = Node::create();
    Node* killer = Node::create();
    scene->addChild(victim);
    scene->addChild(killer, 1);  // hears first
    listen(victim, "victim");
    auto* listener = EventListenerMouse::create();
    // The victim's listener is still due to be called in this same dispatch when its node is
    // removed, and it must not be.
    listener->onMouseDown = [this, victim](Event*) {
        log.push_back("killer");
        scene->removeChild(victim, true);  // the scene held the last reference
    };
    dispatcher->addEventListenerWithSceneGraphPriority(listener, killer);
    EXPECT_EQ(dispatcher->getListenerCount(), 2u);
    // Without this drain the pool's pending release would keep the victim alive past
    // `removeChild`, and no node would die during the dispatch.
    AutoreleasePool::getInstance()->clear();  // the scene holds the only references now

    EventMouse click(EventMouse::MouseEventType::MOUSE_DOWN);
    dispatcher->dispatchEvent(&click);
    EXPECT_EQ(log, std::vector<std::string>{"killer"});
    EXPECT_EQ(dispatcher->getListenerCount(), 1u) << "the dead node's listener is gone";

    scene->removeChild(killer, true);
    EXPECT_EQ(dispatcher->getListenerCount(), 0u);
}

TEST_F(EventDispatcherTest, FingersBecomeTouchesInPointsThroughTheAllAtOnceListener) {
    Layer* layer = Layer::create();
    scene->addChild(layer);
    auto* listener = EventListenerTouchAllAtOnce::create();
    // Builds one handler per phase. Keeping the bare `phase` pointer is fine because string
    // literals last for the whole program.
    auto note = [this](const char* phase) {
        return [this, phase](const std::vector<Touch*>& touches, Event*) {
            // One entry per touch, so the log reads the same whether touches arrive together or in
            // separate calls.
            for (Touch* t : touches)
                log.push_back(std::string(phase) + " #" + std::to_string(t->getID()) + " " +
                              std::to_string(static_cast<int>(t->getLocation().x)) + "," +
                              std::to_string(static_cast<int>(t->getLocation().y)));
        };
    };
    listener->onTouchesBegan = note("began");
    listener->onTouchesMoved = note("moved");
    listener->onTouchesEnded = note("ended");
    dispatcher->addEventListenerWithSceneGraphPriority(listener, layer);

    // 0.25 of 1280 is x 320, and y is flipped: (1 - 0.25) * 720 = 540. Touch ids are not SDL's
    // finger ids: fingers 7 and 9 become #0 and #1 in the order they land.
    pushFinger(SDL_FINGERDOWN, 7, 0.25f, 0.25f);  // fractions of the window, y down
    pushFinger(SDL_FINGERDOWN, 9, 0.5f, 0.5f);
    pushFinger(SDL_FINGERMOTION, 7, 0.5f, 0.75f);
    pushFinger(SDL_FINGERUP, 7, 0.5f, 0.75f);
    // Finger 9 is still #1 after finger 7 has lifted: a touch keeps its id until it ends.
    pushFinger(SDL_FINGERUP, 9, 0.5f, 0.5f);
    view->pollEvents();
    EXPECT_EQ(log, (std::vector<std::string>{"began #0 320,540", "began #1 640,360", "moved #0 640,180",
                                             "ended #0 640,180", "ended #1 640,360"}));
}

}  // namespace
