#include "game/ShipAssembly.h"

#include <cmath>
#include <vector>

#include "engine/maths/PortableMath.h"
#include "game/HelloWorld.h"
#include "game/Player.h"
#include "objects/DestructiblePObject.h"

namespace {

/// A loose part docks when its body origin is nearer than this to a ship part's, in metres.
constexpr float kCatchDistance = 1.4f;
/// Grid offsets of the docking directions j = 0..3, at angles j * pi/2 from the catching part's angle.
constexpr int kDockOffsets[4][2] = {{+1, 0}, {0, +1}, {-1, 0}, {0, -1}};

/// A loose part and where its body was when the docking pass began (null once it has docked).
struct LooseAt {
    DestructiblePObject* part;
    b2Vec2 position;
};

}  // namespace

namespace ShipAssembly {

void breakUp(HelloWorld& layer, Player& player) {
    if (player.connectedAtEdits == player.gridEdits) return;
    const Player::Connected connected = player.findConnected();
    const Player::Box& used = player.used;
    bool allConnected = true;
    for (int x = used.minX; x <= used.maxX; ++x)
        for (int y = used.minY; y <= used.maxY; ++y)
            if (DestructiblePObject* part = player.grid[x][y])
                if (!connected[x][y]) {
                    part->scheduleDestruction(layer.destructionQueue, 0.0f);
                    allConnected = false;
                }
    if (allConnected) player.connectedAtEdits = player.gridEdits;
}

namespace {

/// One player's docking pass over `loose` (entries of parts already docked are null).
void dockInto(Player& player, std::vector<LooseAt>& loose) {
    // The scan sees the grid as it changes: a part docked into a later cell catches in the same pass. The
    // box of used cells is read afresh at every step, as a docked part may grow it.
    const Player::Box& used = player.used;
    for (int x = used.minX; x <= used.maxX; ++x) {
        for (int y = used.minY; y <= used.maxY; ++y) {
            DestructiblePObject* catcher = player.grid[x][y];
            if (!catcher) continue;
            // The catcher stays put while it catches: only the caught part is moved.
            const b2Vec2 s = catcher->body->GetPosition();
            for (LooseAt& entry : loose) {
                if (!entry.part) continue;  // docked earlier in this pass
                const b2Vec2 l = entry.position;
                // Most pairs are far apart along one axis: then the distance, whose rounded root is never
                // below that axis's gap, cannot be short of the catch distance either, and the root is
                // spared.
                if (std::fabs(l.x - s.x) >= kCatchDistance || std::fabs(l.y - s.y) >= kCatchDistance)
                    continue;
                if (b2Distance(l, s) >= kCatchDistance) continue;
                const float a = catcher->body->GetAngle();
                int best = -1;
                float bestDistance = 1000000000.0f;
                b2Vec2 bestOffset(0.0f, 0.0f);
                for (int j = 0; j < 4; ++j) {
                    const int cx = x + kDockOffsets[j][0];
                    const int cy = y + kDockOffsets[j][1];
                    if (!Player::inGrid(cx, cy) || player.grid[cx][cy]) continue;
                    const float theta = j * 1.5707964f + a;
                    const b2Vec2 offset(PortableMath::cos(theta), PortableMath::sin(theta));
                    const float e = b2Distance(s + offset, l);
                    if (e < bestDistance) {
                        best = j;
                        bestDistance = e;
                        bestOffset = offset;
                    }
                }
                if (best < 0) continue;
                DestructiblePObject* part = entry.part;
                entry.part = nullptr;
                part->body->SetTransform(s + bestOffset, a);
                player.placeInGrid(part, x + kDockOffsets[best][0], y + kDockOffsets[best][1]);
                part->stateLink().unlink();
                // A match damps loose parts only: in a ship a part flies freely.
                part->body->SetLinearDamping(0.0f);
            }
        }
    }
}

}  // namespace

void dock(HelloWorld& layer) {
    // The loose parts' positions, in the ring's order, read once a frame: a loose part moves only when it
    // docks, and then it leaves the list. The storage is kept from frame to frame (the game runs on one
    // thread).
    static std::vector<LooseAt> loose;
    loose.clear();
    forEachInRing(layer.looseParts, DestructiblePObject::fromStateLink, [&](DestructiblePObject* part) {
        loose.push_back({part, part->body->GetPosition()});
    });
    if (loose.empty()) return;
    for (Player* player : layer.players)
        if (player->alive) dockInto(*player, loose);
}

}  // namespace ShipAssembly
