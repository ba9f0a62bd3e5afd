// Objects and their bodies and nodes: ownership, placement of nodes on bodies, the visual list.
#include <gtest/gtest.h>

#include <string>

#include "engine/scene/Director.h"
#include "engine/scene/Sprite.h"
#include "engine/textures/TextureCache.h"
#include "fixtures/GameTest.h"
#include "objects/CollisionHandler.h"
#include "objects/DestructiblePObject.h"
#include "objects/PObject.h"

namespace {

// Checks how an object ties a physics body to the scene nodes that show it. Construction creates
// the body with its fixtures, attaches the nodes and places them; syncVisuals moves them after the
// body; deletion removes body, nodes and ring link together. Body positions are in metres and node
// positions in points, 24 to the metre, and angles change from counter-clockwise radians to
// clockwise degrees. Reference counts and parents of the nodes show who still holds them.
class PObjectTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        launch();
        emptyWorld();
    }

    /// A dynamic body at `position` with `angle`, shown by `node` (may be null) with `params`.
    PObject* make(b2Vec2 position, float angle, cocos2d::Node* node, const VisParams& params = VisParams()) {
        b2BodyDef def;
        def.type = b2_dynamicBody;
        def.position = position;
        def.angle = angle;
        b2CircleShape circle;
        circle.m_radius = 0.5f;
        b2FixtureDef fixture;
        fixture.shape = &circle;
        fixture.density = 1.0f;
        // Shape and definitions are locals, which is fine because Box2D clones the shape when it
        // creates a fixture.
        auto* object = new PObject(layer->world, def, {fixture}, NodeVis(node, layer), params);
        // The constructor does not put the object into the layer's ring, so it is linked here;
        // deleting the object takes it out again.
        object->objectLink().linkBack(layer->objects);
        return object;
    }

    static cocos2d::Sprite* sprite() { return cocos2d::Sprite::create("field.png"); }
};

TEST_F(PObjectTest, BodyPointsBackAndTheCallersDefinitionIsUnchanged) {
    b2BodyDef def;
    def.type = b2_dynamicBody;
    def.position.Set(1.0f, 2.0f);
    b2PolygonShape box;
    box.SetAsBox(0.5f, 0.5f);
    b2FixtureDef fixture;
    fixture.shape = &box;
    // Passing the same fixture definition twice must give two separate fixtures. This object is
    // never linked into the layer's ring, so the test deletes it itself.
    auto* object = new PObject(layer->world, def, {fixture, fixture}, NodeVis(), VisParams());
    EXPECT_EQ(def.userData.pointer, 0u) << "the caller's body definition must not be changed";
    // The body leads back to its object although the caller's user data stays zero, so one
    // definition can serve for several objects.
    EXPECT_EQ(PObject::fromBody(object->body), object);
    int fixtures = 0;
    for (b2Fixture* f = object->body->GetFixtureList(); f; f = f->GetNext())
        ++fixtures;
    EXPECT_EQ(fixtures, 2);
    EXPECT_TRUE(object->visuals.empty()) << "a vis without a node attaches nothing";
    EXPECT_EQ(object->collisionHandler, &defaultCollisionHandler);
    EXPECT_EQ(object->kind, PObject::Kind::Plain);
    EXPECT_EQ(DestructiblePObject::of(object), nullptr) << "a plain object is no destructible one";
    delete object;
}

TEST_F(PObjectTest, DeletionRemovesBodyNodesAndRingLink) {
    cocos2d::Sprite* node = sprite();
    node->retain();  // to watch it after the object is gone
    PObject* object = make(b2Vec2(3, 3), 0.0f, node);
    ASSERT_EQ(node->getParent(), layer);
    EXPECT_EQ(node->getReferenceCount(), 4u) << "ours, the autorelease pool's, the parent's and the entry's";
    const int bodies = layer->world->GetBodyCount();
    delete object;
    EXPECT_EQ(layer->world->GetBodyCount(), bodies - 1);
    EXPECT_EQ(node->getParent(), nullptr);
    // The parent's and the visual entry's references went with the object; ours and the
    // autorelease pool's remain.
    EXPECT_EQ(node->getReferenceCount(), 2u);
    EXPECT_TRUE(layer->objects.empty());
    node->release();
}

// One body pose and vis placement with the node pose they must give. `bodyPosition` and `offset`
// are in metres, `bodyAngle` and `rotation` in radians counter-clockwise. The offset turns with
// the body before it is scaled: at a quarter turn (1, 0) becomes (0, 1), which is 24 points up.
struct PlacementCase {
    b2Vec2 bodyPosition;
    float bodyAngle;
    b2Vec2 offset;
    float rotation;
    cocos2d::Vec2 expectedPosition;  // points
    float expectedRotation;          // degrees, clockwise

    // GoogleTest finds this by argument-dependent lookup and prints the pose for a failing case
    // instead of raw bytes.
    friend void PrintTo(const PlacementCase& c, std::ostream* os) {
        *os << "body at (" << c.bodyPosition.x << ", " << c.bodyPosition.y << ") angle " << c.bodyAngle;
    }
};

class Placement : public PObjectTest, public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(Placement, NodeFollowsTheBody) {
    const PlacementCase& c = GetParam();
    VisParams params;
    params.offset = c.offset;
    params.rotation = c.rotation;
    cocos2d::Sprite* node = sprite();
    // Neither a step nor syncVisuals follows, so construction alone must have placed the node.
    make(c.bodyPosition, c.bodyAngle, node, params);
    EXPECT_NEAR(node->getPosition().x, c.expectedPosition.x, 1e-4);
    EXPECT_NEAR(node->getPosition().y, c.expectedPosition.y, 1e-4);
    EXPECT_NEAR(node->getRotation(), c.expectedRotation, 1e-4);
}

INSTANTIATE_TEST_SUITE_P(Cases, Placement,
                         ::testing::Values(
                             // Quarter turn: the offset (1, 0) turns to (0, 1) metres.
                             PlacementCase{{0, 0}, 1.5707964f, {1, 0}, 0.0f, {0, 24}, -90.0f},
                             PlacementCase{{2, 1}, 0.0f, {0, 0}, 0.0f, {48, 24}, 0.0f},
                             PlacementCase{{2, 1}, 0.0f, {0, 0}, 0.5f, {48, 24}, -0.5f * 57.29578f}),
                         [](const ::testing::TestParamInfo<PlacementCase>& info) {
                             // The suffix must be unique within the suite and made of letters,
                             // digits or underscores; the index ensures both.
                             return "case" + std::to_string(info.index);
                         });

TEST_F(PObjectTest, AppearanceScalesTintsAndFlips) {
    VisParams params;
    params.scaleX = 1.0f / 64;
    params.scaleY = 1.0f;
    params.color = cocos2d::Color4B(255, 0, 0, 128);
    params.flipX = true;
    cocos2d::Sprite* node = sprite();
    make(b2Vec2(1, 1), 0.0f, node, params);
    // The given scale is multiplied by 24 points per metre: 1/64 becomes 0.375, and 1 becomes 24.
    EXPECT_FLOAT_EQ(node->getScaleX(), 24.0f / 64);
    EXPECT_FLOAT_EQ(node->getScaleY(), 24.0f);
    EXPECT_EQ(node->getColor(), cocos2d::Color3B(255, 0, 0));
    EXPECT_EQ(node->getOpacity(), 128);
    EXPECT_TRUE(node->isFlippedX());
}

TEST_F(PObjectTest, SleepingBodyKeepsItsNodesWhereTheyWere) {
    cocos2d::Sprite* node = sprite();
    PObject* object = make(b2Vec2(1, 1), 0.0f, node);
    object->body->SetAwake(false);
    // Box2D does not wake a body on SetTransform, so it is still asleep when syncVisuals runs and
    // the node stays at (1, 1) metres, 24 points each way.
    object->body->SetTransform(b2Vec2(5, 5), 1.0f);
    object->syncVisuals();
    EXPECT_EQ(node->getPosition(), cocos2d::Vec2(24, 24)) << "a sleeping body's node must not move";
    object->body->SetAwake(true);
    object->syncVisuals();
    EXPECT_NEAR(node->getPosition().x, 120.0f, 1e-4);
    // The body was woken above and is not put back to sleep, so being disabled is what must hold
    // the node at 120 instead of 48.
    object->body->SetEnabled(false);
    object->body->SetTransform(b2Vec2(2, 2), 0.0f);
    object->syncVisuals();
    EXPECT_NEAR(node->getPosition().x, 120.0f, 1e-4) << "nor a disabled body's";
}

TEST_F(PObjectTest, DetachTrailingVisTakesOnlyTrailingEntriesOfThatNode) {
    cocos2d::Sprite* a = sprite();
    cocos2d::Sprite* b = sprite();
    PObject* object = make(b2Vec2(1, 1), 0.0f, a);
    object->attachVis(NodeVis(b, layer), VisParams());
    // The list is a, b here. Removal works from the end and stops at the first entry with another
    // node, so asking for `a` removes nothing.
    object->detachTrailingVis(a);
    ASSERT_EQ(object->visuals.size(), 2u) << "a node that is not last is left alone";

    // The same node twice at the end: both go. (Detached first so it can be added again.)
    object->detachTrailingVis(b);
    ASSERT_EQ(object->visuals.size(), 1u);
    EXPECT_EQ(b->getParent(), nullptr);
    // Added straight to the list, bypassing attachVis, so `b` has two entries but no parent;
    // detaching must cope with that. The autorelease pool's reference has kept `b` alive since it
    // was detached.
    object->visuals.emplace_back(b, VisParams());
    object->visuals.emplace_back(b, VisParams());
    object->detachTrailingVis(b);
    ASSERT_EQ(object->visuals.size(), 1u);
    EXPECT_EQ(object->visuals[0].node, a);
}

TEST_F(PObjectTest, GrowingTheVisualListKeepsOneReferencePerEntry) {
    cocos2d::Sprite* node = sprite();
    PObject* object = make(b2Vec2(1, 1), 0.0f, node);
    const unsigned before = node->getReferenceCount();
    // More than the present capacity, so the vector must reallocate. Each entry owns a reference
    // to its node, and moving the entries must neither leak one nor drop one.
    object->visuals.reserve(object->visuals.capacity() * 4 + 8);
    EXPECT_EQ(node->getReferenceCount(), before);
}

TEST_F(PObjectTest, WholeTextureVisMakesANewSpriteEachTime) {
    cocos2d::Texture2D* texture = cocos2d::Director::getInstance()->getTextureCache()->addImage("field.png");
    WholeTextureVis vis(texture, layer);
    cocos2d::Node* first = vis.makeNode();
    cocos2d::Node* second = vis.makeNode();
    ASSERT_NE(first, nullptr);
    // A node can have just one parent, so two objects cannot share a sprite; the texture behind
    // the sprites is shared.
    EXPECT_NE(first, second);
    EXPECT_EQ(static_cast<cocos2d::Sprite*>(first)->getTexture(), texture);
    EXPECT_EQ(static_cast<cocos2d::Sprite*>(second)->getTexture(), texture);
}

}  // namespace
