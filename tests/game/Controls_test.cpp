// The pad's actions on a ship: groups, cursor, pick, swap, regrouping, turning, self-destruct, markers.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/particles/ParticleSystemQuad.h"
#include "engine/scene/Sprite.h"
#include "game/ShipTest.h"
#include "objects/Cannon.h"
#include "objects/Engine.h"
#include "presentation/PlayerColours.h"

namespace {

/// A pad-script line for pad 0 at `k` frames after the first ship was built (frame 300).
std::string at(int k, const std::string& tokens, int pad = 0) {
    // The frame offset matches the steps a test takes after start(): at(2, "-LB") yields "302 0
    // -LB", which has taken effect once step() has run two frames in all.
    return std::to_string(300 + k) + " " + std::to_string(pad) + " " + tokens + "\n";
}

class ControlsTest : public ShipTest {
protected:
    /// A ship of heart, engine right of it, cannon left, block above; then `script` plays.
    void start(const std::string& script) {
        // The launch comes first because buildShip() lays out parts for the player that it
        // creates. The heart is not in the list, yet tests find it at (40, 40).
        launchWithShip(script);
        buildShip({{41, 40, "engine_"}, {39, 40, "cannon_"}, {40, 41, "destructible_"}}, b2Vec2(10, 10));
    }
    DestructiblePObject* cell(int x, int y) { return player().grid[x][y]; }
    std::pair<int, int> pick() { return {player().pickX, player().pickY}; }
    std::pair<int, int> cursor() { return {player().cursorX, player().cursorY}; }
    cocos2d::Color3B tint(DestructiblePObject* part) {
        // A part can carry several visuals, markers among them, so the colour is read from the
        // main one.
        return part->visuals[part->mainVisIndex].node->getColor();
    }
    // Gives the index of the first group whose ring holds the part, or -1 if none does. Groups 0
    // to 3 belong to A, B, X and Y in that order.
    int groupOf(DestructiblePObject* part) {
        for (int g = 0; g < 4; ++g) {
            bool found = false;
            forEachInRing(player().groups[g], ActivePart::fromGroupLink,
                          [&](ActivePart* a) { found = found || a == part; });
            if (found) return g;
        }
        return -1;
    }
    // pickX and pickY are both -1 while nothing is picked.
    const std::pair<int, int> none{-1, -1};
};

TEST_F(ControlsTest, PickingTheSameCellTwiceDropsItWithoutChange) {
    // The release in frame 2 makes the press in frame 3 a new one. The cursor has not moved, so
    // that press lands on the picked cell itself.
    start(at(1, "+LB") + at(2, "-LB") + at(3, "+LB"));
    DestructiblePObject* heart = cell(40, 40);
    step(1);
    EXPECT_EQ(pick(), (std::pair{40, 40}));
    step(2);
    EXPECT_EQ(pick(), none);
    EXPECT_EQ(cell(40, 40), heart);
}

TEST_F(ControlsTest, TheCursorMovesOnlyOntoParts) {
    // From (40, 40), frame 1 moves to the engine, frame 3 is refused because (42, 40) is empty,
    // frame 4 returns to the heart and frame 5 is refused at (40, 39). Releases between presses
    // make the second RIGHT a new press.
    start(at(1, "+RIGHT") + at(2, "-RIGHT") + at(3, "+RIGHT") + at(4, "-RIGHT +LEFT") + at(5, "-LEFT +DOWN") +
          at(6, "-DOWN +UP +RIGHT"));
    step(1);
    EXPECT_EQ(cursor(), (std::pair{41, 40}));
    step(2);
    EXPECT_EQ(cursor(), (std::pair{41, 40})) << "nothing right of the engine";
    step(1);
    EXPECT_EQ(cursor(), (std::pair{40, 40}));
    step(1);
    EXPECT_EQ(cursor(), (std::pair{40, 40})) << "nothing below the heart";
    // The starting ship has nothing at (41, 41), so the ship is laid out again with a block there
    // before frame 6 presses UP and RIGHT together. Without it the diagonal move would have no
    // part to land on.
    buildShip({{41, 40, "engine_"}, {41, 41, "destructible_"}}, b2Vec2(10, 10));
    step(1);
    EXPECT_EQ(cursor(), (std::pair{41, 41})) << "two directions at once move diagonally";
}

TEST_F(ControlsTest, SwappingTwoPartsExchangesTheirPlaces) {
    // Frame 2 picks the engine at (41, 40). LEFT is pressed twice, in frames 3 and 5, to walk the
    // cursor over the heart to the cannon at (39, 40), and the shoulder press in frame 6 completes
    // the swap.
    start(at(1, "+RIGHT") + at(2, "-RIGHT +LB") + at(3, "-LB +LEFT") + at(4, "-LEFT") + at(5, "+LEFT") +
          at(6, "-LEFT +LB"));
    DestructiblePObject* engine = cell(41, 40);
    DestructiblePObject* cannon = cell(39, 40);
    // Copied before any frame runs, since the swap moves the engine's body away from this place.
    const b2Vec2 engineAt = engine->body->GetPosition();
    step(2);
    EXPECT_EQ(pick(), (std::pair{41, 40}));
    step(3);
    EXPECT_EQ(cursor(), (std::pair{39, 40}));
    step(1);
    EXPECT_EQ(pick(), none);
    EXPECT_EQ(cell(39, 40), engine);
    EXPECT_EQ(cell(41, 40), cannon);
    EXPECT_EQ(engine->gridX, 39);
    EXPECT_EQ(cannon->gridX, 41);
    EXPECT_NEAR(cannon->body->GetPosition().x, engineAt.x, 0.05f) << "the cannon took the engine's place";
    // After the swap each of the two parts touches only the heart, hence one joint each. The block
    // above the heart makes the third adjacent pair, so a weld left over from the old places would
    // break the next equality.
    EXPECT_EQ(jointsOf(engine), 1);
    EXPECT_EQ(jointsOf(cannon), 1);
    EXPECT_EQ(jointCount(), adjacentPairs());
    EXPECT_EQ(cursor(), (std::pair{39, 40})) << "the cursor stays on its cell";
}

TEST_F(ControlsTest, ASwapWithTheHeartIsRefusedAndOnlyDropsThePick) {
    // The heart is picked in frame 1, the cursor goes to the engine in frame 2, and the press in
    // frame 3 asks for the swap. The pick is used up although both parts stay where they are.
    start(at(1, "+LB") + at(2, "-LB +RIGHT") + at(3, "-RIGHT +LB"));
    DestructiblePObject* heart = cell(40, 40);
    DestructiblePObject* engine = cell(41, 40);
    step(3);
    EXPECT_EQ(pick(), none);
    EXPECT_EQ(cell(40, 40), heart);
    EXPECT_EQ(cell(41, 40), engine);
}

TEST_F(ControlsTest, AFaceButtonMovesThePickedActivePartIntoItsGroup) {
    start(at(1, "+RIGHT") + at(2, "-RIGHT +LB") + at(3, "-LB +B +Y"));
    DestructiblePObject* engine = cell(41, 40);
    // Starting in group 0 shows that the button moves the part: it must turn up in group 1 and
    // also be gone from group 0.
    player().assignToGroup(0, engine);
    step(3);
    EXPECT_EQ(pick(), none);
    EXPECT_EQ(groupOf(engine), 1) << "the first held button in the order A, B, X, Y";
    EXPECT_EQ(tint(engine), cocos2d::Color3B(255, 199, 199));
    EXPECT_TRUE(player().groups[0].empty());
}

TEST_F(ControlsTest, APickedBlockOrHeartJoinsNoGroup) {
    // Two rounds in one script: the heart is picked and A pressed in frames 1 and 2, then the
    // cursor goes up to the block, which is picked in frame 4 and offered to X in frame 5. Both
    // times the pick is dropped and no group gains a member.
    start(at(1, "+LB") + at(2, "-LB +A") + at(3, "-A +UP") + at(4, "-UP +LB") + at(5, "-LB +X"));
    step(2);
    EXPECT_EQ(pick(), none);
    step(3);
    EXPECT_EQ(pick(), none);
    for (int g = 0; g < 4; ++g)
        EXPECT_TRUE(player().groups[g].empty());
}

TEST_F(ControlsTest, TheRightShoulderTakesThePickedPartOutOfItsGroup) {
    start(at(1, "+LEFT") + at(2, "-LEFT +LB") + at(3, "-LB +RB"));
    DestructiblePObject* cannon = cell(39, 40);
    // The cannon needs a group to leave, otherwise the -1 below would hold without the shoulder
    // doing anything.
    player().assignToGroup(3, cannon);
    step(3);
    EXPECT_EQ(pick(), none);
    EXPECT_EQ(groupOf(cannon), -1);
    EXPECT_EQ(tint(cannon), cocos2d::Color3B::WHITE);
}

TEST_F(ControlsTest, HoldingAWhilePickingRegroupsAtOnce) {
    // A goes down in frame 2, before there is a pick, and stays down. Frame 4 has no script line,
    // so the move from group 1 to group 0 comes from the held state of A and not from a new press.
    start(at(1, "+RIGHT") + at(2, "-RIGHT +A") + at(3, "+LB"));
    DestructiblePObject* engine = cell(41, 40);
    player().assignToGroup(1, engine);
    step(3);
    EXPECT_EQ(pick(), (std::pair{41, 40})) << "picked in the frame the shoulder went down";
    step(1);
    EXPECT_EQ(pick(), none);
    EXPECT_EQ(groupOf(engine), 0) << "A is still held in the next frame";
}

TEST_F(ControlsTest, TheLeftShoulderHeldStopsEveryGroup) {
    // Cursor on the heart, so the pick made by the shoulder is of a part that joins no group.
    start(at(1, "+A") + at(3, "+LB") + at(6, "-LB"));
    auto* cannon = static_cast<Cannon*>(cell(39, 40));
    player().assignToGroup(0, cannon);
    step(1);
    // The cooldown falls once per activation, not once per frame. It reads 20 and 19 in frames 1
    // and 2, stands still through frames 3 to 5, and reaches 18 when the shoulder is released in
    // frame 6, so it shows exactly which frames activated the group.
    EXPECT_EQ(cannon->cooldown, 20) << "fired on the first held activation";
    step(1);
    EXPECT_EQ(cannon->cooldown, 19);
    step(3);  // shoulder down: picked, then dropped by A, then held with nothing picked
    EXPECT_EQ(cannon->cooldown, 19) << "no activation while the shoulder is held or a cell is picked";
    step(1);
    EXPECT_EQ(cannon->cooldown, 18);
}

TEST_F(ControlsTest, HeldGroupButtonsActivateTheirParts) {
    start(at(1, "+X") + at(3, "-X"));
    auto* engine = static_cast<Engine*>(cell(41, 40));
    player().assignToGroup(2, engine);
    step(1);
    EXPECT_EQ(engine->exhaust->getEmissionRate(), 100.0f);
    // Covers frame 2, with X still held, and frame 3, where the release silences the exhaust in
    // the same frame.
    step(2);
    EXPECT_EQ(engine->exhaust->getEmissionRate(), 0.0f) << "released: the exhaust goes silent";
}

TEST_F(ControlsTest, TriggersTurnTheCursorPartButNotTheHeart) {
    // LT=0 in frame 3 separates the two pulls. The quarter turns add up: -90 degrees in frame 2,
    // then -180 after frame 4, where a right-hand turn would have brought the engine back to 0.
    // Frame 5 puts the cursor on the heart for the pull in frame 6.
    start(at(1, "+RIGHT") + at(2, "-RIGHT LT=255") + at(3, "LT=0") + at(4, "LT=200 RT=200") +
          at(5, "LT=0 RT=0 +LEFT") + at(6, "-LEFT RT=255"));
    DestructiblePObject* engine = cell(41, 40);
    step(2);
    EXPECT_NEAR(engine->body->GetAngle(), -1.5707964f, 0.02f) << "left trigger: a quarter turn clockwise";
    EXPECT_EQ(jointsOf(engine), 1) << "welded again in its new orientation";
    step(2);
    EXPECT_NEAR(engine->body->GetAngle(), -3.1415927f, 0.03f) << "both triggers: the left one wins";
    // Sampled before the cursor reaches the heart, so that the small drift from physics so far
    // does not count against the tolerance.
    const float heartAngle = cell(40, 40)->body->GetAngle();
    step(2);
    EXPECT_NEAR(cell(40, 40)->body->GetAngle(), heartAngle, 0.02f) << "the heart is never turned";
}

TEST_F(ControlsTest, TurningAPartLeavesThePickAlone) {
    // Pick and cursor are on different cells when the trigger is pulled: the heart is picked, the
    // cursor is on the engine. The engine turns, which shows that triggers follow the cursor.
    start(at(1, "+LB") + at(2, "-LB +RIGHT") + at(3, "-RIGHT RT=255"));
    step(3);
    EXPECT_EQ(pick(), (std::pair{40, 40}));
    EXPECT_NEAR(cell(41, 40)->body->GetAngle(), 1.5707964f, 0.02f);
}

TEST_F(ControlsTest, StartHeldOneHundredTwentyFramesInAllSelfDestructs) {
    // START is down in frames 1 to 60, up in 61 to 70 and down again from 71. That gives 60 held
    // frames, then 119 after frame 129, and the 120th in frame 130.
    start(at(1, "+START") + at(61, "-START") + at(71, "+START"));
    step(60);
    EXPECT_EQ(player().selfDestructCounter, 60);
    step(10);
    EXPECT_EQ(player().selfDestructCounter, 60) << "counts only held frames";
    step(59);
    EXPECT_TRUE(player().alive);
    EXPECT_EQ(player().selfDestructCounter, 119);
    step(1);
    EXPECT_FALSE(player().alive) << "the 120th held frame destroys the heart at once";
    EXPECT_EQ(player().selfDestructCounter, 0);
}

TEST_F(ControlsTest, ASelfDestructSkipsTheLaterPlayersControlsForThatFrame) {
    launch("0 0 connect\n0 1 connect\n" + at(1, "+START") + at(120, "+LB", 1));
    step(300);
    ASSERT_EQ(layer->players.size(), 2u);
    Player& second = *layer->players[1];
    // Starts the count at zero here, so START held from frame 301 reaches 120 in frame 420, the
    // same frame in which the second pad presses its shoulder.
    layer->players[0]->selfDestructCounter = 0;
    step(119);
    EXPECT_TRUE(layer->players[0]->alive);
    step(1);
    EXPECT_FALSE(layer->players[0]->alive);
    EXPECT_EQ(second.pickX, -1) << "the second pad was not even polled";
    step(1);
    EXPECT_EQ(second.pickX, 40) << "the press is new at the next poll";
}

TEST_F(ControlsTest, AButtonHeldBeforeTheShipIsNotNewlyPressed) {
    // The two buttons differ in when they go down: LB in frame 0, where the first poll sees it,
    // and RIGHT in frame 150, between that poll and the next one at the spawn.
    launch("0 0 connect\n0 0 +LB\n150 0 +RIGHT\n");
    step(300);  // the ship is built in this frame, and its controls run in it too
    ASSERT_TRUE(player().alive);
    EXPECT_EQ(player().pickX, -1) << "held since the constructor's poll: not new";
    // RIGHT went down while the pad was not polled: new at the first poll after the spawn. The new ship
    // decides whether there is a part to move onto; the press itself is what this checks.
    EXPECT_TRUE(layer->pads[0].current.dpadRight);
    EXPECT_FALSE(layer->pads[0].previous.dpadRight);
}

TEST_F(ControlsTest, MarkersShowTheCursorInThePlayersColourAndThePickRed) {
    start(at(1, "+RIGHT") + at(2, "-RIGHT +LB") + at(3, "-LB +LEFT"));
    cocos2d::Sprite* cursorMarker = layer->cursorSelectors[0];
    cocos2d::Sprite* pickMarker = layer->pickSelectors[0];
    step(1);
    // The marker is looked for at the back of the list because it is attached after the part's own
    // visuals.
    EXPECT_EQ(cell(41, 40)->visuals.back().node, cursorMarker);
    EXPECT_EQ(cursorMarker->getColor(), PlayerColours::of(0));
    EXPECT_FLOAT_EQ(cursorMarker->getScaleX(), 0.065625f);
    step(1);
    EXPECT_EQ(cell(41, 40)->visuals.back().node, pickMarker) << "cursor and pick on one cell: only the pick";
    EXPECT_EQ(pickMarker->getColor(), cocos2d::Color3B(255, 0, 0));
    EXPECT_EQ(cursorMarker->getParent(), nullptr);
    step(1);
    EXPECT_EQ(cell(40, 40)->visuals.back().node, cursorMarker);
    EXPECT_EQ(cell(41, 40)->visuals.back().node, pickMarker);
    // Counts over the whole grid, since an entry left behind on the engine when the cursor moved
    // to the heart would not show in the checks above.
    int cursorMarkers = 0;
    for (int x = 0; x < Player::kGridSize; ++x)
        for (int y = 0; y < Player::kGridSize; ++y)
            if (DestructiblePObject* part = player().grid[x][y])
                for (const AttachedVis& e : part->visuals)
                    cursorMarkers += e.node == cursorMarker;
    EXPECT_EQ(cursorMarkers, 1) << "each marker is on one part at most";
}

TEST_F(ControlsTest, ACursorOnAnEmptyCellGoesBackToTheHeart) {
    start(at(1, "+RIGHT") + at(2, "-RIGHT +LB"));
    step(2);
    ASSERT_EQ(pick(), (std::pair{41, 40}));
    DestructiblePObject* engine = cell(41, 40);
    // The script presses nothing after frame 2, so the changes to cursor and pick in the next
    // frame come from the loss of the part alone.
    engine->scheduleDestruction(layer->destructionQueue, 0.0f);
    step(1);
    EXPECT_EQ(cursor(), (std::pair{40, 40}));
    EXPECT_EQ(pick(), none);
}

}  // namespace
