#include "game/MatchRules.h"

#include <algorithm>

#include "game/HelloWorld.h"
#include "game/Player.h"
#include "objects/Cannon.h"
#include "objects/DestructiblePObject.h"
#include "objects/Engine.h"

namespace MatchRules {

namespace {

/// The farthest a spawned ship's part can be from its heart, in metres: five parts in a row and half of
/// the last one.
constexpr float kShipReach = 5.5f;
/// The soft walls' margin, in points, which a ship should start clear of.
constexpr float kWallMargin = 30.0f;

}  // namespace

void beginFrame(HelloWorld& layer) {
    MatchState& m = layer.match;
    ++m.frame;
    if (m.bannerFrames > 0) --m.bannerFrames;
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

void noteTouch(HelloWorld& layer, const DestructiblePObject& cow, const b2Body* other) {
    if (cow.firedBy < 0 || !cow.firingLink().isLinked()) return;
    const DestructiblePObject* part = DestructiblePObject::of(PObject::fromBody(const_cast<b2Body*>(other)));
    if (!part || part->owner < 0 || part->owner == cow.firedBy) return;
    Player* target = layer.playerWithIndex(part->owner);
    if (!target || !target->alive) return;
    target->lastHitBy = cow.firedBy;
    target->lastHitFrame = layer.match.frame;
}

void heartLost(HelloWorld& layer, Player& player) {
    MatchState& m = layer.match;
    const int hitter = player.lastHitBy;
    const bool recent = hitter >= 0 && m.frame - player.lastHitFrame <= kHitWindowFrames;
    player.lastHitBy = -1;
    player.lastHitFrame = -1;
    // Between the win and the next round nothing scores.
    if (m.winner >= 0) return;
    Player* scorer = recent ? layer.playerWithIndex(hitter) : nullptr;
    if (!scorer) {
        player.score = std::max(0, player.score - 1);
        return;
    }
    ++scorer->score;
    if (scorer->score >= layer.mode.matchPoints) {
        m.winner = scorer->index;
        m.bannerFrames = kBannerFrames;
    }
}

b2Vec2 spawnPlace(const cocos2d::Size& win, int index) {
    const float inset = kShipReach / kMetresPerPoint + kWallMargin + 10.0f;
    const float left = inset;
    const float right = std::max(inset, win.width - inset);
    const float bottom = inset;
    const float top = std::max(inset, win.height - inset);
    // The lower-left place keeps the whole ship to the right of the sandbox's square.
    const float lowerLeft = std::min(right, std::max(left, kSandboxSpawnSquare + inset - kWallMargin));
    const float places[4][2] = {{left, top}, {right, bottom}, {right, top}, {lowerLeft, bottom}};
    const float* p = places[index & 3];
    return b2Vec2(p[0] * kMetresPerPoint, p[1] * kMetresPerPoint);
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
    m.winner = -1;
    m.bannerFrames = 0;
    layer.buildField();
}

}  // namespace MatchRules
