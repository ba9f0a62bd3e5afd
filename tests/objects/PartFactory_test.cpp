// Objects made by name, and the standard part.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <typeinfo>

#include "engine/scene/Sprite.h"
#include "fixtures/GameTest.h"
#include "objects/Cannon.h"
#include "objects/Engine.h"
#include "objects/PartFactory.h"

namespace {

// Checks how a name picks the class of an object, and what the ready-made part for a name consists
// of. Prefix selection is tried through both forms of createPObject, one that makes the body and
// one that takes an existing body, and the exact dynamic type is compared. createPart goes
// further: it gives the part a standard square body, dresses it with visuals and links it into the
// layer's ring, or returns null for a name of no destructible kind. Set-up empties the world, and
// the checks for zero bodies and an empty ring depend on that.
class PartFactoryTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        launch();
        emptyWorld();
    }
};

TEST_F(PartFactoryTest, NamesSelectKindsByPrefix) {
    struct Case {
        const char* name;
        // A type_info can't be copied, but it lives until the program ends, so holding a reference
        // is enough.
        const std::type_info& kind;
    } cases[] = {
        {"destructible_heart", typeid(DestructiblePObject)},
        {"destructible_bullet", typeid(DestructiblePObject)},
        {"destructible_", typeid(DestructiblePObject)},
        {"engine_", typeid(Engine)},
        {"engine_turbo", typeid(Engine)},
        {"cannon_", typeid(Cannon)},
        {"activepart_", typeid(ActivePart)},
        {"asteroid", typeid(PObject)},
        {"xengine_", typeid(PObject)},  // the key only after the first character
        {"Engine_", typeid(PObject)},   // other letter case
        {"engine", typeid(PObject)},    // shorter than the key
        {"", typeid(PObject)},
    };
    b2BodyDef def;
    def.type = b2_dynamicBody;
    for (const Case& c : cases) {
        // No fixtures are needed, since the name alone decides the class.
        PObject* world = createPObject(c.name, layer->world, def, {}, NodeVis(), VisParams());
        // typeid demands the exact class, where a dynamic_cast would also accept a class derived
        // from the expected one.
        EXPECT_EQ(typeid(*world), c.kind) << "world form of '" << c.name << "'";
        delete world;

        // This form adopts a body made by the caller. Deleting the owner below must destroy that
        // body as well.
        b2Body* body = layer->world->CreateBody(&def);
        PObject* owner = createPObject(c.name, body, NodeVis(), VisParams());
        EXPECT_EQ(typeid(*owner), c.kind) << "body form of '" << c.name << "'";
        EXPECT_EQ(owner->body, body);
        EXPECT_EQ(PObject::fromBody(body), owner);
        delete owner;
    }
    // Twelve names in two forms made 24 bodies, and deleting the objects must have removed them
    // all.
    EXPECT_EQ(layer->world->GetBodyCount(), 0);
}

TEST_F(PartFactoryTest, ActivePartDoesNothingWhenActivated) {
    // createPart returns the destructible base, so the cast relies on this prefix giving an
    // ActivePart, as the table above checks.
    auto* part = static_cast<ActivePart*>(createPart("activepart_", b2Vec2(3, 4), 0.0f));
    part->activate(true);
    part->activate(false);
    EXPECT_EQ(part->body->GetLinearVelocity(), b2Vec2(0, 0));
    // The qualified call runs B2GameLayer's own update and bypasses an override in the layer's
    // class. Exact equality afterwards also requires that the step applied no gravity.
    layer->B2GameLayer::update(1 / 60.f);
    EXPECT_EQ(part->body->GetPosition(), b2Vec2(3, 4));
}

struct StandardPart {
    const char* name;
    // Resource names in the order attached, which the test compares entry by entry.
    std::vector<std::string> visuals;
    // Position of the base picture in that list; its overlay must follow directly. The engine has
    // a particle effect in front, so its base is at 1 and its overlay at 2.
    int mainVisIndex;

    friend void PrintTo(const StandardPart& c, std::ostream* os) { *os << c.name; }
};

class StandardParts : public PartFactoryTest, public ::testing::WithParamInterface<StandardPart> {};

TEST_P(StandardParts, AreDressedSquaresInTheObjectRing) {
    const StandardPart& c = GetParam();
    DestructiblePObject* part = createPart(c.name, b2Vec2(3, 4), 0.0f);
    ASSERT_NE(part, nullptr);
    // New objects join at the back of the ring, which is the head's prev.
    EXPECT_EQ(PObjectBase::fromObjectLink(layer->objects.prev), part) << "the part is the newest object";

    b2Body* body = part->body;
    EXPECT_EQ(body->GetType(), b2_dynamicBody);
    EXPECT_EQ(body->GetPosition(), b2Vec2(3, 4));
    const b2Fixture* fixture = body->GetFixtureList();
    ASSERT_NE(fixture, nullptr);
    EXPECT_EQ(fixture->GetNext(), nullptr);
    EXPECT_EQ(fixture->GetDensity(), 1.0f);
    EXPECT_EQ(fixture->GetFriction(), 0.2f);
    // The cast is unchecked and relies on the fixture being a polygon.
    const auto* box = static_cast<const b2PolygonShape*>(fixture->GetShape());
    ASSERT_EQ(box->m_count, 4);
    // Corner 2 of a box made by SetAsBox is (half width, half height), so the square measures 0.9
    // metres a side, slightly less than the one-metre picture.
    EXPECT_FLOAT_EQ(box->m_vertices[2].x, 0.45f);
    EXPECT_FLOAT_EQ(box->m_vertices[2].y, 0.45f);

    std::vector<std::string> visuals;
    for (const AttachedVis& entry : part->visuals)
        visuals.push_back(entry.node->getResourceName());
    EXPECT_EQ(visuals, c.visuals);
    EXPECT_EQ(part->mainVisIndex, c.mainVisIndex);

    // Base and overlay are one metre (24 points) high, children of the layer in the order attached.
    const auto& base = part->visuals[c.mainVisIndex];
    const auto& overlay = part->visuals[c.mainVisIndex + 1];
    EXPECT_EQ(base.node->getParent(), layer);
    EXPECT_EQ(overlay.node->getParent(), layer);
    // The content size is unscaled, so it is multiplied by the scale to get the height on screen.
    EXPECT_NEAR(base.node->getContentSize().height * base.node->getScaleY(), 24.0f, 1e-3);
    EXPECT_EQ(overlay.node->getScaleY(), base.node->getScaleY()) << "the overlay uses the base's scale";
    EXPECT_EQ(overlay.params.color, cocos2d::Color4B::WHITE);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, StandardParts,
    ::testing::Values(StandardPart{"destructible_heart", {"field.png", "empty.png"}, 0},
                      StandardPart{"cannon_", {"field.png", "cowgun.png"}, 0},
                      StandardPart{"engine_", {"particles/LavaFlow.plist", "field.png", "engine.png"}, 1}),
    [](const ::testing::TestParamInfo<StandardPart>& info) {
        std::string name = info.param.name;
        // googletest joins its own names with underscores, so they are taken out:
        // destructible_heart becomes destructibleheart. The results must stay distinct.
        name.erase(std::remove(name.begin(), name.end(), '_'), name.end());
        return name;
    });

TEST_F(PartFactoryTest, ANameOfNoDestructibleKindMakesNoPart) {
    const int bodies = layer->world->GetBodyCount();
    // createPObject turns this same name into a plain PObject, but createPart refuses it, and must
    // do so without leaving a body or a ring link behind.
    EXPECT_EQ(createPart("asteroid", b2Vec2(1, 1), 0.0f), nullptr);
    EXPECT_EQ(layer->world->GetBodyCount(), bodies);
    EXPECT_TRUE(layer->objects.empty());
}

}  // namespace
