// Per-frame updates: when they start, their order, and nodes that go away during the update loop.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/base/AutoreleasePool.h"
#include "engine/scene/Director.h"
#include "engine/scene/FrameGate.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"

using namespace cocos2d;

namespace {

// Steps the Director one frame at a time without drawing and compares what ran with an expected
// string. Tickers append their name when updated and "~" plus the name when destroyed, and the
// gate appends its own calls, so one string shows updates, destructions and gate calls in order.
// frame() empties this shared log, runs a frame and joins the entries. The log is global because
// nodes can still die in TearDown, when a test's locals are gone.
std::vector<std::string> g_log;

// A node that logs its updates and runs an optional action during them.
class Ticker : public Node {
public:
    static Ticker* create(std::string name) {
        // The caller owns no reference to the result. A test must give the node a parent or retain
        // it if it has to outlive the autorelease pool's next clearing.
        auto* node = new Ticker();
        node->_name = std::move(name);
        node->autorelease();
        return node;
    }
    void update(float dt) override {
        g_log.push_back(_name);
        lastDt = dt;
        // The action may destroy this node (and so `onUpdate`): run a copy.
        if (onUpdate) {
            std::function<void()> action = onUpdate;
            action();
        }
    }
    std::function<void()> onUpdate;
    // Starts at a value that no test passes as a frame time, so a node that was never updated can
    // be told from one that was.
    float lastDt = -1.0f;
    // Logging here puts the moment of destruction among the updates, so a test can check that a
    // node died inside the loop and not after it.
    ~Ticker() override { g_log.push_back("~" + _name); }

private:
    std::string _name;
};

class SchedulingTest : public ::testing::Test {
protected:
    // The fixture keeps a plain pointer and retains nothing, so `scene` must not be used once the
    // Director has been destroyed.
    void SetUp() override {
        g_log.clear();
        scene = Scene::create();
        Director::getInstance()->runWithScene(scene);
    }
    // One test destroys the Director itself, so this may be the second call in a row.
    void TearDown() override { Director::destroyInstance(); }

    // One frame without drawing; returns the updates it ran.
    std::string frame(float dt = 1.0f / 60) {
        // Anything logged between two frames, such as a destructor, is dropped here and does not
        // show in the result.
        g_log.clear();
        Director::getInstance()->runFrame(dt, false);
        std::string out;
        for (const std::string& s : g_log)
            out += (out.empty() ? "" : " ") + s;
        return out;
    }

    Scene* scene = nullptr;
};

TEST_F(SchedulingTest, UpdatesScheduledBeforeRunningStartOnEnterInOrderOfScheduling) {
    Ticker* a = Ticker::create("a");
    Ticker* b = Ticker::create("b");
    Ticker* c = Ticker::create("c");
    // Scheduled c, a, b (as init() would, before the node runs); added in another order.
    c->scheduleUpdate();
    a->scheduleUpdate();
    b->scheduleUpdate();
    Node* holder = Node::create();
    // Tree order will be c, b, a while scheduling order is c, a, b. The expected "c a b" therefore
    // holds only if scheduling decides the order and entering the scene does not.
    holder->addChild(b);
    holder->addChild(a);
    // holder and c have no parent during the first frame, so they need a reference of their own to
    // be sure to survive it. holder in turn keeps a and b.
    holder->retain();
    c->retain();
    EXPECT_EQ(frame(), "") << "not in the running scene yet";
    scene->addChild(c);
    scene->addChild(holder);
    EXPECT_EQ(frame(0.25f), "c a b");
    EXPECT_FLOAT_EQ(a->lastDt, 0.25f);
    EXPECT_EQ(frame(), "c a b") << "once per frame";
    holder->release();
    c->release();
}

TEST_F(SchedulingTest, RemovingWithCleanupStopsUpdatesOfTheNodeAndItsChildren) {
    Ticker* parent = Ticker::create("parent");
    parent->scheduleUpdate();
    Ticker* child = Ticker::create("child");
    child->scheduleUpdate();
    parent->addChild(child);
    // The scene's reference goes with each removeChild, so the test holds one to be able to look
    // at parent and add it again.
    parent->retain();
    scene->addChild(parent);
    EXPECT_EQ(frame(), "parent child");

    // Without cleanup the updates pause off the scene and resume when the node returns.
    scene->removeChild(parent, false);
    EXPECT_EQ(frame(), "");
    scene->addChild(parent);
    EXPECT_EQ(frame(), "parent child");

    // Cleanup has to reach down to the child as well. Adding the parent again then brings back
    // neither update, unlike the removal without cleanup above.
    scene->removeChild(parent, true);
    EXPECT_FALSE(parent->isUpdateScheduled());
    EXPECT_FALSE(child->isUpdateScheduled());
    scene->addChild(parent);
    EXPECT_EQ(frame(), "") << "cleanup unscheduled them for good";
    parent->release();
}

TEST_F(SchedulingTest, NodesRemovedAndDestroyedDuringTheLoopAreNeitherCalledNorSkippingOthers) {
    Ticker* n[5];
    const char* names[5] = {"n0", "n1", "n2", "n3", "n4"};
    for (int i = 0; i < 5; ++i) {
        n[i] = Ticker::create(names[i]);
        n[i]->scheduleUpdate();
        scene->addChild(n[i]);
    }
    EXPECT_EQ(frame(), "n0 n1 n2 n3 n4");

    // n2 removes (and so destroys) n3, which has not updated yet this frame, n0, which has, and itself.
    n[2]->onUpdate = [this, &n] {
        // Each removal tries the loop differently. n3 is next in line and must be passed over, n0
        // lies behind the current position and must not shift it so that n4 is missed, and n2 dies
        // while its own update is still on the call stack.
        scene->removeChild(n[3], true);
        scene->removeChild(n[0], true);
        scene->removeChild(n[2], true);
    };
    // The three "~" entries stand before n4, so the nodes die inside the action itself: the scene
    // held their last references.
    EXPECT_EQ(frame(), "n0 n1 n2 ~n3 ~n0 ~n2 n4");
    EXPECT_EQ(frame(), "n1 n4");
}

TEST_F(SchedulingTest, NodesScheduledDuringTheLoopStartNextFrame) {
    Ticker* a = Ticker::create("a");
    a->scheduleUpdate();
    scene->addChild(a);
    Ticker* late = Ticker::create("late");
    scene->addChild(late);
    Ticker* fresh = nullptr;
    // This runs in both frames. The second call to late->scheduleUpdate() finds it already
    // scheduled and must not add it twice, and the check on `fresh` keeps that node from being
    // created again.
    a->onUpdate = [&] {
        late->scheduleUpdate();
        if (!fresh) {
            fresh = Ticker::create("fresh");
            fresh->scheduleUpdate();
            scene->addChild(fresh);
        }
    };
    EXPECT_EQ(frame(), "a");
    EXPECT_EQ(frame(), "a late fresh");
}

TEST_F(SchedulingTest, UnschedulingAndReschedulingWithinTheLoopNeverRunsANodeTwice) {
    Ticker* a = Ticker::create("a");
    Ticker* b = Ticker::create("b");
    a->scheduleUpdate();
    b->scheduleUpdate();
    scene->addChild(a);
    scene->addChild(b);
    // a has already had its turn and b is in the middle of its own. Both are scheduled anew during
    // the loop, yet neither may run again before the next frame. Rescheduling a before b keeps the
    // order "a b".
    b->onUpdate = [&] {
        a->unscheduleUpdate();
        a->scheduleUpdate();
        b->unscheduleUpdate();
        b->scheduleUpdate();
    };
    EXPECT_EQ(frame(), "a b");
    EXPECT_EQ(frame(), "a b");
}

TEST_F(SchedulingTest, DestroyingTheDirectorExitsTheSceneAndReleasesItsNodes) {
    Ticker* a = Ticker::create("a");
    a->scheduleUpdate();
    scene->addChild(a);
    EXPECT_EQ(frame(), "a");
    // Drops the "a" of the frame above, so the single entry expected below proves one destruction
    // and no further update on the way out.
    g_log.clear();
    Director::destroyInstance();
    ASSERT_EQ(g_log.size(), 1u);
    EXPECT_EQ(g_log[0], "~a");
}

// A gate that admits the frames it is told to, with a frame time of its own, and logs what it is told.
class LoggingGate : public FrameGate {
public:
    // Writes the frame time only when admitting, and what it writes replaces the time given to
    // runFrame.
    bool admitFrame(float* dt) override {
        g_log.push_back(admit ? "admit" : "hold");
        if (admit) *dt = 0.25f;
        return admit;
    }
    void frameUpdated() override { g_log.push_back("updated"); }
    // Counts down as it is asked: with `more` at 2 it answers true, true, false, which makes three
    // updates in one frame.
    bool moreUpdates() override {
        if (more <= 0) return false;
        --more;
        return true;
    }
    bool admit = false;
    /// Further frames' updates to run within the frame (catching up).
    int more = 0;
};

TEST_F(SchedulingTest, AFrameGateHoldsUpdatesBackAndGivesTheFrameTimeOfTheFramesItAdmits) {
    Ticker* a = Ticker::create("a");
    scene->addChild(a);
    a->scheduleUpdate();
    LoggingGate gate;
    Director* director = Director::getInstance();
    director->setFrameGate(&gate);
    std::vector<float> started;
    director->setFrameStartCallback([&](float dt) { started.push_back(dt); });
    EXPECT_EQ(frame(), "hold") << "a held frame runs no update";
    EXPECT_TRUE(started.empty()) << "nor does a frame observer hear of it";
    gate.admit = true;
    // The frame is run with 1.0, but both the node and the start callback must see the gate's
    // 0.25.
    EXPECT_EQ(frame(1.0f), "admit a updated");
    EXPECT_EQ(a->lastDt, 0.25f);
    EXPECT_EQ(started, std::vector<float>{0.25f});
    // The gate and `started` are locals of this test, while the Director lives until TearDown.
    // Both hooks must be taken off before they go out of scope.
    director->setFrameGate(nullptr);
    director->setFrameStartCallback({});
    EXPECT_EQ(frame(0.5f), "a");
    EXPECT_EQ(a->lastDt, 0.5f);
}

TEST_F(SchedulingTest, AGateCatchingUpRunsSeveralFramesUpdatesInOneFrameEachAdmittedOnItsOwn) {
    Ticker* a = Ticker::create("a");
    scene->addChild(a);
    a->scheduleUpdate();
    LoggingGate gate;
    Director* director = Director::getInstance();
    director->setFrameGate(&gate);
    std::vector<float> started;
    director->setFrameStartCallback([&](float dt) { started.push_back(dt); });
    gate.admit = true;
    gate.more = 2;
    // The first pass comes from the frame itself and two more from `more`. Each goes through
    // admit, update and updated in full.
    EXPECT_EQ(frame(), "admit a updated admit a updated admit a updated");
    EXPECT_EQ(started, (std::vector<float>{0.25f, 0.25f, 0.25f}))
        << "every frame run is one a recorder hears of";
    gate.more = 3;
    gate.admit = false;
    EXPECT_EQ(frame(), "hold") << "a held frame asks for no more";
    // moreUpdates() lowers a positive count whenever it is called, so an unchanged 3 proves that
    // it was not asked.
    EXPECT_EQ(gate.more, 3);
    director->setFrameGate(nullptr);
    director->setFrameStartCallback({});
}

}  // namespace
