// The invariant checker on a real game: silent while the rules hold, and naming the rule, the frame and
// the objects when a grid, a weld, a ring, a body or a player's record is made wrong on purpose.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "fixtures/GameTest.h"
#include "game/InvariantChecker.h"
#include "game/Player.h"
#include "objects/DestructiblePObject.h"

namespace {

// The helpers look their objects up afresh on each call, so a case's make and mend reach the same
// part only as long as the grid and the loose ring keep their order between them.
class InvariantCheckerTest : public GameTest {
protected:
    /// A part of player 0's ship other than the heart, with a welded neighbour.
    DestructiblePObject* shipPart() {
        // Tries right, left, up and down of the heart and returns the first part found, or null if
        // the heart stands alone.
        Player& p = *layer->players[0];
        for (auto [dx, dy] : {std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -1}})
            if (DestructiblePObject* part = p.partAt(Player::kHeartX + dx, Player::kHeartY + dy)) return part;
        return nullptr;
    }
    DestructiblePObject* heart() { return layer->players[0]->partAt(Player::kHeartX, Player::kHeartY); }
    // Takes the first entry of the ring, which must not be empty; the test asserts that before
    // using it.
    DestructiblePObject* loosePart() { return DestructiblePObject::fromStateLink(layer->looseParts.next); }
    b2Joint* weldBetween(DestructiblePObject* a, DestructiblePObject* b) {
        // Box2D keeps a list of joint edges per body, so walking a's list is enough to find a
        // joint to b. Null means they are not joined.
        for (b2JointEdge* e = a->body->GetJointList(); e; e = e->next)
            if (e->other == b->body) return e->joint;
        return nullptr;
    }
    b2Joint* weld(DestructiblePObject* a, DestructiblePObject* b) {
        // Goes straight to Box2D instead of through the player's own welding, which lets a test
        // join parts twice or join parts that are not neighbours. The caller must destroy the
        // joint again.
        b2WeldJointDef def;
        def.Initialize(a->body, b->body, a->body->GetPosition());
        return layer->world->CreateJoint(&def);
    }
};

TEST_F(InvariantCheckerTest, NamesEachBrokenRuleAndIsSilentOnceItIsMended) {
    launch("0 0 connect\n");
    step(Player::kRespawnFrames + 10);
    ASSERT_TRUE(layer->players[0]->alive);
    ASSERT_NE(shipPart(), nullptr);
    ASSERT_FALSE(layer->looseParts.empty());
    // The baseline must be silent, or a later fault could not be put down to the case that made
    // it. The 42 is an arbitrary frame number that the messages must repeat.
    ASSERT_EQ(InvariantChecker::check(*layer, 42), "") << "a game as it runs breaks no rule";

    Player& p = *layer->players[0];
    // Both variables carry state from a case's make to its mend. The lambdas capture them by
    // reference, so they are declared before the table and outlive it.
    b2Joint* extra = nullptr;
    b2Vec2 savedVelocity;
    struct Case {
        const char* rule;
        std::function<void()> make, mend;
        std::string mentions;
    };
    // The expected texts are built here, while the game is still whole, so the ids in them are
    // those of the parts about to be damaged. Cell (43,43) is the heart's (40, 40) plus 3 each
    // way.
    const Case cases[] = {
        {"a part in a cell it does not record",
         [&] { p.grid[Player::kHeartX + 3][Player::kHeartY + 3] = shipPart(); },
         [&] { p.grid[Player::kHeartX + 3][Player::kHeartY + 3] = nullptr; },
         "part " + std::to_string(shipPart()->id) + " in cell (43,43)"},
        {"neighbours welded twice", [&] { extra = weld(heart(), shipPart()); },
         [&] { layer->world->DestroyJoint(extra); }, "are welded twice"},
        {"a weld between parts that are not neighbours", [&] { extra = weld(shipPart(), loosePart()); },
         [&] { layer->world->DestroyJoint(extra); }, "which are not grid neighbours"},
        {"neighbours not welded", [&] { layer->world->DestroyJoint(weldBetween(heart(), shipPart())); },
         [&] {
             // shipPart() searches the grid and not the joints, so it still finds the part whose
             // weld was just destroyed.
             const DestructiblePObject* part = shipPart();
             p.weldToNeighbours(part->gridX, part->gridY);
         },
         "are not welded"},
        {"a loose part with an owner", [&] { loosePart()->owner = 0; }, [&] { loosePart()->owner = -1; },
         "loose part " + std::to_string(loosePart()->id) + " has an owner"},
        {"a dead player with a heart", [&] { p.alive = false; }, [&] { p.alive = true; },
         "player 0 is dead with"},
        {"a body that is not finite",
         [&] {
             // The velocity is saved first because NaN cannot be undone by arithmetic. No frame
             // runs before the mend, so the physics step does not see it.
             savedVelocity = loosePart()->body->GetLinearVelocity();
             loosePart()->body->SetLinearVelocity(b2Vec2(std::nanf(""), 0));
         },
         [&] { loosePart()->body->SetLinearVelocity(savedVelocity); }, "has a body that is not finite"},
    };
    // Cases run one after another on the same game, so each mend must restore it fully. The silent
    // check at the end of a round is also the clean start of the next.
    for (const Case& c : cases) {
        c.make();
        const std::string fault = InvariantChecker::check(*layer, 42);
        EXPECT_EQ(fault.rfind("frame 42: ", 0), 0u) << c.rule << ": " << fault;
        EXPECT_NE(fault.find(c.mentions), std::string::npos) << c.rule << ": " << fault;
        c.mend();
        EXPECT_EQ(InvariantChecker::check(*layer, 42), "") << "mended: " << c.rule;
    }
}

}  // namespace
