#include "bots/BotController.h"

#include <algorithm>
#include <cmath>

#include "engine/maths/PortableMath.h"
#include "game/HelloWorld.h"
#include "game/MatchRules.h"
#include "game/Player.h"
#include "game/ShipControls.h"
#include "objects/ActivePart.h"
#include "objects/Cannon.h"
#include "objects/Engine.h"
#include "render/VisParams.h"

namespace {

constexpr float kPi = 3.14159265f;
/// Where the soft walls begin, metres inside the window's edges.
constexpr float kWallInset = 30.0f * kMetresPerPoint;
/// An engine turns the ship when its torque per newton is beyond this many metres; nearer the centre it
/// pushes it straight.
constexpr float kTurnArm = 0.35f;
/// The torque per newton (m) from which an engine counts as turning the ship, weakly, when the bot
/// looks for a way the ship cannot turn.
constexpr float kSpareArm = 0.2f;
/// Speed at which cows leave a cannon, m/s, relative to it, and how far ahead of its centre (m).
constexpr float kCowSpeed = 5.0f;
constexpr float kMuzzleDistance = 1.6f;
/// Distances in metres: the bot fires within kFireRange, closes in beyond kEngage and backs off within
/// kTooClose.
constexpr float kFireRange = 20.0f;
constexpr float kEngage = 6.0f;
constexpr float kTooClose = 3.5f;
/// The fastest it lets its ship spin, rad/s: faster, it takes seconds to stop.
constexpr float kMaxSpin = 0.6f;
/// The same for a ship that can turn one way only and so never brakes: it sweeps its cannons past the
/// target, firing as they pass.
constexpr float kOneWaySpin = 0.35f;
/// Top cruising speed, m/s: a ship pushes with about 1 N per engine against a few kilograms, so it
/// needs seconds to turn and stop.
constexpr float kCruise = 1.6f;
/// The same in a fight, where every second the engines push is one the cannons point elsewhere.
constexpr float kFightCruise = 1.3f;

float dot(b2Vec2 a, b2Vec2 b) {
    return a.x * b.x + a.y * b.y;
}

float cross(b2Vec2 a, b2Vec2 b) {
    return a.x * b.y - a.y * b.x;
}

float length(b2Vec2 v) {
    return PortableMath::sqrt(dot(v, v));
}

b2Vec2 unit(b2Vec2 v, b2Vec2 fallback) {
    const float l = length(v);
    return l > 1e-6f ? b2Vec2(v.x / l, v.y / l) : fallback;
}

b2Vec2 rotate(b2Vec2 v, float angle) {
    float s, c;
    PortableMath::sinCos(angle, s, c);
    return b2Vec2(c * v.x - s * v.y, s * v.x + c * v.y);
}

/// A body's local +y in world coordinates: where an engine pushes and a cannon fires.
b2Vec2 upOf(const b2Body* body) {
    float s, c;
    PortableMath::sinCos(body->GetAngle(), s, c);
    return b2Vec2(-s, c);
}

}  // namespace

uint64_t BotRandom::next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

BotController::BotController(int padIndex, BotLevel level, uint64_t seed)
    : padIndex_(padIndex),
      level_(level),
      params_(BotLevels::params(level)),
      random_(seed * 0x100000001B3ull + static_cast<uint64_t>(padIndex) * 0x9E3779B97F4A7C15ull + 1) {
    ship_.parts.reserve(64);
    enemies_.reserve(4);
    partPlaces_.reserve(64);
    plan_.reserve(256);
    queue_.reserve(81 * 81);
}

void BotController::reset() {
    plan_.clear();
    planStep_ = 0;
    planPart_ = nullptr;
    editPauseLeft_ = 0;
    largestShip_ = 0;
    strandedFrames_ = 0;
    targetIndex_ = -1;
    hasGoal_ = false;
    fleeing_ = false;
}

void BotController::setButtons(XINPUT_GAMEPAD* pad, uint16_t buttons) {
    pad->bLeftTrigger = (buttons & kLeftTrigger) ? 255 : 0;
    pad->bRightTrigger = (buttons & kRightTrigger) ? 255 : 0;
    pad->wButtons = buttons & static_cast<uint16_t>(~(kLeftTrigger | kRightTrigger));
}

XINPUT_GAMEPAD BotController::decide(const HelloWorld& layer) {
    XINPUT_GAMEPAD pad = {};
    ++frames_;
    const Player* me = layer.playerWithIndex(padIndex_);
    if (!me || !me->alive || !me->partAt(Player::kHeartX, Player::kHeartY)) {
        // Waiting for a ship: everything released, so the first frame of the next one starts clean.
        if (wasAlive_) reset();
        wasAlive_ = false;
        activity_ = "waiting";
        return pad;
    }
    wasAlive_ = true;
    readShip(layer, *me);
    readEnemies(layer, *me);
    largestShip_ = std::max(largestShip_, ship_.cells);

    // A change of the ship under way goes on while the ship it was planned on is still there.
    if (planStep_ < plan_.size()) {
        const bool same = ship_.cells == planCells_ &&
                          me->partAt(planX_, planY_) == static_cast<DestructiblePObject*>(planPart_);
        if (same) {
            activity_ = "editing";
            setButtons(&pad, plan_[planStep_++]);
            if (planStep_ == plan_.size()) editPauseLeft_ = params_.editPause;
            return pad;
        }
        plan_.clear();
        planStep_ = 0;
        activity_ = "editing";
        return pad;  // one frame with everything released before anything else
    }

    // No engine left, it cannot move; in a match, no cannon left, it cannot score: it gives up the ship
    // for a new one (START held for 2 s), which in a match comes with both. A match's loss nobody caused
    // costs nothing, but one within the hit window scores for the hitter: the hard level waits until the
    // countdown would end past that window, the others give the point away (ten seeds of hard against
    // easy: 8 wins so, 5 with every level waiting). In the sandbox a ship without an engine waits a second.
    int cannons = 0;
    for (const BotShip::Part& p : ship_.parts)
        cannons += p.engine ? 0 : 1;
    if (ship_.engines == 0 || (layer.mode.match && cannons == 0)) {
        const bool gift = layer.mode.match && me->lastHitBy >= 0 &&
                          layer.match.frame + ShipControls::kSelfDestructFrames - me->lastHitFrame <=
                              MatchRules::kHitWindowFrames;
        if (++strandedFrames_ > (layer.mode.match ? 0 : 60) && (!gift || level_ != BotLevel::Hard)) {
            activity_ = "stranded";
            pad.wButtons = kStart;
            return pad;
        }
    } else {
        strandedFrames_ = 0;
    }

    chooseGroups();
    if (editPauseLeft_ > 0) {
        --editPauseLeft_;
    } else if (planEdit(*me)) {
        activity_ = "editing";
        setButtons(&pad, plan_[planStep_++]);
        return pad;
    }

    if (frames_ % params_.reactionFrames == 0 || targetIndex_ == -1) look(layer, *me);
    pad.wButtons = fly(layer, *me);
    return pad;
}

void BotController::readShip(const HelloWorld& /*layer*/, const Player& me) {
    BotShip& s = ship_;
    s.parts.clear();
    s.cells = 0;
    s.engines = 0;
    // The centre of mass and the momentum of every part.
    float mass = 0.0f;
    b2Vec2 weighted(0.0f, 0.0f), momentum(0.0f, 0.0f);
    for (int x = me.used.minX; x <= me.used.maxX; ++x) {
        for (int y = me.used.minY; y <= me.used.maxY; ++y) {
            const DestructiblePObject* part = me.grid[x][y];
            if (!part) continue;
            ++s.cells;
            const b2Body* body = part->body;
            const float m = body->GetMass();
            mass += m;
            weighted += m * body->GetWorldCenter();
            momentum += m * body->GetLinearVelocity();
            if (!part->isActivePart()) continue;
            auto* active = const_cast<ActivePart*>(static_cast<const ActivePart*>(part));
            const bool engine = dynamic_cast<Engine*>(active) != nullptr;
            if (!engine && !dynamic_cast<Cannon*>(active)) continue;
            BotShip::Part info;
            info.part = active;
            info.x = x;
            info.y = y;
            info.engine = engine;
            info.direction = upOf(body);
            s.engines += engine ? 1 : 0;
            s.parts.push_back(info);
        }
    }
    s.mass = mass;
    partPlaces_.clear();
    for (int x = me.used.minX; x <= me.used.maxX; ++x)
        for (int y = me.used.minY; y <= me.used.maxY; ++y)
            if (const DestructiblePObject* part = me.grid[x][y])
                partPlaces_.push_back(part->body->GetPosition());
    const DestructiblePObject* heart = me.grid[Player::kHeartX][Player::kHeartY];
    s.centre = mass > 0.0f ? (1.0f / mass) * weighted : heart->body->GetPosition();
    s.velocity = mass > 0.0f ? (1.0f / mass) * momentum : b2Vec2(0.0f, 0.0f);

    // Inertia, spin and size about the centre (the parts' welds are soft: the heart alone wobbles).
    s.inertia = 0.0f;
    s.radius = 0.5f;
    float spin = 0.0f;
    for (int x = me.used.minX; x <= me.used.maxX; ++x) {
        for (int y = me.used.minY; y <= me.used.maxY; ++y) {
            const DestructiblePObject* part = me.grid[x][y];
            if (!part) continue;
            const b2Body* body = part->body;
            const b2Vec2 r = body->GetWorldCenter() - s.centre;
            s.inertia += body->GetInertia() + body->GetMass() * dot(r, r);
            spin += body->GetInertia() * body->GetAngularVelocity() +
                    body->GetMass() * cross(r, body->GetLinearVelocity() - s.velocity);
            s.radius = std::max(s.radius, length(r) + 0.5f);
        }
    }
    const float heartAngle = heart->body->GetAngle();
    s.angularVelocity = s.inertia > 0.0f ? spin / s.inertia : heart->body->GetAngularVelocity();
    // Each group's members, one walk of each ring.
    for (int g = 0; g < 4; ++g)
        forEachInRing(const_cast<Player&>(me).groups[g], ActivePart::fromGroupLink, [&](ActivePart* member) {
            for (BotShip::Part& p : s.parts)
                if (p.part == member) p.group = g;
        });
    for (BotShip::Part& p : s.parts) {
        const b2Vec2 r = p.part->body->GetWorldCenter() - s.centre;
        p.torque = cross(r, p.direction);
        const float turned = p.part->body->GetAngle() - heartAngle;
        p.quarter = static_cast<int>(PortableMath::floor(turned / (0.5f * kPi) + 0.5f)) % 4;
        if (p.quarter < 0) p.quarter += 4;
        if (!p.engine) {
            // Its cows would leave through a part of its own ship: 1.6 m ahead, 0.8 m wide; also after
            // each quarter turn it could be given.
            // Only parts within three cells can be in the way; each quarter turn swaps what lies ahead
            // and across.
            const b2Vec2 at = p.part->body->GetPosition();
            for (bool& blocked : p.blockedAfter)
                blocked = false;
            auto inWay = [](float along, float across) {
                return along > 0.3f && along < 2.6f && across > -1.0f && across < 1.0f;
            };
            for (int x = p.x - 3; x <= p.x + 3; ++x)
                for (int y = p.y - 3; y <= p.y + 3; ++y) {
                    const DestructiblePObject* other = me.partAt(x, y);
                    if (!other || other == p.part) continue;
                    const b2Vec2 v = other->body->GetPosition() - at;
                    const float a = dot(v, p.direction), c = cross(p.direction, v);
                    p.blockedAfter[0] = p.blockedAfter[0] || inWay(a, c);
                    p.blockedAfter[1] = p.blockedAfter[1] || inWay(c, -a);
                    p.blockedAfter[2] = p.blockedAfter[2] || inWay(-a, -c);
                    p.blockedAfter[3] = p.blockedAfter[3] || inWay(-c, a);
                }
            p.blocked = p.blockedAfter[0];
        }
    }
}

void BotController::readEnemies(const HelloWorld& layer, const Player& me) {
    enemies_.clear();
    for (const Player* other : layer.players) {
        if (other == &me || !other->alive) continue;
        const DestructiblePObject* heart = other->partAt(Player::kHeartX, Player::kHeartY);
        if (!heart) continue;
        Enemy enemy;
        enemy.index = other->index;
        enemy.heart = heart->body;
        float far = 0.0f, mass = 0.0f;
        b2Vec2 weighted(0.0f, 0.0f), momentum(0.0f, 0.0f);
        for (int x = other->used.minX; x <= other->used.maxX; ++x)
            for (int y = other->used.minY; y <= other->used.maxY; ++y)
                if (const DestructiblePObject* part = other->grid[x][y]) {
                    const b2Body* body = part->body;
                    far = std::max(far, length(body->GetPosition() - heart->body->GetPosition()));
                    ++enemy.cells;
                    const float m = body->GetMass();
                    mass += m;
                    weighted += m * body->GetWorldCenter();
                    momentum += m * body->GetLinearVelocity();
                }
        enemy.radius = far + 0.6f;
        enemy.centre = mass > 0.0f ? (1.0f / mass) * weighted : heart->body->GetPosition();
        enemy.velocity = mass > 0.0f ? (1.0f / mass) * momentum : heart->body->GetLinearVelocity();
        enemy.spin = heart->body->GetAngularVelocity();
        enemy.heartOffset = heart->body->GetPosition() - enemy.centre;
        // Its acceleration, smoothed over about ten frames (bumps and the welds' wobble are noise) and
        // held within what engines give a ship: a ship flying a curve keeps curving.
        if (enemy.index >= 0 && enemy.index < 4) {
            const size_t i = static_cast<size_t>(enemy.index);
            if (seenFrame_[i] == frames_ - 1) {
                b2Vec2 change = 60.0f * (enemy.velocity - seenVelocity_[i]);
                const float l = length(change);
                if (l > 1.5f) change = (1.5f / l) * change;
                seenAcceleration_[i] = 0.9f * seenAcceleration_[i] + 0.1f * change;
            } else {
                seenAcceleration_[i] = b2Vec2(0.0f, 0.0f);
            }
            seenVelocity_[i] = enemy.velocity;
            seenFrame_[i] = frames_;
            enemy.acceleration = seenAcceleration_[i];
        }
        enemies_.push_back(enemy);
    }
}

const BotController::Enemy* BotController::enemy(int index) const {
    for (const Enemy& e : enemies_)
        if (e.index == index) return &e;
    return nullptr;
}

b2Vec2 BotController::heartAt(const Enemy& enemy, float t) {
    // The curve is trusted for a second and a half at most; beyond, the ship goes straight on.
    const float bent = std::min(t, 1.5f);
    return enemy.centre + t * enemy.velocity + (bent * (t - 0.5f * bent)) * enemy.acceleration +
           rotate(enemy.heartOffset, enemy.spin * t);
}

void BotController::fillHeartPaths() {
    pathSteps_ = std::min(kPathSteps - 1, static_cast<int>(params_.flightTime / kPathStep + 0.5f));
    for (size_t e = 0; e < enemies_.size() && e < heartPaths_.size(); ++e)
        for (int step = 0; step <= pathSteps_; ++step)
            heartPaths_[e][static_cast<size_t>(step)] =
                heartAt(enemies_[e], kPathStep * static_cast<float>(step));
}

float BotController::cowMiss(const b2Body* cannon, float error, const b2Vec2* path, int steps) {
    const b2Vec2 d = rotate(upOf(cannon), error);
    const b2Vec2 start = cannon->GetPosition() + kMuzzleDistance * d;
    const b2Vec2 velocity = cannon->GetLinearVelocity() + kCowSpeed * d;
    // The cow flies straight; between two of the heart's places the cow's place relative to it moves
    // straight too: the nearest point of each such stretch to the heart.
    float best = 1e9f;
    b2Vec2 from = start - path[0];
    for (int step = 1; step <= steps; ++step) {
        const b2Vec2 to = start + (kPathStep * static_cast<float>(step)) * velocity - path[step];
        const b2Vec2 stretch = to - from;
        const float l2 = dot(stretch, stretch);
        const float k = l2 > 1e-8f ? std::min(1.0f, std::max(0.0f, -dot(from, stretch) / l2)) : 0.0f;
        best = std::min(best, length(from + k * stretch));
        from = to;
    }
    return best;
}

b2Vec2 BotController::intercept(const Enemy& enemy) const {
    const BotShip& s = ship_;
    // The flight time t at which the heart stands as far from the muzzles, carried along by their own
    // velocity, as a cow goes in t: a few rounds of fixed-point search from the heart's place now.
    float t = 0.0f;
    b2Vec2 r = enemy.heart->GetPosition() - s.muzzle;
    for (int i = 0; i < 4; ++i) {
        r = heartAt(enemy, t) - s.muzzle - t * s.muzzleVelocity;
        t = std::min(4.0f, std::max(0.0f, (length(r) - kMuzzleDistance) / kCowSpeed));
    }
    return unit(r, s.aim);
}

void BotController::chooseGroups() {
    BotShip& s = ship_;
    // Which groups the parts belong in, keeping a part where it still does its job, so that a ship that
    // flexes or grows is not regrouped back and forth.
    int engines = 0, cannons = 0;
    for (BotShip::Part& p : s.parts) {
        if (p.engine) {
            int want;
            if (p.group == kTurnLeftGroup && p.torque > 0.1f)
                want = kTurnLeftGroup;
            else if (p.group == kTurnRightGroup && p.torque < -0.1f)
                want = kTurnRightGroup;
            else if (p.group == kThrustGroup && p.torque > -0.6f && p.torque < 0.6f)
                want = kThrustGroup;
            else if (p.torque > kTurnArm)
                want = kTurnLeftGroup;
            else if (p.torque < -kTurnArm)
                want = kTurnRightGroup;
            else
                want = kThrustGroup;
            p.want = want;
            ++engines;
        }
    }
    // A ship none of whose engines turns it one way (all of them push through its centre, or all turn it
    // the same way) gets an engine turned to give the missing torque: of those it can spare (not the only
    // one turning it the other way), the one and the quarter turns that give the most. Without it the ship
    // could never stop a spin (nothing else slows one), and its one turning group pushes it about while it
    // turns. An engine near the centre turns the ship too, if weakly: it counts from kSpareArm. One at a
    // time; the next frames group it.
    {
        int ccw = 0, cw = 0, count = 0;
        for (const BotShip::Part& p : s.parts)
            if (p.engine) {
                ++count;
                ccw += p.torque > kSpareArm ? 1 : 0;
                cw += p.torque < -kSpareArm ? 1 : 0;
            }
        if (count >= 2 && (ccw == 0 || cw == 0)) {
            const float sign = ccw == 0 ? 1.0f : -1.0f;
            BotShip::Part* best = nullptr;
            int bestTurn = 0;
            float bestTorque = kTurnArm;
            for (BotShip::Part& p : s.parts) {
                if (!p.engine || (p.torque > kSpareArm && ccw == 1) || (p.torque < -kSpareArm && cw == 1))
                    continue;
                const b2Vec2 r = p.part->body->GetWorldCenter() - s.centre;
                b2Vec2 d = p.direction;
                for (int k = 1; k <= 3; ++k) {
                    d = b2Vec2(-d.y, d.x);  // a quarter counter-clockwise
                    const float torque = sign * cross(r, d);
                    if (torque > bestTorque) {
                        bestTorque = torque;
                        best = &p;
                        bestTurn = k;
                    }
                }
            }
            if (best) best->turn = bestTurn;
        }
    }
    // Beyond what its level flies with, the engines that turn the ship hardest each way come first,
    // then those that push it straight, those already in their group before the others (so that the
    // choice holds from frame to frame); the rest stay out of every group.
    if (engines > params_.maxEngines) {
        int kept = 0;
        auto keep = [&](int group) {
            BotShip::Part* best = nullptr;
            for (BotShip::Part& p : s.parts)
                if (p.engine && p.want == group &&
                    (!best || (p.group == group) > (best->group == group) ||
                     ((p.group == group) == (best->group == group) &&
                      std::abs(p.torque) > std::abs(best->torque))))
                    best = &p;
            if (!best || kept >= params_.maxEngines) return false;
            best->want = group + 10;  // kept; set back below
            ++kept;
            return true;
        };
        while (kept < params_.maxEngines &&
               (keep(kTurnLeftGroup) | keep(kTurnRightGroup) | keep(kThrustGroup))) {
        }
        for (BotShip::Part& p : s.parts)
            if (p.engine) p.want = p.want >= 10 ? p.want - 10 : -1;
    }
    // The cannons all fire one way: where most of those that can fire point, else where the engines push.
    int pointing[4] = {};
    int pushQuarter = 0, pushing = 0;
    for (const BotShip::Part& p : s.parts) {
        if (!p.engine && !p.blocked) ++pointing[p.quarter];
        if (p.engine && p.want >= 0 && ++pushing == 1) pushQuarter = p.quarter;
    }
    s.fireQuarter = pushQuarter;
    for (int q = 0; q < 4; ++q)
        if (pointing[q] > pointing[s.fireQuarter]) s.fireQuarter = q;
    for (BotShip::Part& p : s.parts) {
        if (p.engine) continue;
        p.turn = 0;
        p.want = -1;
        if (cannons >= params_.maxCannons) continue;
        // A cannon that points elsewhere, or into its own ship, is turned where it fires freely, if it can.
        const int turn = (s.fireQuarter - p.quarter + 4) % 4;
        if (p.blockedAfter[turn]) continue;
        p.turn = turn;
        p.want = kCannonGroup;
        ++cannons;
    }
    // What the ship can do with its groups as they are now.
    s.push = b2Vec2(0.0f, 0.0f);
    s.torqueA = s.torqueB = 0.0f;
    for (int g = 0; g < 4; ++g) {
        s.groupPush[g] = b2Vec2(0.0f, 0.0f);
        s.groupTorque[g] = 0.0f;
    }
    b2Vec2 aim(0.0f, 0.0f), muzzle(0.0f, 0.0f), muzzleVelocity(0.0f, 0.0f);
    int firing = 0;
    for (const BotShip::Part& p : s.parts) {
        if (p.engine) {
            if (p.group == kTurnLeftGroup) s.torqueA += p.torque;
            if (p.group == kTurnRightGroup) s.torqueB += p.torque;
            if (p.group >= 0 && p.group != kCannonGroup) {
                s.push += p.direction;
                s.groupPush[p.group] += p.direction;
                s.groupTorque[p.group] += p.torque;
            }
        } else if (p.group == kCannonGroup && !p.blocked && p.quarter == s.fireQuarter) {
            aim += p.direction;
            muzzle += p.part->body->GetPosition();
            muzzleVelocity += p.part->body->GetLinearVelocity();
            ++firing;
        }
    }
    s.canFire = firing > 0;
    s.aim = unit(aim, unit(s.push, b2Vec2(0.0f, 1.0f)));
    s.muzzle = firing > 0 ? (1.0f / static_cast<float>(firing)) * muzzle : s.centre;
    s.muzzleVelocity = firing > 0 ? (1.0f / static_cast<float>(firing)) * muzzleVelocity : s.velocity;
}

bool BotController::planEdit(const Player& me) {
    plan_.clear();
    planStep_ = 0;
    bool needed = false;
    for (const BotShip::Part& p : ship_.parts)
        needed = needed || p.want != p.group || p.turn != 0;
    if (!needed) return false;
    // The search from the cursor over the ship's cells: the cursor moves onto parts only, one cell a
    // press, diagonally when two directions are pressed at once.
    const int cx = me.cursorX, cy = me.cursorY;
    if (!me.partAt(cx, cy)) return false;
    from_.fill(-1);
    queue_.clear();
    auto key = [](int x, int y) { return static_cast<int16_t>(x * Player::kGridSize + y); };
    from_[static_cast<size_t>(key(cx, cy))] = key(cx, cy);
    queue_.push_back(key(cx, cy));
    const BotShip::Part* best = nullptr;
    for (size_t head = 0; head < queue_.size() && !best; ++head) {
        const int x = queue_[head] / Player::kGridSize, y = queue_[head] % Player::kGridSize;
        for (const BotShip::Part& p : ship_.parts)
            if (p.x == x && p.y == y && (p.want != p.group || p.turn != 0)) best = &p;
        if (best) break;
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy) {
                if ((dx || dy) && me.partAt(x + dx, y + dy) &&
                    from_[static_cast<size_t>(key(x + dx, y + dy))] == -1) {
                    from_[static_cast<size_t>(key(x + dx, y + dy))] = queue_[head];
                    queue_.push_back(key(x + dx, y + dy));
                }
            }
    }
    if (!best) return false;

    // Moves back from the part to the cursor, then played forward: a press, then a frame released.
    std::array<uint16_t, 81 * 2> moves{};
    size_t count = 0;
    for (int16_t at = key(best->x, best->y); at != key(cx, cy) && count < moves.size();) {
        const int16_t prev = from_[static_cast<size_t>(at)];
        const int dx = at / Player::kGridSize - prev / Player::kGridSize;
        const int dy = at % Player::kGridSize - prev % Player::kGridSize;
        uint16_t buttons = 0;
        if (dx > 0) buttons |= kRight;
        if (dx < 0) buttons |= kLeft;
        if (dy > 0) buttons |= kUp;
        if (dy < 0) buttons |= kDown;
        moves[count++] = buttons;
        at = prev;
    }
    plan_.push_back(0);
    while (count > 0) {
        plan_.push_back(moves[--count]);
        plan_.push_back(0);
    }
    if (best->turn != 0) {
        // The right trigger turns it a quarter counter-clockwise, the left one clockwise.
        const uint16_t trigger = best->turn == 3 ? kLeftTrigger : kRightTrigger;
        for (int k = best->turn == 2 ? 2 : 1; k > 0; --k) {
            plan_.push_back(trigger);
            plan_.push_back(0);
        }
    } else {
        // Pick it, then a face button puts it into that group or the right shoulder takes it out of its own.
        static constexpr uint16_t kFace[4] = {kA, kB, kX, kY};
        plan_.push_back(kLB);
        plan_.push_back(best->want >= 0 ? kFace[best->want] : static_cast<uint16_t>(kRB));
        plan_.push_back(0);
    }
    planCells_ = ship_.cells;
    planPart_ = best->part;
    planX_ = best->x;
    planY_ = best->y;
    return true;
}

void BotController::look(const HelloWorld& layer, const Player& /*me*/) {
    const BotShip& s = ship_;
    aimOffset_ = random_.signedFraction() * params_.aimError;
    // The target: the nearest heart, counting each part of its ship as half a metre farther (a small
    // ship's heart is bare), and the one it already fights as three metres nearer, so that it does
    // not switch back and forth between two at about the same distance.
    const int previous = targetIndex_;
    targetIndex_ = -1;
    float nearest = 1e9f, bestCost = 1e9f;
    const b2Body* target = nullptr;
    for (const Enemy& e : enemies_) {
        const float d = length(e.heart->GetPosition() - s.centre);
        nearest = std::min(nearest, d);
        const float cost =
            d + params_.partCost * static_cast<float>(e.cells) - (e.index == previous ? 3.0f : 0.0f);
        if (cost < bestCost) {
            bestCost = cost;
            targetIndex_ = e.index;
            target = e.heart;
        }
    }
    if (const Enemy* e = enemy(targetIndex_)) {
        // Where a cow leaving now meets the heart: the target's own motion, curve and spin, and the
        // muzzles' velocity, which the cows keep.
        aimPoint_ = s.muzzle + length(e->heart->GetPosition() - s.muzzle) * intercept(*e);
    }
    // Flee when badly hurt with an enemy near.
    fleeing_ = target && nearest < 12.0f && largestShip_ > 3 &&
               static_cast<float>(s.cells) < params_.fleeShare * static_cast<float>(largestShip_);
    // A loose part worth fetching: the nearest, a cannon sooner when it has none that fires and an engine
    // when it has few; none near an enemy.
    hasGoal_ = false;
    float best = 1e9f, bestDistance = 1e9f;
    int cannons = 0;
    for (const BotShip::Part& p : s.parts)
        cannons += !p.engine && !p.blocked ? 1 : 0;
    forEachInRing(const_cast<HelloWorld&>(layer).looseParts, DestructiblePObject::fromStateLink,
                  [&](DestructiblePObject* part) {
                      const b2Vec2 at = part->body->GetPosition();
                      for (const Enemy& enemy : enemies_)
                          if (length(at - enemy.heart->GetPosition()) < enemy.radius + 5.0f) return;
                      const float d = length(at - s.centre);
                      float cost = d * 1.5f;
                      if (dynamic_cast<Cannon*>(part)) cost = cannons == 0 ? d * 0.3f : d;
                      if (dynamic_cast<Engine*>(part)) cost = s.engines < 3 ? d * 0.5f : d;
                      if (cost < best) {
                          best = cost;
                          bestDistance = d;
                          goal_ = at;
                      }
                  });
    // A ship that can fight goes to fight; one that cannot, or is small, fetches parts on the way.
    hasGoal_ = best < 1e9f && (!target || !s.canFire || fleeing_ ||
                               (bestDistance < params_.fetchWhileArmed && nearest > bestDistance + 8.0f));
}

uint16_t BotController::turnToward(b2Vec2 current, b2Vec2 wanted, float markSpin, float slack) const {
    const BotShip& s = ship_;
    float error = PortableMath::atan2(cross(current, wanted), dot(current, wanted));
    const float inertia = std::max(s.inertia, 0.1f);
    // Angular acceleration each way, rad/s²: the bot brakes in time for the turn to end on the mark.
    const float accelLeft = std::max(s.torqueA, 0.0f) / inertia;
    const float accelRight = std::max(-s.torqueB, 0.0f) / inertia;
    // A ship that turns one way only goes the long way round, and lets its spin run down by itself.
    if (accelLeft <= 0.0f && accelRight <= 0.0f) return 0;
    if (accelLeft <= 0.0f && error > 0.0f) error -= 2.0f * kPi;
    if (accelRight <= 0.0f && error < 0.0f) error += 2.0f * kPi;
    if (accelLeft <= 0.0f || accelRight <= 0.0f) {
        const bool left = accelRight <= 0.0f;
        const float w = s.angularVelocity;
        const float spin = left ? w : -w;
        const float a = std::abs(error);
        // Spinning toward the mark: coast once the spin would carry it there, or is as fast as it may go
        // with nothing to stop it.
        if (spin > 0.0f && (spin * 2.0f > a || spin > kOneWaySpin)) return 0;
        return a > 0.05f ? (left ? kA : kB) : 0;
    }
    const float accel = error > 0.0f ? accelRight : accelLeft;  // what brakes this turn
    float wantedSpin = error > 0.0f ? 1.0f : -1.0f;
    const float a = std::abs(error);
    const float braking = accel > 0.0f ? PortableMath::sqrt(2.0f * accel * a) * 0.6f : 0.5f;
    wantedSpin *= std::min({braking, 2.0f * a, kMaxSpin});
    // The mark itself moves round the ship: follow it as well.
    wantedSpin += markSpin;
    const float w = s.angularVelocity;
    if (w < wantedSpin - slack) return kA;
    if (w > wantedSpin + slack) return kB;
    return 0;
}

uint16_t BotController::thrustAlong(b2Vec2 wanted, uint16_t steering) const {
    const BotShip& s = ship_;
    // The engine groups pressed together: of those whose push points within about 37 degrees of the
    // way wanted, the one that pushes most that way, counting a torque against the steering as ruling
    // it out and a torque without any steering wanted as a loss (a spin goes on until braked).
    static constexpr uint16_t kCombinations[] = {kY, kY | kA, kY | kB, kY | kA | kB, kA, kB, kA | kB};
    uint16_t best = steering;
    float bestScore = 0.05f;
    for (uint16_t buttons : kCombinations) {
        b2Vec2 push(0.0f, 0.0f);
        float torque = 0.0f;
        for (int g : {kTurnLeftGroup, kTurnRightGroup, kThrustGroup}) {
            static constexpr uint16_t kFace[4] = {kA, kB, kX, kY};
            if (!(buttons & kFace[g])) continue;
            push += s.groupPush[g];
            torque += s.groupTorque[g];
        }
        const float strength = length(push);
        if (strength < 0.1f) continue;
        const float along = dot(push, wanted);
        if (along < 0.8f * strength) continue;
        if (steering == kA && torque < -0.05f) continue;
        if (steering == kB && torque > 0.05f) continue;
        const float score = steering ? along : along - std::abs(torque);
        if (score > bestScore) {
            bestScore = score;
            best = buttons;
        }
    }
    return best;
}

uint16_t BotController::fly(const HelloWorld& layer, const Player& me) {
    const BotShip& s = ship_;
    (void)me;
    // The velocity it wants: toward the fight or a loose part, away when fleeing, away from what it would
    // hit.
    b2Vec2 wantedVelocity(0.0f, 0.0f), drift(0.0f, 0.0f);
    const b2Body* target = nullptr;
    if (const Player* enemy = layer.playerWithIndex(targetIndex_); enemy && enemy->alive)
        if (const DestructiblePObject* heart = enemy->partAt(Player::kHeartX, Player::kHeartY))
            target = heart->body;
    b2Vec2 toTarget(0.0f, 0.0f);
    float distance = 1e9f;
    if (target) {
        toTarget = target->GetPosition() - s.centre;
        distance = length(toTarget);
    }
    activity_ = "fighting";
    if (hasGoal_) {
        const b2Vec2 d = goal_ - s.centre;
        const float l = length(d);
        const b2Vec2 dir = unit(d, b2Vec2(0.0f, 1.0f));
        wantedVelocity = std::min(kCruise * 0.75f, 0.3f * l + 0.3f) * dir;
        // Its drift across the way there, counted twice when it goes more across than toward the part
        // and nothing is in the way: a ship that only matches the velocity wanted circles a part it has
        // passed by.
        const float along = dot(s.velocity, dir);
        drift = s.velocity - along * dir;
        if (length(drift) < std::abs(along)) drift = b2Vec2(0.0f, 0.0f);
        activity_ = "collecting";
    }
    if (fleeing_ && target) {
        wantedVelocity += -kCruise * unit(toTarget, b2Vec2(0.0f, 1.0f));
        activity_ = "fleeing";
    } else if (target && !hasGoal_) {
        const b2Vec2 dir = unit(toTarget, b2Vec2(0.0f, 1.0f));
        if (distance > kEngage)
            wantedVelocity = std::min(kCruise, 0.4f * (distance - kEngage) + 0.5f) * dir;
        else if (distance < kTooClose)
            wantedVelocity = -1.0f * dir;
    }

    // Obstacles: asteroids and the other ships by their circles, the soft walls, cows coming at it. Only
    // what it would meet within a few seconds counts, the nearer in time the more.
    b2Vec2 avoid(0.0f, 0.0f);
    auto obstacle = [&](b2Vec2 position, b2Vec2 velocity, float radius, float weight) {
        const b2Vec2 apart = s.centre - position;
        if (length(apart) - radius - s.radius > 8.0f) return;
        const b2Vec2 closing = s.velocity - velocity;
        const float speed2 = dot(closing, closing);
        {
            // The ship's circle passes clear within the next 5 s: no part can meet it.
            const float t =
                speed2 > 1e-4f ? std::max(0.0f, std::min(5.0f, -dot(apart, closing) / speed2)) : 0.0f;
            if (length(apart + t * closing) - radius - s.radius > 1.5f) return;
        }
        // The part that meets it first, by the parts' own places (a ship is seldom round).
        float soonest = 1e9f, nearest = 1e9f;
        b2Vec2 side(0.0f, 0.0f), away(0.0f, 0.0f);
        for (const b2Vec2& at : partPlaces_) {
            const b2Vec2 r = at - position;
            const float gap = length(r) - radius - 0.6f;
            if (gap < nearest) {
                nearest = gap;
                away = unit(r, b2Vec2(0.0f, 1.0f));
            }
            if (speed2 < 1e-4f) continue;
            const float t = -dot(r, closing) / speed2;
            if (t <= 0.0f || t > 5.0f || t >= soonest) continue;
            const b2Vec2 miss = r + t * closing;
            if (length(miss) - radius - 0.6f > 1.0f) continue;
            soonest = t;
            side = unit(miss, b2Vec2(-r.y, r.x));
        }
        if (nearest < 0.4f) avoid += weight * (0.7f - nearest) * away;
        // Off its line toward the side it would pass anyway, and slower, harder the sooner.
        if (soonest < 5.0f) avoid += weight * (5.0f - soonest) * 0.6f * (side - 0.5f * unit(closing, away));
    };
    const b2World* world = layer.world;
    for (const b2Body* body = world->GetBodyList(); body; body = body->GetNext()) {
        const b2Fixture* fixture = body->GetFixtureList();
        if (!fixture || fixture->GetShape()->GetType() != b2Shape::e_circle) continue;
        obstacle(body->GetPosition(), body->GetLinearVelocity(), fixture->GetShape()->m_radius, 1.0f);
    }
    // The other ships are obstacles too, but a fight goes on beside them: only the rest is danger.
    const b2Vec2 beforeShips = avoid;
    for (const Enemy& enemy : enemies_)
        if (enemy.heart)
            obstacle(enemy.heart->GetPosition(), enemy.heart->GetLinearVelocity(), enemy.radius, 1.0f);
    const b2Vec2 fromShips = avoid - beforeShips;
    const cocos2d::Size win = layer.winSize;
    const float margin = kWallInset + 1.0f + 0.5f * s.radius;
    const float right = win.width * kMetresPerPoint - margin, top = win.height * kMetresPerPoint - margin;
    const b2Vec2 ahead = s.centre + 1.5f * s.velocity;
    if (ahead.x < margin) avoid.x += 0.6f * (margin - ahead.x);
    if (ahead.x > right) avoid.x -= 0.6f * (ahead.x - right);
    if (ahead.y < margin) avoid.y += 0.6f * (margin - ahead.y);
    if (ahead.y > top) avoid.y -= 0.6f * (ahead.y - top);
    // Cows: a ship seldom gets out of their way, so they bend its course but never stop a fight.
    const b2Vec2 beforeCows = avoid;
    forEachInRing(const_cast<HelloWorld&>(layer).cows, DestructiblePObject::fromFiringLink,
                  [&](DestructiblePObject* cow) {
                      const b2Vec2 r = s.centre - cow->body->GetPosition();
                      const b2Vec2 closing = s.velocity - cow->body->GetLinearVelocity();
                      const float speed2 = dot(closing, closing);
                      if (speed2 < 1e-4f) return;
                      const float t = -dot(r, closing) / speed2;
                      if (t < 0.0f || t > 2.0f) return;
                      const b2Vec2 miss = r + t * closing;
                      if (length(miss) > s.radius + 0.6f) return;
                      // Sideways off the cow's line.
                      avoid += 0.5f * unit(miss, b2Vec2(-closing.y, closing.x));
                  });
    const bool danger = length(beforeCows - fromShips) > (target && s.canFire ? params_.fightDanger : 1.2f);
    const b2Vec2 pushDir = unit(s.push, s.aim);
    // Full thrust: every engine group, but a turning group that works against the steering.
    auto thrust = [this, &pushDir](uint16_t steering) { return thrustAlong(pushDir, steering); };
    uint16_t buttons = 0;
    if (target && s.canFire && !fleeing_ && !hasGoal_ && !danger) {
        // The fight: the velocity it wants is the target's, closing in to the level's range (backing off
        // when nearer than kTooClose). While it is far from that, the engines are turned onto the change
        // and pushed; else the cannons are turned onto the heart's future place. A ship whose engines
        // push along its cannons does both at once.
        const Enemy* e = enemy(targetIndex_);
        const b2Vec2 dir = unit(toTarget, pushDir);
        const b2Vec2 targetVelocity = e ? e->velocity : target->GetLinearVelocity();
        const float range = params_.engageRange;
        // Within its range it still presses on at the level's speed: a cow breaks a part only when it
        // meets it at about the muzzle speed or faster, so every m/s toward the target counts.
        const float wantedClosing =
            distance > range       ? std::min(kFightCruise, 0.2f * (distance - range) + params_.pressSpeed)
            : distance < kTooClose ? -0.5f
                                   : params_.pressSpeed;
        // Half the target's own velocity, so that two ships chasing each other do not speed each other
        // up, and never beyond the cruising speed.
        b2Vec2 wanted = 0.5f * targetVelocity + wantedClosing * dir + 0.5f * avoid;
        if (length(wanted) > kFightCruise) wanted = kFightCruise * unit(wanted, dir);
        const b2Vec2 change = wanted - s.velocity;
        const float off = length(change);
        moving_ = off > (moving_ ? 0.25f : 0.6f);
        const b2Vec2 want = rotate(unit(aimPoint_ - s.muzzle, s.aim), aimOffset_);
        const b2Vec2 move = unit(change, pushDir);
        if (moving_ && dot(s.aim, pushDir) < 0.9f) {
            buttons = turnToward(pushDir, move);
            if (dot(pushDir, move) > 0.8f) buttons = thrust(buttons);
        } else {
            // How fast the target goes round the ship, rad/s.
            const b2Vec2 across = targetVelocity - s.velocity;
            const float markSpin = cross(toTarget, across) / std::max(dot(toTarget, toTarget), 1.0f);
            buttons = turnToward(s.aim, want, markSpin, 0.015f);
            if (moving_ && dot(pushDir, move) > 0.8f) buttons = thrust(buttons);
        }
    } else {
        wantedVelocity += avoid;
        if (length(avoid) < 0.1f) wantedVelocity -= drift;
        if (danger) activity_ = "avoiding";
        const b2Vec2 change = wantedVelocity - s.velocity;
        if (length(change) > 0.3f) {
            const b2Vec2 want = unit(change, pushDir);
            buttons = turnToward(pushDir, want);
            if (dot(pushDir, want) > 0.8f) buttons = thrust(buttons);
        } else if (target && s.canFire) {
            buttons = turnToward(s.aim, unit(aimPoint_ - s.muzzle, s.aim));
        }
    }
    // Fire when a cow would meet the heart, or for the hard level any part of any ship. A cannon
    // counts down its reload only while its button is held, so the button is held while every firing
    // cannon reloads, and released while one that is ready would miss. In a match, where a miss still
    // marks what it meets, a level that holds its fire keeps it held and follows no cow.
    if (target && s.canFire && !fleeing_ && distance < kFireRange && params_.holdFire && layer.mode.match) {
        buttons |= kX;
    } else if (target && s.canFire && !fleeing_ && distance < kFireRange) {
        bool ready = false, hit = false, filled = false;
        for (const BotShip::Part& p : s.parts) {
            if (p.engine || p.group != kCannonGroup || p.blocked || p.quarter != s.fireQuarter) continue;
            if (static_cast<const Cannon*>(p.part)->cooldown > 0) continue;
            ready = true;
            if (!filled) fillHeartPaths();
            filled = true;
            for (size_t i = 0; i < enemies_.size() && i < heartPaths_.size() && !hit; ++i) {
                const Enemy& e = enemies_[i];
                const float near = params_.tagShips          ? std::max(params_.hitTolerance, e.radius - 0.3f)
                                   : e.index == targetIndex_ ? params_.hitTolerance
                                                             : -1.0f;
                hit = near > 0.0f &&
                      cowMiss(p.part->body, -aimOffset_, heartPaths_[i].data(), pathSteps_) < near;
            }
            if (hit) break;
        }
        if (!ready || hit) buttons |= kX;
    }
    return buttons;
}
