/*
 * Builds a player's ship as a grid of welded parts and keeps cells, joints and activation groups
 * in step as parts come and go. A spawn plans cells by random growth from the heart, creates a
 * part for each and passes it to placeInGrid, which records it and then welds it to the neighbours
 * already there. Changes to the cells raise gridEdits, which tells the break-up step whether
 * findConnected must run again. Spawning leaves alive and respawnTimer to the caller.
 */
#include "game/Player.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "engine/scene/Node.h"
#include "game/GameRandom.h"
#include "game/HelloWorld.h"
#include "objects/ActivePart.h"
#include "objects/PartFactory.h"

namespace {

/// Neighbour order used by every grid operation: left, right, down, up.
constexpr int kNeighbours[4][2] = {{-1, 0}, {+1, 0}, {0, -1}, {0, +1}};
/// Share of engines among the parts after the first; the rest are cannons.
constexpr double kEngineShare = 0.8;

}  // namespace

// The layer's pads must be ready before this runs. Polling now makes a button that is already down
// count as held, not newly pressed, at the next poll.
Player::Player(HelloWorld* layer_, int index_) : index(index_), layer(layer_) {
    layer->pads[index].poll();
    respawnTimer = kRespawnFrames;
    alive = false;
}

void Player::waitForFirstShip() {
    for (auto& column : grid)
        for (DestructiblePObject*& cell : column)
            cell = nullptr;
    used = Box();
    // Raised rather than reset: a count that started over could equal an old connectedAtEdits and
    // make the break-up skip a changed grid.
    ++gridEdits;
    for (IBSRing<1>& group : groups)
        group.clear();
    alive = false;
    respawnTimer = kRespawnFrames;
    selfDestructCounter = 0;
    score = 0;
    lastHitBy = -1;
    lastHitFrame = -1;
    cursorX = kHeartX;
    cursorY = kHeartY;
    pickX = pickY = -1;
}

Player::ShipPlan Player::planShip(bool armed) {
    ShipPlan plan;
    std::vector<std::pair<int, int>> candidates{{39, 40}, {41, 40}, {40, 39}, {40, 41}};
    auto planned = [&](std::pair<int, int> cell) {
        if (cell.first == kHeartX && cell.second == kHeartY) return true;
        for (const ShipPlan::Part& p : plan.parts)
            if (p.x == cell.first && p.y == cell.second) return true;
        return false;
    };
    bool first = true;
    for (int left = kPartsAroundHeart; left > 0; --left) {
        std::pair<int, int> cell;
        // Candidates may repeat, so a cell bordering several planned parts is likelier to be
        // drawn. If (39, 40) comes first, it adds (38, 40), (40, 40), (39, 39) and (39, 41), of
        // which the heart's (40, 40) is always refused.
        do {
            cell = candidates[GameRandom::next() % candidates.size()];
        } while (planned(cell) || !inGrid(cell.first, cell.second));
        // Drawn for the first part too, where it has no effect, so every plan takes the same
        // number of kind draws. Later, u = 0.85 gives a cannon and 0.5 an engine.
        const double u = GameRandom::nextFraction();
        plan.parts.push_back(ShipPlan::Part{cell.first, cell.second, !first && u >= kEngineShare});
        first = false;
        for (const auto& n : kNeighbours)
            candidates.emplace_back(cell.first + n[0], cell.second + n[1]);
    }
    // An armed ship without a cannon drawn gets one in its last part (the first stays an engine).
    if (armed &&
        std::none_of(plan.parts.begin(), plan.parts.end(), [](const ShipPlan::Part& p) { return p.cannon; }))
        plan.parts.back().cannon = true;
    return plan;
}

void Player::spawnShip(b2Vec2 position) {
    spawnShip(position, planShip(false));
}

void Player::spawnShip(b2Vec2 position, const ShipPlan& plan) {
    // Only the pointers are dropped: old parts keep their joints, owner and grid fields.
    for (auto& column : grid)
        for (DestructiblePObject*& cell : column)
            cell = nullptr;
    used = Box();
    ++gridEdits;

    DestructiblePObject* heart = createPart("destructible_heart", position, 0.0f);
    placeInGrid(heart, kHeartX, kHeartY);
    for (const ShipPlan::Part& p : plan.parts) {
        // One cell is one metre: a part planned at (39, 41) starts 1 m left of the heart and 1 m
        // above it.
        const b2Vec2 at =
            position + b2Vec2(static_cast<float>(p.x - kHeartX), static_cast<float>(p.y - kHeartY));
        placeInGrid(createPart(p.cannon ? "cannon_" : "engine_", at, 0.0f), p.x, p.y);
    }
}

void Player::placeInGrid(DestructiblePObject* part, int x, int y) {
    if (!inGrid(x, y)) return;
    part->owner = index;
    part->gridX = x;
    part->gridY = y;
    grid[x][y] = part;
    ++gridEdits;
    used.minX = std::min(used.minX, x);
    used.maxX = std::max(used.maxX, x);
    used.minY = std::min(used.minY, y);
    used.maxY = std::max(used.maxY, y);
    // Must follow the cell's assignment, because the weld looks the part up through the grid.
    weldToNeighbours(x, y);
}

void Player::weldToNeighbours(int x, int y) {
    DestructiblePObject* self = partAt(x, y);
    if (!self) return;
    // Existing joints are not looked for, so a second call for the same cell would double its
    // welds.
    for (const auto& n : kNeighbours) {
        DestructiblePObject* neighbour = partAt(x + n[0], y + n[1]);
        if (!neighbour) continue;
        b2Body* a = self->body;
        b2Body* b = neighbour->body;
        b2WeldJointDef def;
        def.collideConnected = false;
        def.Initialize(a, b, 0.5f * (a->GetPosition() + b->GetPosition()));
        // A springy weld: 0.8 Hz with damping ratio 0.4 on the angular part.
        b2AngularStiffness(def.stiffness, def.damping, 0.8f, 0.4f, a, b);
        layer->world->CreateJoint(&def);
    }
}

void Player::destroyJoints(DestructiblePObject* part) {
    // Destroying a joint takes it off the body's list, so the list's head is the next one to go.
    while (b2JointEdge* edge = part->body->GetJointList())
        layer->world->DestroyJoint(edge->joint);
}

void Player::removeFromGrid(int x, int y) {
    DestructiblePObject* part = partAt(x, y);
    if (!part) return;
    destroyJoints(part);
    part->owner = -1;
    part->gridX = -1;
    part->gridY = -1;
    grid[x][y] = nullptr;
    ++gridEdits;
}

Player::Connected Player::findConnected() const {
    Connected visited{};
    // Breadth first from the heart; a cell enters the queue as two entries, x then y. Each occupied cell is
    // expanded once, so at most 4 neighbours per cell of the block are ever queued.
    static std::vector<int> queue;
    queue.clear();
    queue.reserve(2 + 8 * kGridSize * kGridSize);
    queue.push_back(kHeartX);
    queue.push_back(kHeartY);
    for (size_t head = 0; head < queue.size(); head += 2) {
        const int x = queue[head];
        const int y = queue[head + 1];
        // partAt comes first because it yields null outside the block, which keeps visited from
        // being indexed with x = -1. A cell queued by several neighbours is expanded only once.
        if (!partAt(x, y) || visited[x][y]) continue;
        visited[x][y] = true;
        for (const auto& n : kNeighbours) {
            queue.push_back(x + n[0]);
            queue.push_back(y + n[1]);
        }
    }
    return visited;
}

void Player::assignToGroup(int group, DestructiblePObject* part) {
    // The cast is unchecked, so the caller must pass an ActivePart.
    static_cast<ActivePart*>(part)->groupLink().linkBack(groups[group]);
    const cocos2d::Color4B c = layer->groupColours[group];
    AttachedVis& base = part->visuals[part->mainVisIndex];
    base.params.color = c;
    base.node->setColor(cocos2d::Color3B(c.r, c.g, c.b));
}

void Player::removeFromGroup(DestructiblePObject* part) {
    IBSRingItem<1>& link = static_cast<ActivePart*>(part)->groupLink();
    if (!link.isLinked()) return;
    link.unlink();
    AttachedVis& base = part->visuals[part->mainVisIndex];
    base.params.color = cocos2d::Color4B::WHITE;
    base.node->setColor(cocos2d::Color3B::WHITE);
}
