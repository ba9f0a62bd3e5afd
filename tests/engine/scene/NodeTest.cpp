// The scene graph's visit order and the transforms it builds.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/AutoreleasePool.h"
#include "engine/renderer/Renderer.h"
#include "engine/scene/Director.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"

using namespace cocos2d;

namespace {

// A node that notes its name in a shared log when it draws, with the model-view matrix it saw.
class LoggingNode : public Node {
public:
    static LoggingNode* create(std::string name, std::vector<std::string>* log) {
        auto* node = new LoggingNode();
        node->_name = std::move(name);
        node->_log = log;
        node->autorelease();
        return node;
    }
    void draw(Renderer*, const Mat4& transform, uint32_t) override {
        if (_log) _log->push_back(_name);
        drawTransform = transform;
        stackTop = Director::getInstance()->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    }
    Mat4 drawTransform;
    Mat4 stackTop;

private:
    std::string _name;
    std::vector<std::string>* _log = nullptr;
};

class SceneGraphTest : public ::testing::Test {
protected:
    void TearDown() override { Director::destroyInstance(); }

    std::string visitOrder(Node* root) {
        log.clear();
        Renderer renderer;
        root->visit(&renderer, Mat4(), 0);
        std::string out;
        for (const std::string& name : log)
            out += (out.empty() ? "" : " ") + name;
        return out;
    }

    std::vector<std::string> log;
};

TEST_F(SceneGraphTest, ChildrenAreVisitedByZOrderThenArrivalAndNegativesComeBeforeTheParent) {
    LoggingNode* root = LoggingNode::create("root", &log);
    root->retain();
    root->addChild(LoggingNode::create("a0", &log));       // z 0, first
    root->addChild(LoggingNode::create("b2", &log), 2);    // z 2
    root->addChild(LoggingNode::create("c-1", &log), -1);  // z -1
    root->addChild(LoggingNode::create("d0", &log), 0);    // z 0, after a0
    auto* e = LoggingNode::create("e-5", &log);
    root->addChild(e, -5);
    auto* f = LoggingNode::create("f1", &log);
    f->setLocalZOrder(1);
    root->addChild(f);  // the child's own z-order
    f->addChild(LoggingNode::create("f.g-1", &log), -1);
    EXPECT_EQ(visitOrder(root), "e-5 c-1 root a0 d0 f.g-1 f1 b2");

    // Changing a z-order reorders at the next visit; ties keep the order of arrival.
    e->setLocalZOrder(3);
    EXPECT_EQ(visitOrder(root), "c-1 root a0 d0 f.g-1 f1 b2 e-5");
    root->release();
}

TEST_F(SceneGraphTest, InvisibleNodesAndTheirChildrenAreNotDrawn) {
    LoggingNode* root = LoggingNode::create("root", &log);
    root->retain();
    auto* hidden = LoggingNode::create("hidden", &log);
    hidden->addChild(LoggingNode::create("child", &log));
    root->addChild(hidden);
    hidden->setVisible(false);
    EXPECT_EQ(visitOrder(root), "root");
    hidden->setVisible(true);
    EXPECT_EQ(visitOrder(root), "root hidden child");
    root->release();
}

struct TransformCase {
    const char* what;
    Vec2 position;
    float rotation;  // degrees, clockwise on screen
    float scaleX, scaleY;
    Vec2 anchor;
    Size content;
    Vec2 local;     // a point in node space
    Vec2 expected;  // where it lands in the parent
};

class NodeTransformTest : public ::testing::TestWithParam<TransformCase> {
protected:
    void TearDown() override { Director::destroyInstance(); }
};

TEST_P(NodeTransformTest, MapsNodePointsIntoTheParent) {
    const TransformCase& c = GetParam();
    Node* node = Node::create();
    node->setPosition(c.position);
    node->setRotation(c.rotation);
    node->setScale(c.scaleX, c.scaleY);
    node->setAnchorPoint(c.anchor);
    node->setContentSize(c.content);
    const Vec2 p = node->getNodeToParentTransform().transformPoint(c.local);
    EXPECT_NEAR(p.x, c.expected.x, 1e-3f) << c.what;
    EXPECT_NEAR(p.y, c.expected.y, 1e-3f) << c.what;
    const Vec2 back = node->convertToNodeSpace(p);
    EXPECT_NEAR(back.x, c.local.x, 1e-3f) << c.what << " (back to node space)";
    EXPECT_NEAR(back.y, c.local.y, 1e-3f) << c.what << " (back to node space)";
    AutoreleasePool::getInstance()->clear();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NodeTransformTest,
    ::testing::Values(
        TransformCase{"translation", {100, 50}, 0, 1, 1, {0, 0}, {0, 0}, {3, 4}, {103, 54}},
        // +90 degrees is clockwise on screen: the node's +x axis points down (-y).
        TransformCase{"rotation +90 turns +x down", {0, 0}, 90, 1, 1, {0, 0}, {0, 0}, {10, 0}, {0, -10}},
        TransformCase{"rotation +90 turns +y right", {0, 0}, 90, 1, 1, {0, 0}, {0, 0}, {0, 10}, {10, 0}},
        TransformCase{"rotation -90 turns +x up", {0, 0}, -90, 1, 1, {0, 0}, {0, 0}, {10, 0}, {0, 10}},
        TransformCase{"scale x and y", {0, 0}, 0, 2, 3, {0, 0}, {0, 0}, {1, 1}, {2, 3}},
        // The anchor point (in units of the content size) lands on the position.
        TransformCase{
            "anchor lands on position", {200, 100}, 0, 1, 1, {0.5f, 0.5f}, {40, 20}, {20, 10}, {200, 100}},
        TransformCase{
            "corner relative to anchor", {200, 100}, 0, 1, 1, {0.5f, 0.5f}, {40, 20}, {0, 0}, {180, 90}},
        // Rotation and scale turn about the anchor.
        TransformCase{"rotate and scale about the anchor",
                      {200, 100},
                      90,
                      2,
                      2,
                      {0.5f, 0.5f},
                      {40, 20},
                      {40, 10},
                      {200, 60}},
        TransformCase{"anchor (1, 0)", {0, 0}, 0, 1, 1, {1, 0}, {30, 30}, {30, 0}, {0, 0}}));

TEST_F(SceneGraphTest, TransformsChainThroughParentsAndReachDrawAndTheMatrixStack) {
    Scene* scene = Scene::create();
    scene->retain();
    auto* parent = LoggingNode::create("parent", &log);
    parent->setPosition(100, 100);
    parent->setRotation(90);
    parent->setScale(2);
    auto* child = LoggingNode::create("child", &log);
    child->setPosition(10, 0);
    parent->addChild(child);
    scene->addChild(parent);

    // Child origin: 10 along the parent's x axis, which points down, scaled 2: (100, 80).
    const Vec2 world = child->convertToWorldSpace(Vec2(0, 0));
    EXPECT_NEAR(world.x, 100.0f, 1e-3f);
    EXPECT_NEAR(world.y, 80.0f, 1e-3f);
    // A point one unit along the child's x axis: also down, scaled 2.
    const Vec2 along = child->convertToWorldSpace(Vec2(1, 0));
    EXPECT_NEAR(along.x, 100.0f, 1e-3f);
    EXPECT_NEAR(along.y, 78.0f, 1e-3f);

    Renderer renderer;
    const Mat4 before = Director::getInstance()->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    scene->visit(&renderer, Mat4(), 0);
    const Vec2 drawn = child->drawTransform.transformPoint(Vec2(0, 0));
    EXPECT_NEAR(drawn.x, 100.0f, 1e-3f);
    EXPECT_NEAR(drawn.y, 80.0f, 1e-3f);
    // Draw code that reads the Director's model-view stack sees the node's own transform ...
    EXPECT_EQ(child->stackTop, child->drawTransform);
    EXPECT_EQ(parent->stackTop, parent->drawTransform);
    // ... and the visit leaves the stack as it found it.
    EXPECT_EQ(Director::getInstance()->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW), before);
    scene->release();
}

TEST_F(SceneGraphTest, ChildrenAreRetainedByTheirParentAndReleasedWithIt) {
    Node* parent = Node::create();
    parent->retain();
    Node* child = Node::create();
    child->retain();  // our own reference, to watch the count
    parent->addChild(child);
    AutoreleasePool::getInstance()->clear();
    EXPECT_EQ(child->getReferenceCount(), 2u);
    EXPECT_EQ(child->getParent(), parent);

    parent->removeChild(child, true);
    EXPECT_EQ(child->getParent(), nullptr);
    EXPECT_EQ(child->getReferenceCount(), 1u);

    parent->addChild(child);
    parent->release();  // destroys the parent, which releases the child and forgets being its parent
    EXPECT_EQ(child->getReferenceCount(), 1u);
    EXPECT_EQ(child->getParent(), nullptr);
    child->release();
}

TEST_F(SceneGraphTest, SceneAndLayerCoverTheWindowFromTheLowerLeft) {
    // Without a view the window size is zero; the anchor is what matters here.
    Scene* scene = Scene::create();
    EXPECT_EQ(scene->getAnchorPoint(), Vec2(0, 0));
    EXPECT_EQ(scene->getContentSize(), Director::getInstance()->getWinSize());
    EXPECT_EQ(Node::create()->getResourceName(), "");
    AutoreleasePool::getInstance()->clear();
}

}  // namespace
