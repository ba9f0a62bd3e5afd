#include "game/MatchRules.h"

#include <algorithm>
#include <cmath>

#include "engine/maths/PortableMath.h"
#include "game/GameRandom.h"
#include "game/HelloWorld.h"
#include "game/Player.h"
#include "objects/Cannon.h"
#include "objects/DestructiblePObject.h"
#include "objects/Engine.h"

namespace MatchRules {

namespace {

/// The soft walls' margin, in points, which a ship should start clear of.
constexpr float kWallMargin = 30.0f;
/// Half the side of a part's square, in metres.
constexpr float kPartHalf = 0.45f;
/// The radius of the circle around a part's square, whatever its angle, in metres.
constexpr float kPartRadius = 0.6364f;
/// The widest score line, "Player #4 Score: 99 of 99 (Respawning)" at the lines' 20 points, in points.
constexpr float kScoreLineWidth = 420.0f;
/// How far, in points, the tag under a computer player's score line reaches below the line.
constexpr float kScoreLineTagDrop = 20.0f;

/// The player whose ship part or cow in play `o` is: the pad index, else -1.
int playerOf(const DestructiblePObject& o) {
    if (o.owner >= 0) return o.owner;
    if (o.firedBy >= 0 && o.firingLink().isLinked()) return o.firedBy;
    return -1;
}

void markHit(HelloWorld& layer, int target, int hitter) {
    if (target < 0 || hitter < 0 || target == hitter) return;
    Player* player = layer.playerWithIndex(target);
    if (!player || !player->alive) return;
    player->lastHitBy = hitter;
    player->lastHitFrame = layer.match.frame;
}

bool isHeart(const PObject* o) {
    const DestructiblePObject* part = DestructiblePObject::of(o);
    return part && part->owner >= 0 && part->gridX == Player::kHeartX && part->gridY == Player::kHeartY;
}

/// The distance from `p` to the square of side 2 * kPartHalf centred on `centre`, axis-aligned.
float distanceToSquare(b2Vec2 p, b2Vec2 centre) {
    const float dx = std::max(0.0f, std::fabs(p.x - centre.x) - kPartHalf);
    const float dy = std::max(0.0f, std::fabs(p.y - centre.y) - kPartHalf);
    return PortableMath::sqrt(dx * dx + dy * dy);
}

/// The gap between two axis-aligned rectangles given by their corners (negative: they overlap, by the
/// least way out).
float gapBetween(float ax0, float ay0, float ax1, float ay1, float bx0, float by0, float bx1, float by1) {
    const float gx = std::max(bx0 - ax1, ax0 - bx1);
    const float gy = std::max(by0 - ay1, ay0 - by1);
    if (gx > 0 && gy > 0) return PortableMath::sqrt(gx * gx + gy * gy);
    return std::max(gx, gy);
}

}  // namespace

void beginFrame(HelloWorld& layer) {
    MatchState& m = layer.match;
    ++m.frame;
    if (m.bannerFrames > 0) --m.bannerFrames;
    if (m.roundLineFrames > 0) --m.roundLineFrames;
    m.heartBumps.clear();
}

void endFrame(HelloWorld& layer) {
    if (layer.match.winner >= 0 && layer.match.bannerFrames == 0) startNextRound(layer);
}

void retireCows(HelloWorld& layer) {
    // The cows stand in firing order: the first young one ends the walk.
    while (!layer.cows.empty()) {
        DestructiblePObject* cow = DestructiblePObject::fromFiringLink(layer.cows.next);
        if (layer.match.frame - cow->firedAtFrame < kCowLifeFrames) break;
        cow->scheduleDestruction(layer.destructionQueue, 0.0f);  // takes it out of the ring
    }
}

void noteTouch(HelloWorld& layer, const DestructiblePObject& self, b2Body* other) {
    const int player = playerOf(self);
    if (player < 0) return;
    PObject* object = PObject::fromBody(other);
    if (!object) return;
    if (const DestructiblePObject* part = DestructiblePObject::of(object)) {
        // A cow or a ship against another player's ship part. Both sides of a contact come here, so a
        // ram marks both ships; a cow is no ship and is never marked.
        if (part->owner >= 0) markHit(layer, part->owner, player);
        return;
    }
    // An asteroid: one pushed by another player lately hits this ship; then it is this player's.
    const MatchState& m = layer.match;
    if (self.owner >= 0 && object->lastPushedBy >= 0 && m.frame - object->lastPushFrame <= kPushWindowFrames)
        markHit(layer, self.owner, object->lastPushedBy);
    object->lastPushedBy = player;
    object->lastPushFrame = m.frame;
}

void noteApproach(HelloWorld& layer, b2Contact& contact) {
    b2Body* a = contact.GetFixtureA()->GetBody();
    b2Body* b = contact.GetFixtureB()->GetBody();
    if (!isHeart(PObject::fromBody(a)) && !isHeart(PObject::fromBody(b))) return;
    b2WorldManifold manifold;
    contact.GetWorldManifold(&manifold);
    float speed = 0.0f;
    for (int i = 0; i < contact.GetManifold()->pointCount; ++i) {
        const b2Vec2 p = manifold.points[i];
        // The normal points from A to B: B coming toward A makes the relative velocity negative along it.
        const b2Vec2 relative = b->GetLinearVelocityFromWorldPoint(p) - a->GetLinearVelocityFromWorldPoint(p);
        speed = std::max(speed, -b2Dot(relative, manifold.normal));
    }
    layer.match.heartBumps.push_back(MatchState::Bump{&contact, speed});
}

bool slowBump(const HelloWorld& layer, const b2Contact* contact) {
    for (const MatchState::Bump& bump : layer.match.heartBumps)
        if (bump.contact == contact) return bump.speed < kSlowBumpSpeed;
    return false;
}

void heartLost(HelloWorld& layer, Player& player) {
    MatchState& m = layer.match;
    const int hitter = player.lastHitBy;
    const bool recent = hitter >= 0 && m.frame - player.lastHitFrame <= kHitWindowFrames;
    player.lastHitBy = -1;
    player.lastHitFrame = -1;
    // Between the win and the next round nothing scores.
    if (m.winner >= 0) return;
    // A loss nobody caused costs nothing.
    Player* scorer = recent ? layer.playerWithIndex(hitter) : nullptr;
    if (!scorer) return;
    ++scorer->score;
    if (scorer->score >= layer.mode.matchPoints) {
        m.winner = scorer->index;
        m.bannerFrames = kBannerFrames;
    }
}

cocos2d::Rect scoreLinesArea(const cocos2d::Size& win) {
    // Down to the line of small text a computer player's score line has under it.
    const float bottom =
        win.height - HelloWorld::kScoreLineDrop - HelloWorld::kScoreLineStep * 3 - kScoreLineTagDrop;
    return cocos2d::Rect(0.0f, bottom, HelloWorld::kScoreLineLeft + kScoreLineWidth, win.height - bottom);
}

float clearance(HelloWorld& layer, const Player::ShipPlan& plan, b2Vec2 heart) {
    const cocos2d::Size& win = layer.winSize;
    const cocos2d::Rect lines = scoreLinesArea(win);
    const float wall = kWallMargin * kMetresPerPoint;
    // The heart and the planned parts, without allocating: this runs for every place tried.
    b2Vec2 parts[Player::kPartsAroundHeart + 1];
    int count = 0;
    parts[count++] = heart;
    for (const Player::ShipPlan::Part& p : plan.parts)
        if (count <= Player::kPartsAroundHeart)
            parts[count++] = heart + b2Vec2(static_cast<float>(p.x - Player::kHeartX),
                                            static_cast<float>(p.y - Player::kHeartY));
    float least = 1e9f;
    for (int i = 0; i < count; ++i) {
        const b2Vec2 c = parts[i];
        least = std::min({least, c.x - kPartHalf - wall, win.width * kMetresPerPoint - wall - c.x - kPartHalf,
                          c.y - kPartHalf - wall, win.height * kMetresPerPoint - wall - c.y - kPartHalf});
        least =
            std::min(least, gapBetween(c.x - kPartHalf, c.y - kPartHalf, c.x + kPartHalf, c.y + kPartHalf,
                                       lines.getMinX() * kMetresPerPoint, lines.getMinY() * kMetresPerPoint,
                                       lines.getMaxX() * kMetresPerPoint, lines.getMaxY() * kMetresPerPoint));
    }
    forEachInRing(layer.objects, PObjectBase::fromObjectLink, [&](PObjectBase* base) {
        const auto* object = static_cast<const PObject*>(base);
        const DestructiblePObject* part = DestructiblePObject::of(object);
        // Loose parts and cows count as ship parts: a loose part that docks at once would make the ship
        // reach farther than its plan, and a cow could fly on into it.
        float reach = kPartRadius;
        if (!part) {
            const b2Fixture* fixture = object->body->GetFixtureList();
            reach = fixture ? fixture->GetShape()->m_radius : 0.0f;
        }
        const b2Vec2 at = object->body->GetPosition();
        for (int i = 0; i < count; ++i)
            least = std::min(least, distanceToSquare(at, parts[i]) - reach);
    });
    return least;
}

b2Vec2 spawnPlace(HelloWorld& layer, const Player::ShipPlan& plan) {
    // The heart's places are drawn where the ship's reach of up to five cells can still fit inside.
    const float wall = kWallMargin * kMetresPerPoint + kSpawnClearance + kPartHalf;
    const float width = std::max(0.0f, layer.winSize.width * kMetresPerPoint - 2 * wall);
    const float height = std::max(0.0f, layer.winSize.height * kMetresPerPoint - 2 * wall);
    b2Vec2 best(wall + width / 2, wall + height / 2);
    float bestClearance = -1e9f;
    for (int i = 0; i < kSpawnTries; ++i) {
        const float x = wall + static_cast<float>(GameRandom::nextFraction()) * width;
        const float y = wall + static_cast<float>(GameRandom::nextFraction()) * height;
        const b2Vec2 place(x, y);
        const float c = clearance(layer, plan, place);
        if (c >= kSpawnClearance) return place;
        if (c > bestClearance) {
            bestClearance = c;
            best = place;
        }
    }
    return best;
}

int asteroidSpan(float extent) {
    return std::max(1, static_cast<int>(extent) - 240);
}

b2Vec2 asteroidDrift() {
    const float direction = static_cast<float>(GameRandom::nextFraction() * 6.283185307179586);
    const float speed = kDriftSpeed * static_cast<float>(1.0 + GameRandom::nextFraction());
    return b2Vec2(speed * PortableMath::cos(direction), speed * PortableMath::sin(direction));
}

void readyToFly(Player& player) {
    for (int x = player.used.minX; x <= player.used.maxX; ++x)
        for (int y = player.used.minY; y <= player.used.maxY; ++y) {
            DestructiblePObject* part = player.grid[x][y];
            if (!part || !part->isActivePart()) continue;
            if (dynamic_cast<Cannon*>(part))
                player.assignToGroup(1, part);
            else if (dynamic_cast<Engine*>(part))
                player.assignToGroup(0, part);
        }
}

void startNextRound(HelloWorld& layer) {
    MatchState& m = layer.match;
    // Every object goes, ships, cows and the queue's included; the rings let go of them as they go.
    while (!layer.objects.empty())
        delete PObjectBase::fromObjectLink(layer.objects.next);
    for (Player* player : layer.players)
        player->waitForFirstShip();
    ++m.round;
    ++m.clearings;
    m.winner = -1;
    m.bannerFrames = 0;
    m.roundLineFrames = kRoundLineFrames;
    m.heartBumps.clear();
    layer.buildField();
}

}  // namespace MatchRules
