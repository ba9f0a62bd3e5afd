#pragma once

// One computer player's decisions: what its pad holds in the next frame, from what it reads of the game
// after the last frame update.
//
// Scope: it reads the layer (its own ship, the other ships, asteroids, cows, loose parts, the walls) and
// answers with buttons and triggers, as a person would press them; it changes nothing of the game. Its
// editing goes through the cursor like a person's: D-pad presses onto the part, the left shoulder to pick it,
// a face button to put it into a group or the right shoulder to take it out, a trigger to turn a cannon that
// would fire into its own ship or an engine the ship needs to turn both ways. Its flying holds the groups'
// face buttons; its firing follows each ready cannon's cow, as the cannon would launch it, along where every
// other heart is going (in a match, a level that holds its fire keeps firing with a target in range). Every
// choice that needs chance draws from a generator of its own, seeded from the game's seed and the bot's pad
// index, so the same game gives the same buttons on every system; the sums use the game's portable maths. Not
// covered: swapping parts.

#include <array>
#include <cstdint>
#include <vector>

#include <box2d/box2d.h>

#include "bots/BotLevel.h"
#include "xinput/XInput.h"

class ActivePart;
class DestructiblePObject;
class HelloWorld;
class Player;

/// A small generator of the bot's own (SplitMix64): the same numbers from every compiler and library.
class BotRandom {
public:
    explicit BotRandom(uint64_t seed) : state_(seed) {}
    uint64_t next();
    /// A number in [0, 1) from 24 bits of one draw.
    float fraction() { return static_cast<float>(next() >> 40) * (1.0f / 16777216.0f); }
    /// A number in [-1, 1).
    float signedFraction() { return fraction() * 2.0f - 1.0f; }

private:
    uint64_t state_;
};

/// What the bot knows of its own ship at one frame; rebuilt every frame without allocating.
struct BotShip {
    struct Part {
        ActivePart* part = nullptr;
        int x = 0, y = 0;
        bool engine = false;
        /// The group it is in (0..3), -1 for none.
        int group = -1;
        /// The group it should be in, -1 for none.
        int want = -1;
        /// Its push (engines) or firing direction (cannons), a unit vector in world coordinates.
        b2Vec2 direction{0.0f, 1.0f};
        /// Torque about the ship's centre of mass per newton of push (metres; positive turns it
        /// counter-clockwise).
        float torque = 0.0f;
        /// A cannon whose cows would hit its own ship.
        bool blocked = false;
        /// Which way it points in quarter turns counter-clockwise from the heart's +y (0 to 3), and for a
        /// cannon, whether it would be blocked after k more quarter turns.
        int quarter = 0;
        bool blockedAfter[4] = {};
        /// Quarter turns counter-clockwise it should be given (0 to 3).
        int turn = 0;
    };
    std::vector<Part> parts;
    int cells = 0;
    int engines = 0;
    b2Vec2 centre{0.0f, 0.0f};
    b2Vec2 velocity{0.0f, 0.0f};
    float angularVelocity = 0.0f;
    float mass = 0.0f;
    /// Moment of inertia about `centre`, kg m².
    float inertia = 0.0f;
    /// Radius of the circle about `centre` that holds every part's centre, plus half a part.
    float radius = 0.5f;
    /// Where the grouped cannons point on average (unit), and whether any cannon is grouped.
    b2Vec2 aim{0.0f, 1.0f};
    b2Vec2 muzzle{0.0f, 0.0f};
    /// The firing cannons' mean velocity, m/s: a cow leaves with its cannon's, spin included.
    b2Vec2 muzzleVelocity{0.0f, 0.0f};
    bool canFire = false;
    /// The quarter (see Part::quarter) the cannons should point to.
    int fireQuarter = 0;
    /// Net push of every grouped engine's direction, and the torque of groups A (0) and B (1).
    b2Vec2 push{0.0f, 0.0f};
    float torqueA = 0.0f, torqueB = 0.0f;
    /// The same for each group by itself (A, B, X, Y): push summed over unit directions, torque in metres.
    b2Vec2 groupPush[4] = {};
    float groupTorque[4] = {};
};

/// One computer player. Main thread only.
class BotController {
public:
    /// The bot of pad index `padIndex` (0 to 3) at `level`; `seed` is the game's.
    BotController(int padIndex, BotLevel level, uint64_t seed);

    /// The pad for the next frame, from `layer` as the last frame update left it.
    XINPUT_GAMEPAD decide(const HelloWorld& layer);

    int padIndex() const { return padIndex_; }
    BotLevel level() const { return level_; }
    /// What the bot is doing now, for tests and the curious: "editing", "fighting", "collecting",
    /// "fleeing", "avoiding", "stranded", "waiting".
    const char* activity() const { return activity_; }
    /// The ship as read by the last decide().
    const BotShip& ship() const { return ship_; }

private:
    enum Button : uint16_t {
        kA = XINPUT_GAMEPAD_A,
        kB = XINPUT_GAMEPAD_B,
        kX = XINPUT_GAMEPAD_X,
        kY = XINPUT_GAMEPAD_Y,
        kLB = XINPUT_GAMEPAD_LEFT_SHOULDER,
        kRB = XINPUT_GAMEPAD_RIGHT_SHOULDER,
        kStart = XINPUT_GAMEPAD_START,
        kUp = XINPUT_GAMEPAD_DPAD_UP,
        kDown = XINPUT_GAMEPAD_DPAD_DOWN,
        kLeft = XINPUT_GAMEPAD_DPAD_LEFT,
        kRight = XINPUT_GAMEPAD_DPAD_RIGHT,
        // The triggers, in bits no button of the pad has (the thumb-stick buttons'), pulled all the way.
        kLeftTrigger = XINPUT_GAMEPAD_LEFT_THUMB,
        kRightTrigger = XINPUT_GAMEPAD_RIGHT_THUMB,
    };
    static void setButtons(XINPUT_GAMEPAD* pad, uint16_t buttons);
    /// Groups by face button: turning counter-clockwise, clockwise, the cannons, straight thrust.
    static constexpr int kTurnLeftGroup = 0;
    static constexpr int kTurnRightGroup = 1;
    static constexpr int kCannonGroup = 2;
    static constexpr int kThrustGroup = 3;

    void readShip(const HelloWorld& layer, const Player& me);
    void chooseGroups();
    /// Plans the next change of groups as a list of pad states; false when the ship needs none.
    bool planEdit(const Player& me);
    uint16_t fly(const HelloWorld& layer, const Player& me);
    /// The buttons that turn the ship's `current` direction toward `wanted` (both unit vectors), which
    /// itself turns at `markSpin` rad/s; a spin within `slack` rad/s of the one wanted is left alone
    /// (aiming holds it tighter than flying).
    uint16_t turnToward(b2Vec2 current, b2Vec2 wanted, float markSpin = 0.0f, float slack = 0.03f) const;
    /// The groups to hold to push along `wanted` (unit) without working against `steering` (kA, kB or
    /// 0, what turnToward asked); `steering` alone when no group pushes that way.
    uint16_t thrustAlong(b2Vec2 wanted, uint16_t steering) const;
    void look(const HelloWorld& layer, const Player& me);
    void readEnemies(const HelloWorld& layer, const Player& me);
    void reset();

    int padIndex_;
    BotLevel level_;
    const BotParams& params_;
    BotRandom random_;
    const char* activity_ = "waiting";
    BotShip ship_;
    /// The other ships alive this frame: their hearts, sizes and motion.
    struct Enemy {
        int index = -1;
        const b2Body* heart = nullptr;
        float radius = 0.5f;
        int cells = 0;
        /// The ship's centre of mass and its velocity (m, m/s), its acceleration as the bot has seen it
        /// over the last frames (m/s²), its spin (rad/s) and the heart's place from the centre (m).
        b2Vec2 centre{0.0f, 0.0f};
        b2Vec2 velocity{0.0f, 0.0f};
        b2Vec2 acceleration{0.0f, 0.0f};
        float spin = 0.0f;
        b2Vec2 heartOffset{0.0f, 0.0f};
    };
    /// Where `enemy`'s heart will be `t` seconds from now, if it goes on as it goes.
    static b2Vec2 heartAt(const Enemy& enemy, float t);
    /// Where each enemy's heart will be (heartAt) at every kPathStep seconds of a cow's flight, from now
    /// to the level's flight time; filled for enemies_ in order when the bot looks whether to fire.
    static constexpr float kPathStep = 0.1f;
    static constexpr int kPathSteps = 41;
    void fillHeartPaths();
    /// How near (m) a cow fired now from `cannon` would pass the heart whose path is `path` (steps+1
    /// places), its firing direction turned by `error` rad (what the bot believes of its aim): the
    /// nearest over the path taken straight between its places.
    static float cowMiss(const b2Body* cannon, float error, const b2Vec2* path, int steps);
    /// The direction (unit) a cow from the firing cannons must leave in to meet `enemy`'s heart.
    b2Vec2 intercept(const Enemy& enemy) const;
    const Enemy* enemy(int index) const;
    std::vector<Enemy> enemies_;
    std::array<std::array<b2Vec2, kPathSteps>, 4> heartPaths_{};
    int pathSteps_ = 0;
    /// Each pad's ship's velocity at the last frame and whether it was seen then: how it accelerates.
    std::array<b2Vec2, 4> seenVelocity_{};
    std::array<b2Vec2, 4> seenAcceleration_{};
    std::array<int, 4> seenFrame_{{-1, -1, -1, -1}};
    /// Where the ship's parts are this frame.
    std::vector<b2Vec2> partPlaces_;

    /// The change of the ship under way: pad states, one a frame, and what it was planned on.
    std::vector<uint16_t> plan_;
    size_t planStep_ = 0;
    int planCells_ = 0;
    ActivePart* planPart_ = nullptr;
    int planX_ = -1, planY_ = -1;
    int editPauseLeft_ = 0;
    /// Cells of a path search over the build grid: the previous cell of each, -1 unseen.
    std::array<int16_t, 81 * 81> from_{};
    std::vector<int16_t> queue_;

    /// What the last look chose.
    int frames_ = 0;
    int targetIndex_ = -1;
    b2Vec2 aimPoint_{0.0f, 0.0f};
    b2Vec2 goal_{0.0f, 0.0f};
    bool hasGoal_ = false;
    bool fleeing_ = false;
    /// In a fight: its velocity is far enough from the one wanted for the engines to come before the aim.
    bool moving_ = false;
    float aimOffset_ = 0.0f;
    int largestShip_ = 0;
    int strandedFrames_ = 0;
    bool wasAlive_ = false;
};
