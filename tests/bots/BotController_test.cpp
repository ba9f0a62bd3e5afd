// Computer players in the real game: they group their engines so the ship turns both ways and their
// cannons so they fire, turn onto a ship in front of them and hit it, keep firing off aim (hard) or hold a
// miss back (normal), take the heart of one flying a circle, steer round an asteroid on the way to a loose
// part, fetch the only loose part when alone, and play the same game twice from the same seed.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "app/AppDelegate.h"
#include "bots/ComputerPlayers.h"
#include "fixtures/GameTest.h"
#include "game/GameMode.h"
#include "game/GameRandom.h"
#include "game/MatchRules.h"
#include "game/Player.h"
#include "objects/ActivePart.h"
#include "objects/Cannon.h"
#include "objects/Engine.h"
#include "objects/PartFactory.h"
#include "xinput/XInput.h"

namespace {

/// The group (0..3 for A, B, X, Y) `part` is in, or -1.
int groupOf(Player& player, const ActivePart* part) {
    for (int g = 0; g < 4; ++g) {
        bool found = false;
        forEachInRing(player.groups[g], ActivePart::fromGroupLink,
                      [&](ActivePart* member) { found = found || member == part; });
        if (found) return g;
    }
    return -1;
}

/// Every part of the ship, x-major.
std::vector<DestructiblePObject*> partsOf(const Player& player) {
    std::vector<DestructiblePObject*> parts;
    for (int x = 0; x < Player::kGridSize; ++x)
        for (int y = 0; y < Player::kGridSize; ++y)
            if (DestructiblePObject* part = player.partAt(x, y)) parts.push_back(part);
    return parts;
}

b2Vec2 centreOfMass(const Player& player) {
    float mass = 0.0f;
    b2Vec2 sum(0.0f, 0.0f);
    for (const DestructiblePObject* part : partsOf(player)) {
        mass += part->body->GetMass();
        sum += part->body->GetMass() * part->body->GetWorldCenter();
    }
    return (1.0f / mass) * sum;
}

/// The body's +y in world coordinates: where an engine pushes and a cannon fires.
b2Vec2 upOf(const b2Body* body) {
    return b2Vec2(-std::sin(body->GetAngle()), std::cos(body->GetAngle()));
}

/// Torque about the ship's centre of mass per newton of the engine's push; positive turns it
/// counter-clockwise.
float torqueOf(const Player& player, const DestructiblePObject* engine) {
    const b2Vec2 r = engine->body->GetWorldCenter() - centreOfMass(player);
    const b2Vec2 d = upOf(engine->body);
    return r.x * d.y - r.y * d.x;
}

/// Moves every part of the ship by `offset` and stops it.
void moveShip(Player& player, b2Vec2 offset) {
    for (DestructiblePObject* part : partsOf(player)) {
        part->body->SetTransform(part->body->GetPosition() + offset, part->body->GetAngle());
        part->body->SetLinearVelocity(b2Vec2(0.0f, 0.0f));
        part->body->SetAngularVelocity(0.0f);
    }
}

/// A cannon on the free cell above the ship's topmost part in the heart's column, pointing up with it.
Cannon* addCannonOnTop(Player& player) {
    int y = Player::kHeartY;
    while (player.partAt(Player::kHeartX, y + 1))
        ++y;
    const DestructiblePObject* below = player.partAt(Player::kHeartX, y);
    const b2Vec2 at = below->body->GetPosition() + upOf(below->body);
    auto* cannon = dynamic_cast<Cannon*>(createPart("cannon_", at, below->body->GetAngle()));
    player.placeInGrid(cannon, Player::kHeartX, y + 1);
    return cannon;
}

class Bots : public GameTest {
protected:
    /// Launches with `pads` connected pads and then `levels` bots, runs to the first ships and leaves only
    /// the ships in the world.
    void start(int pads, const std::vector<BotLevel>& levels, bool match) {
        GameMode::chosen().match = match;
        std::string script;
        for (int p = 0; p < pads; ++p)
            script += "0 " + std::to_string(p) + " connect\n";
        launch(script, 0, levels);
        step(Player::kRespawnFrames);
        for (Player* player : layer->players)
            ASSERT_TRUE(player->alive) << "player " << player->index;
        keepOnlyShips();
    }
    /// Moves `person`'s ship `metres` from `bot`'s heart, a quarter turn from where `cannon` points, on the
    /// side of the middle of the field.
    void placeAQuarterTurnOff(Player& person, const Player& bot, const Cannon* cannon, float metres) {
        const b2Body* botHeart = bot.partAt(Player::kHeartX, Player::kHeartY)->body;
        const b2Vec2 aim = upOf(cannon->body);
        b2Vec2 side(-aim.y, aim.x);
        const b2Vec2 middle(layer->winSize.width / 48.0f, layer->winSize.height / 48.0f);
        if (b2Dot(side, middle - botHeart->GetPosition()) < 0.0f) side = -side;
        moveShip(person, botHeart->GetPosition() + metres * side -
                             person.partAt(Player::kHeartX, Player::kHeartY)->body->GetPosition());
    }
};

TEST_F(Bots, GroupTheirEnginesToTurnBothWaysAndTheirCannonsToFireWithin300Frames) {
    const struct {
        const char* what;
        bool match;
        BotLevel level;
    } cases[] = {
        {"hard in the sandbox", false, BotLevel::Hard},
        // A match's ships come with every engine in A and every cannon in B.
        {"normal in a match", true, BotLevel::Normal},
        {"easy in a match", true, BotLevel::Easy},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(start(0, {c.level, c.level}, c.match));
        for (Player* player : layer->players)
            addCannonOnTop(*player);
        step(300);
        const BotParams& params = BotLevels::params(c.level);
        for (Player* player : layer->players) {
            SCOPED_TRACE("bot " + std::to_string(player->index));
            ASSERT_TRUE(player->alive);
            int grouped = 0, cannons = 0, left = 0, right = 0, canTurnLeft = 0, canTurnRight = 0;
            for (DestructiblePObject* part : partsOf(*player)) {
                auto* active = dynamic_cast<ActivePart*>(part);
                if (!active) continue;
                const int group = groupOf(*player, active);
                if (dynamic_cast<Cannon*>(part)) {
                    EXPECT_TRUE(group == -1 || group == 2) << "a cannon fires with X only, not " << group;
                    cannons += group == 2 ? 1 : 0;
                    continue;
                }
                const float torque = torqueOf(*player, part);
                canTurnLeft += torque > 0.5f ? 1 : 0;
                canTurnRight += torque < -0.5f ? 1 : 0;
                if (group == -1) continue;
                ++grouped;
                EXPECT_NE(group, 2) << "an engine in the cannons' group";
                if (group == 0) {
                    EXPECT_GT(torque, 0.0f) << "an engine in A turns the ship clockwise";
                    ++left;
                }
                if (group == 1) {
                    EXPECT_LT(torque, 0.0f) << "an engine in B turns the ship counter-clockwise";
                    ++right;
                }
            }
            EXPECT_GE(cannons, 1) << "the cannon on top fires";
            EXPECT_LE(cannons, params.maxCannons);
            EXPECT_LE(grouped, params.maxEngines);
            if (canTurnLeft && params.maxEngines >= 3) {
                EXPECT_GE(left, 1) << "nothing turns it counter-clockwise";
            }
            if (canTurnRight && params.maxEngines >= 3) {
                EXPECT_GE(right, 1) << "nothing turns it clockwise";
            }
            EXPECT_EQ(player->pickX, -1) << "a pick left over";
        }
        TearDown();
        SetUp();
    }
}

TEST_F(Bots, TurnTowardAShipInFrontOfThemAndHitIt) {
    // A person who does nothing (pad 0) and a hard bot (pad 1), in a match so that hits are counted.
    ASSERT_NO_FATAL_FAILURE(start(1, {BotLevel::Hard}, true));
    Player& person = *layer->playerWithIndex(0);
    Player& bot = *layer->playerWithIndex(1);
    // The person's ship 9 m off, a quarter turn from where the bot's top cannon points.
    placeAQuarterTurnOff(person, bot, addCannonOnTop(bot), 9.0f);

    // A match's ship comes with a cannon of its own, and cannons turn on their ships: the bot may aim
    // with any cannon it fires with.
    // A hard bot fires from the first frame in a match, so a hit may come before the turn: both are
    // waited for.
    float closest = 10.0f, nearestShips = 100.0f;
    int hitAt = -1;
    for (int frame = 1; frame <= 900 && (hitAt < 0 || closest >= 0.25f); ++frame) {
        step();
        const DestructiblePObject* target = person.partAt(Player::kHeartX, Player::kHeartY);
        if (!person.alive || !target || !bot.alive) break;
        for (const DestructiblePObject* part : partsOf(bot)) {
            for (const DestructiblePObject* other : partsOf(person))
                nearestShips =
                    std::min(nearestShips, (part->body->GetPosition() - other->body->GetPosition()).Length());
            const auto* gun = dynamic_cast<const Cannon*>(part);
            if (!gun || groupOf(bot, gun) < 0) continue;
            const b2Vec2 to = target->body->GetPosition() - gun->body->GetPosition();
            const b2Vec2 up = upOf(gun->body);
            closest =
                std::min(closest, std::abs(std::atan2(up.x * to.y - up.y * to.x, up.x * to.x + up.y * to.y)));
        }
        if (hitAt < 0 && person.lastHitBy == bot.index) hitAt = frame;
    }
    EXPECT_LT(closest, 0.25f)
        << "a firing cannon of the bot came this near (radians) to pointing at the heart";
    EXPECT_GT(hitAt, 0) << "the bot's cows never touched the ship in front of it";
    EXPECT_GT(nearestShips, 1.5f) << "metres between the ships' nearest parts: the hit was a ram, not a cow";
    EXPECT_TRUE(bot.alive);
}

TEST_F(Bots, HardOnesKeepFiringWhileAimedOffTheTargetWhereNormalOnesHoldAReadyCowBack) {
    // The ship in front as above, a quarter turn off the bot's top cannon: while the bot turns onto it,
    // each frame its grouped cannons are all ready and all point well off the heart says whether the pad
    // the bot set holds the firing button. A hard bot keeps firing (a miss still marks what it meets),
    // a normal one waits for a cow that would hit.
    const struct {
        BotLevel level;
        bool holdsFire;
    } cases[] = {{BotLevel::Hard, true}, {BotLevel::Normal, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("a ") + BotLevels::name(c.level) + " bot");
        ASSERT_NO_FATAL_FAILURE(start(1, {c.level}, true));
        Player& person = *layer->playerWithIndex(0);
        Player& bot = *layer->playerWithIndex(1);
        placeAQuarterTurnOff(person, bot, addCannonOnTop(bot), 9.0f);
        const BotController* controller = app().computerPlayers().atPad(bot.index);
        ASSERT_NE(controller, nullptr);

        int offAimFrames = 0, firingFrames = 0;
        for (int frame = 1; frame <= 600 && person.alive && bot.alive; ++frame) {
            step();
            const DestructiblePObject* target = person.partAt(Player::kHeartX, Player::kHeartY);
            const std::string activity = controller->activity();
            if (!target || !controller->ship().canFire || activity == "editing" || activity == "fleeing")
                continue;
            int grouped = 0, readyOffAim = 0;
            for (const DestructiblePObject* part : partsOf(bot)) {
                const auto* gun = dynamic_cast<const Cannon*>(part);
                if (!gun || groupOf(bot, gun) != 2) continue;
                ++grouped;
                const b2Vec2 to = target->body->GetPosition() - gun->body->GetPosition();
                const b2Vec2 up = upOf(gun->body);
                const float off = std::abs(std::atan2(up.x * to.y - up.y * to.x, up.x * to.x + up.y * to.y));
                readyOffAim += gun->cooldown == 0 && off > 0.6f ? 1 : 0;
            }
            if (grouped == 0 || readyOffAim < grouped) continue;
            XINPUT_STATE pad = {};
            ASSERT_EQ(XInputGetState(static_cast<DWORD>(bot.index), &pad), 0u) << "the bot's pad reads";
            ++offAimFrames;
            firingFrames += (pad.Gamepad.wButtons & XINPUT_GAMEPAD_X) ? 1 : 0;
        }
        ASSERT_GT(offAimFrames, 0) << "no frame had every grouped cannon ready and aimed off the heart";
        EXPECT_EQ(firingFrames, c.holdsFire ? offAimFrames : 0)
            << "frames holding the firing button, of " << offAimFrames
            << " with every cannon ready and off aim";
        TearDown();
        SetUp();
    }
}

TEST_F(Bots, TakeTheHeartOfAShipFlyingACircleInFrontOfThem) {
    // A person's ship (pad 0) flown round a circle at a steady speed, turning with its course, some metres
    // off a hard bot (pad 1) toward the middle of the field, in a match so that hits and kills are
    // counted: the bot leads the heart along its curve, hits it with cows, not a ram, and takes it for a
    // point. The person's ship is moved by setting its parts' velocities every frame, as one rigid body
    // going round; what hits it still breaks its parts.
    const struct {
        float radius, speed, distance;  // m, m/s, m
    } cases[] = {{3.0f, 1.2f, 9.0f}, {2.0f, 1.0f, 8.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE("a circle of " + std::to_string(c.radius) + " m at " + std::to_string(c.speed) +
                     " m/s, " + std::to_string(c.distance) + " m off");
        ASSERT_NO_FATAL_FAILURE(start(1, {BotLevel::Hard}, true));
        Player& person = *layer->playerWithIndex(0);
        Player& bot = *layer->playerWithIndex(1);
        const b2Vec2 botHeart = bot.partAt(Player::kHeartX, Player::kHeartY)->body->GetPosition();
        const b2Vec2 middle(layer->winSize.width / 48.0f, layer->winSize.height / 48.0f);
        const b2Vec2 toward = (1.0f / (middle - botHeart).Length()) * (middle - botHeart);
        const b2Vec2 centre = botHeart + c.distance * toward;
        const float spin = c.speed / c.radius;
        // It starts on the circle's near side, so that its course crosses the bot's line of sight.
        moveShip(person, centre - c.radius * toward - centreOfMass(person));

        int firstHit = -1;
        float nearestShips = 100.0f;
        for (int frame = 1; frame <= 2400 && person.alive && bot.alive; ++frame) {
            const b2Vec2 at = centreOfMass(person);
            const b2Vec2 out = at - centre;
            const b2Vec2 along = (c.speed / out.Length()) * b2Vec2(-out.y, out.x);
            for (DestructiblePObject* part : partsOf(person)) {
                const b2Vec2 r = part->body->GetWorldCenter() - at;
                part->body->SetLinearVelocity(along + spin * b2Vec2(-r.y, r.x));
                part->body->SetAngularVelocity(spin);
            }
            step();
            for (const DestructiblePObject* part : partsOf(bot))
                for (const DestructiblePObject* other : partsOf(person))
                    nearestShips = std::min(
                        nearestShips, (part->body->GetPosition() - other->body->GetPosition()).Length());
            if (firstHit < 0 && person.lastHitBy == bot.index) firstHit = frame;
        }
        EXPECT_GT(firstHit, 0) << "the bot's cows never touched the ship going round in front of it";
        EXPECT_FALSE(person.alive) << "the ship going round outlived 2,400 frames";
        EXPECT_EQ(bot.score, 1) << "the bot's points: the heart's loss was not its kill";
        EXPECT_TRUE(bot.alive);
        EXPECT_GT(nearestShips, 1.5f) << "metres between the ships' nearest parts: the bot rammed it";
        TearDown();
        SetUp();
    }
}

TEST_F(Bots, GiveUpAMatchShipWithoutACannonAndTheHardOnesWaitWhileItsLossWouldScoreForTheirHitter) {
    const struct {
        const char* what;
        BotLevel level;
        bool match, takeCannons;
        int hitFramesAgo;  // -1: never hit
        bool givesUp;
    } cases[] = {
        {"an armed ship in a match fights on", BotLevel::Hard, true, false, -1, false},
        {"an unarmed ship in a match, never hit", BotLevel::Hard, true, true, -1, true},
        {"an unarmed ship in a match hit long ago", BotLevel::Hard, true, true, MatchRules::kHitWindowFrames,
         true},
        {"a hard bot's unarmed ship in a match hit just now waits", BotLevel::Hard, true, true, 0, false},
        {"a normal bot's unarmed ship in a match hit just now gives up", BotLevel::Normal, true, true, 0,
         true},
        {"an easy bot's unarmed ship in a match, never hit", BotLevel::Easy, true, true, -1, true},
        {"an unarmed ship in the sandbox keeps its engines", BotLevel::Hard, false, true, -1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(start(0, {c.level}, c.match));
        Player& bot = *layer->players[0];
        if (c.takeCannons)
            for (DestructiblePObject* part : partsOf(bot))
                if (dynamic_cast<Cannon*>(part)) {
                    bot.removeFromGrid(part->gridX, part->gridY);
                    delete part;
                }
        if (c.hitFramesAgo >= 0) {
            bot.lastHitBy = 3;
            bot.lastHitFrame = layer->match.frame - c.hitFramesAgo;
        }
        const BotController* controller = app().computerPlayers().atPad(bot.index);
        ASSERT_NE(controller, nullptr);
        bool gaveUp = false;
        for (int frame = 0; frame < 30 && !gaveUp; ++frame) {
            step();
            gaveUp =
                std::string(controller->activity()) == "stranded" && layer->pads[bot.index].current.start;
        }
        EXPECT_EQ(gaveUp, c.givesUp) << "last activity " << controller->activity();
        TearDown();
        SetUp();
    }
}

TEST_F(Bots, SteerRoundAnAsteroidOnTheirWayToALoosePart) {
    // A bot alone with one loose part 14 m ahead of its ship and the level's largest asteroid halfway, in
    // the sandbox: its ship starts at the lower left, with room for both ahead of it, and stays unarmed.
    GameMode::chosen().match = false;
    launch("", 0, {BotLevel::Hard});
    step(Player::kRespawnFrames);
    Player& bot = *layer->players[0];
    ASSERT_TRUE(bot.alive);
    b2Body* asteroid = nullptr;
    float radius = 0.0f;
    forEachInRing(layer->objects, PObjectBase::fromObjectLink, [&](PObjectBase* object) {
        auto* body = static_cast<PObject*>(object)->body;
        const b2Shape* shape = body->GetFixtureList()->GetShape();
        if (!dynamic_cast<DestructiblePObject*>(object) && shape->m_radius > radius) {
            radius = shape->m_radius;
            asteroid = body;
        }
    });
    ASSERT_NE(asteroid, nullptr);
    DestructiblePObject* loose = nullptr;
    forEachInRing(layer->looseParts, DestructiblePObject::fromStateLink, [&](DestructiblePObject* part) {
        if (!loose) loose = part;
    });
    ASSERT_NE(loose, nullptr);
    // Everything else goes.
    forEachInRing(layer->objects, PObjectBase::fromObjectLink, [&](PObjectBase* object) {
        auto* part = dynamic_cast<DestructiblePObject*>(object);
        if (static_cast<PObject*>(object)->body != asteroid && part != loose && (!part || part->owner == -1))
            delete object;
    });
    const b2Vec2 heart = bot.partAt(Player::kHeartX, Player::kHeartY)->body->GetPosition();
    const b2Vec2 toward = heart.x < 26.0f ? b2Vec2(1.0f, 0.0f) : b2Vec2(-1.0f, 0.0f);
    asteroid->SetTransform(heart + 7.0f * toward, 0.0f);
    asteroid->SetLinearVelocity(b2Vec2(0.0f, 0.0f));
    loose->body->SetTransform(heart + 14.0f * toward, 0.0f);
    loose->body->SetLinearVelocity(b2Vec2(0.0f, 0.0f));

    std::set<const DestructiblePObject*> ship;
    for (const DestructiblePObject* part : partsOf(bot))
        ship.insert(part);
    float nearest = 100.0f;
    int docked = -1;
    for (int frame = 1; frame <= 2400 && docked < 0; ++frame) {
        step();
        ASSERT_TRUE(bot.alive) << "frame " << frame;
        int kept = 0;
        for (const DestructiblePObject* part : partsOf(bot)) {
            kept += ship.count(part) ? 1 : 0;
            const float gap = (part->body->GetPosition() - asteroid->GetPosition()).Length() - radius;
            nearest = std::min(nearest, gap);
        }
        ASSERT_EQ(kept, static_cast<int>(ship.size())) << "the ship lost a part at frame " << frame;
        if (loose->owner == bot.index) docked = frame;
    }
    EXPECT_GT(docked, 0) << "the loose part never docked";
    // A part's centre half a metre from the edge is a part touching it; a little nearer is a graze at a
    // corner, which the ship survives (no part lost, above); a part driven into it would be far nearer.
    EXPECT_GT(nearest, 0.3f) << "metres between the asteroid's edge and the nearest part's centre";
}

TEST_F(Bots, FetchTheOnlyLoosePartWhenAloneInAMatch) {
    // A hard bot alone in a match, its ship armed as every match ship is, with nothing in the world but
    // one loose part 10 m off: with no one to fight, it fetches the part, whatever it is and wherever it
    // lies about the ship.
    const struct {
        const char* kind;
        float turn;  // radians counter-clockwise from the way toward the middle of the field
    } cases[] = {
        {"engine_", 0.0f}, {"cannon_", 0.0f},  {"destructible_", 0.0f},
        {"engine_", 1.0f}, {"cannon_", -1.0f}, {"destructible_", 2.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " turned " + std::to_string(c.turn));
        ASSERT_NO_FATAL_FAILURE(start(0, {BotLevel::Hard}, true));
        Player& bot = *layer->players[0];
        const BotController* controller = app().computerPlayers().atPad(bot.index);
        ASSERT_NE(controller, nullptr);
        const b2Vec2 heart = bot.partAt(Player::kHeartX, Player::kHeartY)->body->GetPosition();
        const b2Vec2 middle(layer->winSize.width / 48.0f, layer->winSize.height / 48.0f);
        const float a = std::atan2(middle.y - heart.y, middle.x - heart.x) + c.turn;
        layer->maxLooseParts = 0;
        DestructiblePObject* loose =
            createPart(c.kind, heart + 10.0f * b2Vec2(std::cos(a), std::sin(a)), 0.0f);
        ASSERT_NE(loose, nullptr);
        loose->stateLink().linkBack(layer->looseParts);
        loose->body->SetLinearDamping(MatchRules::kDamping);

        const float start = (loose->body->GetPosition() - heart).Length();
        float farthest = start;
        int docked = -1;
        for (int frame = 1; frame <= 3600 && docked < 0; ++frame) {
            step();
            ASSERT_TRUE(bot.alive) << "frame " << frame;
            const b2Vec2 now = bot.partAt(Player::kHeartX, Player::kHeartY)->body->GetPosition();
            farthest = std::max(farthest, (loose->body->GetPosition() - now).Length());
            if (loose->owner == bot.index) docked = frame;
        }
        EXPECT_GT(docked, 0) << "the loose part never docked; last activity " << controller->activity();
        EXPECT_LT(farthest, start + 3.0f)
            << "metres the heart got from the part, starting " << start << " off";
        TearDown();
        SetUp();
    }
}

TEST_F(Bots, PlayTheSameGameTwiceFromTheSameSeed) {
    // Two games with the same seed and bots are the same game: the same draws of the game's generator
    // and the same ships in the same places.
    std::vector<std::string> runs;
    std::vector<uint64_t> draws;
    for (int run = 0; run < 2; ++run) {
        launch("", 0, {BotLevel::Hard, BotLevel::Easy});
        step(Player::kRespawnFrames + 600);
        std::string cells;
        for (const Player* player : layer->players)
            for (const DestructiblePObject* part : partsOf(*player))
                cells += std::to_string(part->id) + "@" + std::to_string(part->body->GetPosition().x) + " ";
        runs.push_back(cells);
        draws.push_back(GameRandom::draws());
        TearDown();
        SetUp();
    }
    EXPECT_EQ(runs[0], runs[1]);
    EXPECT_EQ(draws[0], draws[1]);
}

}  // namespace
