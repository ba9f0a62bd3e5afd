#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include <box2d/box2d.h>

#include "objects/IBSRing.h"

class DestructiblePObject;
class HelloWorld;

/// One participant: the ship's build grid, four activation groups, the editing cursor and pick, the
/// alive flag with its respawn countdown, and the score.
///
/// Grid cells are (x, y) with x the outer index and y growing upward like world y; the heart's cell is
/// (40, 40). Cells refer to their parts without owning them. Neighbouring occupied cells are held together
/// by one soft weld joint each. Cells outside the 81 x 81 block count as empty for the flood fill and the
/// welds, and can never be filled.
class Player {
public:
    static constexpr int kGridSize = 81;
    static constexpr int kHeartX = 40;
    static constexpr int kHeartY = 40;
    /// Parts built around the heart by a spawn.
    static constexpr int kPartsAroundHeart = 5;
    /// Frames from a lost heart (or construction) to the next ship.
    static constexpr int kRespawnFrames = 300;

    using Connected = std::array<std::array<bool, kGridSize>, kGridSize>;

    /// Polls the player's pad once and starts the 300-frame countdown to the first ship.
    Player(HelloWorld* layer, int index);
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    /// Back to waiting for a first ship, as at construction: the grid and groups forgotten (their parts
    /// are gone), score 0, cursor on the heart's cell, nothing picked, no hit remembered.
    void waitForFirstShip();
    /// The cells and kinds of a new ship's five parts around the heart, in building order, drawn from the
    /// game's generator (a cell draw and a kind draw per part). The first part is an engine, each later
    /// one a cannon with chance 0.2; an `armed` ship without a cannon drawn has its last part made one.
    struct ShipPlan {
        struct Part {
            int x, y;
            bool cannon;
        };
        std::vector<Part> parts;
    };
    static ShipPlan planShip(bool armed);
    /// Empties the grid and builds a new six-part ship whose heart is at `position` (metres), planned then.
    void spawnShip(b2Vec2 position);
    /// Empties the grid and builds the ship of `plan` with its heart at `position` (metres).
    void spawnShip(b2Vec2 position, const ShipPlan& plan);
    /// Records `part` in cell (x, y) and welds it to its occupied neighbours.
    void placeInGrid(DestructiblePObject* part, int x, int y);
    /// A weld joint between the part in (x, y) and each occupied 4-neighbour: left, right, down, up.
    void weldToNeighbours(int x, int y);
    /// Destroys every joint on the part's body.
    void destroyJoints(DestructiblePObject* part);
    /// Takes the part out of cell (x, y): joints destroyed, grid fields reset, cell emptied.
    void removeFromGrid(int x, int y);
    /// Which occupied cells are reachable from the heart cell through occupied 4-neighbours.
    Connected findConnected() const;
    /// Appends an active part to `groups[group]` and tints its base sprite with the group's colour.
    void assignToGroup(int group, DestructiblePObject* part);
    /// Takes an active part out of its group, if it is in one, and tints it white.
    void removeFromGroup(DestructiblePObject* part);

    /// True when (x, y) lies in the 81 x 81 block.
    static bool inGrid(int x, int y) { return x >= 0 && x < kGridSize && y >= 0 && y < kGridSize; }
    /// The part in (x, y); null for an empty cell or one outside the block.
    DestructiblePObject* partAt(int x, int y) const { return inGrid(x, y) ? grid[x][y] : nullptr; }

    /// Activation groups: 0 for button A, 1 for B, 2 for X, 3 for Y.
    IBSRing<1> groups[4];
    /// The pad's index: into the layer's per-pad arrays, and the `owner` of every part of this ship.
    int index;
    /// True while the player has a ship.
    bool alive = false;
    /// Frames left until the next ship is built, counted down while not alive.
    int respawnTimer = 0;
    /// Frames in which START was held, over the whole game.
    int selfDestructCounter = 0;
    /// Shown in the player's label; only a match's rules change it.
    int score = 0;
    /// In a match: the pad index of the player whose cow last touched this ship, -1 for none, and the
    /// match frame of that touch.
    int lastHitBy = -1;
    int64_t lastHitFrame = -1;
    /// The layer that owns this record; not owned.
    HelloWorld* layer;
    /// The build grid, grid[x][y]; cells do not own their parts. Only placeInGrid() fills a cell, which keeps
    /// `used` right.
    DestructiblePObject* grid[kGridSize][kGridSize] = {};
    /// The cells, inclusive, outside which the grid holds no part: grown by every placement and reset by
    /// spawnShip(), never shrunk by a removal. Scans of the grid walk this box alone, in the same x-major
    /// order; minX > maxX while nothing has been placed.
    struct Box {
        int minX = kGridSize, maxX = -1, minY = kGridSize, maxY = -1;
    } used;
    /// Grows with every change of the grid's cells (placement, removal, emptying).
    uint64_t gridEdits = 0;
    /// The gridEdits at which every part in the grid was last found connected to the heart; the break-up
    /// need not look again while the grid stays so.
    uint64_t connectedAtEdits = UINT64_MAX;
    /// The cursor cell.
    int cursorX = kHeartX;
    int cursorY = kHeartY;
    /// The picked cell; (-1, -1) when nothing is picked.
    int pickX = -1;
    int pickY = -1;
};
