#pragma once

// Ships laid out by hand for the grid, docking and controls tests.

#include <string>
#include <utility>
#include <vector>

#include "fixtures/GameTest.h"
#include "game/Player.h"
#include "objects/DestructiblePObject.h"
#include "objects/PartFactory.h"

class ShipTest : public GameTest {
protected:
    struct Cell {
        int x, y;
        const char* kind;
    };

    Player& player() { return *layer->players[0]; }

    /// Replaces the first player's ship by a heart at (40, 40) placed at `heartAt` metres plus parts of
    /// `cells`, each 1 m per cell from the heart, angle 0, welded as placeInGrid does.
    void buildShip(const std::vector<Cell>& cells, b2Vec2 heartAt = b2Vec2(20, 15)) {
        Player& p = player();
        for (int x = 0; x < Player::kGridSize; ++x)
            for (int y = 0; y < Player::kGridSize; ++y)
                if (DestructiblePObject* part = p.grid[x][y]) {
                    p.removeFromGrid(x, y);
                    delete part;
                }
        p.placeInGrid(createPart("destructible_heart", heartAt, 0.0f), Player::kHeartX, Player::kHeartY);
        for (const Cell& c : cells) {
            const b2Vec2 at = heartAt + b2Vec2(float(c.x - Player::kHeartX), float(c.y - Player::kHeartY));
            p.placeInGrid(createPart(c.kind, at, 0.0f), c.x, c.y);
        }
    }

    int jointCount() const {
        int n = 0;
        for (b2Joint* j = layer->world->GetJointList(); j; j = j->GetNext())
            ++n;
        return n;
    }

    static int jointsOf(const DestructiblePObject* part) {
        int n = 0;
        for (const b2JointEdge* e = part->body->GetJointList(); e; e = e->next)
            ++n;
        return n;
    }

    /// True when some joint joins the bodies of `a` and `b`.
    static bool welded(const DestructiblePObject* a, const DestructiblePObject* b) {
        for (const b2JointEdge* e = a->body->GetJointList(); e; e = e->next)
            if (e->other == b->body) return true;
        return false;
    }

    /// Number of 4-neighbouring occupied pairs in the first player's grid.
    int adjacentPairs() {
        int n = 0;
        for (int x = 0; x < Player::kGridSize; ++x)
            for (int y = 0; y < Player::kGridSize; ++y)
                if (player().grid[x][y])
                    n += (player().partAt(x + 1, y) ? 1 : 0) + (player().partAt(x, y + 1) ? 1 : 0);
        return n;
    }
};
