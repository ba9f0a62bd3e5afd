#include "bots/BotController.h"

#include <algorithm>

#include "engine/maths/PortableMath.h"
#include "game/HelloWorld.h"
#include "game/Player.h"
#include "objects/ActivePart.h"
#include "objects/Cannon.h"
#include "objects/Engine.h"

namespace {

constexpr float kPi = 3.14159265f;
/// Where the soft walls begin, metres inside the window's edges.
constexpr float kWallInset = 30.0f / 24.0f;
/// An engine turns the ship when its torque per newton is beyond this many metres; nearer the centre it
/// pushes it straight.
constexpr float kTurnArm = 0.35f;
/// Speed at which cows leave a cannon, m/s, relative to it.
constexpr float kCowSpeed = 5.0f;
/// Distances in metres: the bot fires within kFireRange, closes in beyond kEngage and backs off within
/// kTooClose.
constexpr float kFireRange = 20.0f;
constexpr float kEngage = 11.0f;
constexpr float kTooClose = 5.0f;
/// Top cruising speed, m/s.
constexpr float kCruise = 3.0f;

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
    largestShip_ = std::max(largestShip_, ship_.cells);

    // A change of the ship under way goes on while the ship it was planned on is still there.
    if (planStep_ < plan_.size()) {
        const bool same = ship_.cells == planCells_ &&
                          me->partAt(planX_, planY_) == static_cast<DestructiblePObject*>(planPart_);
        if (same) {
            activity_ = "editing";
            pad.wButtons = plan_[planStep_++];
            if (planStep_ == plan_.size()) editPauseLeft_ = params_.editPause;
            return pad;
        }
        plan_.clear();
        planStep_ = 0;
        activity_ = "editing";
        return pad;  // one frame with everything released before anything else
    }

    // No engine left: it cannot move, so it gives up the ship for a new one (START held for 2 s).
    if (ship_.engines == 0) {
        if (++strandedFrames_ > 60) {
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
        pad.wButtons = plan_[planStep_++];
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
    const DestructiblePObject* heart = me.grid[Player::kHeartX][Player::kHeartY];
    s.centre = mass > 0.0f ? (1.0f / mass) * weighted : heart->body->GetPosition();
    s.velocity = mass > 0.0f ? (1.0f / mass) * momentum : b2Vec2(0.0f, 0.0f);
    s.angularVelocity = heart->body->GetAngularVelocity();

    // Inertia and size about the centre; each group's members.
    s.inertia = 0.0f;
    s.radius = 0.5f;
    for (int x = me.used.minX; x <= me.used.maxX; ++x) {
        for (int y = me.used.minY; y <= me.used.maxY; ++y) {
            const DestructiblePObject* part = me.grid[x][y];
            if (!part) continue;
            const b2Body* body = part->body;
            const b2Vec2 r = body->GetWorldCenter() - s.centre;
            s.inertia += body->GetInertia() + body->GetMass() * dot(r, r);
            s.radius = std::max(s.radius, length(r) + 0.5f);
        }
    }
    for (BotShip::Part& p : s.parts) {
        const b2Vec2 r = p.part->body->GetWorldCenter() - s.centre;
        p.torque = cross(r, p.direction);
        for (int g = 0; g < 4; ++g)
            if (p.part->groupLink().isLinked()) {
                bool found = false;
                forEachInRing(const_cast<Player&>(me).groups[g], ActivePart::fromGroupLink,
                              [&](ActivePart* member) { found = found || member == p.part; });
                if (found) {
                    p.group = g;
                    break;
                }
            }
        if (!p.engine) {
            // Its cows would leave through a part of its own ship: 1.6 m ahead, 0.8 m wide.
            const b2Vec2 at = p.part->body->GetPosition();
            for (int x = me.used.minX; x <= me.used.maxX && !p.blocked; ++x)
                for (int y = me.used.minY; y <= me.used.maxY && !p.blocked; ++y) {
                    const DestructiblePObject* other = me.grid[x][y];
                    if (!other || other == p.part) continue;
                    const b2Vec2 d = other->body->GetPosition() - at;
                    const float along = dot(d, p.direction);
                    const float across = cross(p.direction, d);
                    p.blocked = along > 0.3f && along < 2.6f && across > -1.0f && across < 1.0f;
                }
        }
    }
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
            if (engines >= params_.maxEngines) want = -1;
            if (want != -1) ++engines;
            p.want = want;
        } else {
            p.want = p.blocked || cannons >= params_.maxCannons ? -1 : kCannonGroup;
            if (p.want != -1) ++cannons;
        }
    }
    // What the ship can do with its groups as they are now.
    s.push = b2Vec2(0.0f, 0.0f);
    s.torqueA = s.torqueB = 0.0f;
    b2Vec2 aim(0.0f, 0.0f), muzzle(0.0f, 0.0f);
    int firing = 0;
    for (const BotShip::Part& p : s.parts) {
        if (p.engine) {
            if (p.group == kTurnLeftGroup) s.torqueA += p.torque;
            if (p.group == kTurnRightGroup) s.torqueB += p.torque;
            if (p.group >= 0 && p.group != kCannonGroup) s.push += p.direction;
        } else if (p.group == kCannonGroup && !p.blocked) {
            aim += p.direction;
            muzzle += p.part->body->GetPosition();
            ++firing;
        }
    }
    s.canFire = firing > 0;
    s.aim = unit(aim, unit(s.push, b2Vec2(0.0f, 1.0f)));
    s.muzzle = firing > 0 ? (1.0f / static_cast<float>(firing)) * muzzle : s.centre;
}

bool BotController::planEdit(const Player& me) {
    plan_.clear();
    planStep_ = 0;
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
            if (p.x == x && p.y == y && p.want != p.group) best = &p;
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
    // Pick it, then a face button puts it into that group or the right shoulder takes it out of its own.
    static constexpr uint16_t kFace[4] = {kA, kB, kX, kY};
    plan_.push_back(kLB);
    plan_.push_back(best->want >= 0 ? kFace[best->want] : static_cast<uint16_t>(kRB));
    plan_.push_back(0);
    planCells_ = ship_.cells;
    planPart_ = best->part;
    planX_ = best->x;
    planY_ = best->y;
    return true;
}

void BotController::look(const HelloWorld& layer, const Player& me) {
    const BotShip& s = ship_;
    aimOffset_ = random_.signedFraction() * params_.aimError;
    // The nearest enemy heart.
    targetIndex_ = -1;
    float nearest = 1e9f;
    const b2Body* target = nullptr;
    for (const Player* other : layer.players) {
        if (other == &me || !other->alive) continue;
        const DestructiblePObject* heart = other->partAt(Player::kHeartX, Player::kHeartY);
        if (!heart) continue;
        const float d = length(heart->body->GetPosition() - s.centre);
        if (d < nearest) {
            nearest = d;
            targetIndex_ = other->index;
            target = heart->body;
        }
    }
    if (target) {
        // Where the heart will be when a cow gets there: cows keep the ship's velocity.
        const b2Vec2 relative = target->GetLinearVelocity() - s.velocity;
        b2Vec2 point = target->GetPosition();
        for (int i = 0; i < 2; ++i) {
            const float t = length(point - s.muzzle) / kCowSpeed;
            point = target->GetPosition() + t * relative;
        }
        aimPoint_ = point;
    }
    // Flee when badly hurt with an enemy near.
    fleeing_ = target && nearest < 12.0f && largestShip_ > 3 &&
               static_cast<float>(s.cells) < params_.fleeShare * static_cast<float>(largestShip_);
    // A loose part worth fetching: the nearest, when it is nearer than the fight or the ship is small.
    hasGoal_ = false;
    float best = 1e9f;
    forEachInRing(const_cast<HelloWorld&>(layer).looseParts, DestructiblePObject::fromStateLink,
                  [&](DestructiblePObject* part) {
                      const float d = length(part->body->GetPosition() - s.centre);
                      if (d < best) {
                          best = d;
                          goal_ = part->body->GetPosition();
                      }
                  });
    if (best < 1e9f && (!target || fleeing_ || best < nearest * 0.5f || (s.cells < 8 && best < 10.0f)))
        hasGoal_ = true;
}

uint16_t BotController::turnToward(b2Vec2 current, b2Vec2 wanted) const {
    const BotShip& s = ship_;
    const float error = PortableMath::atan2(cross(current, wanted), dot(current, wanted));
    const float inertia = std::max(s.inertia, 0.1f);
    // Angular acceleration each way, rad/s²: the bot brakes in time for the turn to end on the mark.
    const float accelLeft = std::max(s.torqueA, 0.0f) / inertia;
    const float accelRight = std::max(-s.torqueB, 0.0f) / inertia;
    const float accel = error > 0.0f ? accelRight : accelLeft;  // what brakes this turn
    float wantedSpin = error > 0.0f ? 1.0f : -1.0f;
    const float a = std::abs(error);
    const float braking = accel > 0.0f ? PortableMath::sqrt(2.0f * accel * a) * 0.7f : 0.6f;
    wantedSpin *= std::min({braking, 2.5f * a, 2.0f});
    const float w = s.angularVelocity;
    if (w < wantedSpin - 0.03f) return kA;
    if (w > wantedSpin + 0.03f) return kB;
    return 0;
}

uint16_t BotController::fly(const HelloWorld& layer, const Player& me) {
    const BotShip& s = ship_;
    (void)me;
    // The velocity it wants: toward the fight or a loose part, away when fleeing, away from what it would
    // hit.
    b2Vec2 wantedVelocity(0.0f, 0.0f);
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
        wantedVelocity = std::min(kCruise, 0.6f * l + 0.5f) * unit(d, b2Vec2(0.0f, 1.0f));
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

    // Obstacles: asteroids by their circles, the soft walls, cows that are coming at it.
    b2Vec2 avoid(0.0f, 0.0f);
    const b2World* world = layer.world;
    for (const b2Body* body = world->GetBodyList(); body; body = body->GetNext()) {
        const b2Fixture* fixture = body->GetFixtureList();
        if (!fixture || fixture->GetShape()->GetType() != b2Shape::e_circle) continue;
        const float radius = fixture->GetShape()->m_radius;
        const b2Vec2 r = s.centre - body->GetPosition();
        const float gap = length(r) - radius - s.radius;
        if (gap > 6.0f) continue;
        const b2Vec2 closing = s.velocity - body->GetLinearVelocity();
        // Time to the closest approach, and how near that is.
        const float speed2 = dot(closing, closing);
        float t = speed2 > 1e-4f ? -dot(r, closing) / speed2 : 0.0f;
        t = std::max(0.0f, std::min(t, 4.0f));
        const b2Vec2 miss = r + t * closing;
        const float missGap = length(miss) - radius - s.radius;
        if (missGap < 1.0f || gap < 1.0f) {
            const float urgency = std::max(0.0f, 1.0f - std::min(gap, t * 1.5f) / 6.0f);
            avoid += (1.5f + 2.0f * urgency) * unit(miss, unit(r, b2Vec2(0.0f, 1.0f)));
        }
    }
    const cocos2d::Size win = layer.winSize;
    const float left = kWallInset + 2.0f + s.radius, bottom = kWallInset + 2.0f + s.radius;
    const float right = win.width * kMetresPerPoint - left, top = win.height * kMetresPerPoint - bottom;
    const b2Vec2 ahead = s.centre + 1.5f * s.velocity;
    if (ahead.x < left) avoid.x += 0.8f * (left - ahead.x);
    if (ahead.x > right) avoid.x -= 0.8f * (ahead.x - right);
    if (ahead.y < bottom) avoid.y += 0.8f * (bottom - ahead.y);
    if (ahead.y > top) avoid.y -= 0.8f * (ahead.y - top);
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
                      avoid += 1.0f * unit(miss, b2Vec2(-closing.y, closing.x));
                  });
    const bool danger = length(avoid) > 0.8f;
    if (danger) {
        wantedVelocity += avoid;
        activity_ = "avoiding";
    }

    const b2Vec2 change = wantedVelocity - s.velocity;
    const float needed = length(change);
    const b2Vec2 pushDir = unit(s.push, s.aim);
    uint16_t buttons = 0;
    const bool aiming = target && !fleeing_ && !danger && distance < kFireRange + 4.0f && needed < 1.2f;
    if (aiming) {
        const b2Vec2 want = rotate(unit(aimPoint_ - s.muzzle, s.aim), aimOffset_);
        buttons = turnToward(s.aim, want);
        // Thrust along while it points where it wants to go anyway.
        if (needed > 0.4f && dot(pushDir, unit(change, pushDir)) > 0.85f) buttons |= kY;
    } else if (needed > 0.3f) {
        const b2Vec2 want = unit(change, pushDir);
        buttons = turnToward(pushDir, want);
        if (dot(pushDir, want) > 0.8f) {
            // Full thrust: both turning groups as well unless one of them is steering.
            buttons |= kY;
            if (buttons == kY) buttons |= kA | kB;
        }
    } else {
        buttons = turnToward(s.aim, target ? unit(aimPoint_ - s.muzzle, s.aim) : s.aim);
    }
    // Fire when the cannons point at the heart's future place, near enough.
    if (target && s.canFire && !fleeing_ && distance < kFireRange) {
        const b2Vec2 want = unit(aimPoint_ - s.muzzle, s.aim);
        const float off = PortableMath::atan2(cross(rotate(s.aim, -aimOffset_), want),
                                              dot(rotate(s.aim, -aimOffset_), want));
        const float cone = params_.fireCone * std::min(1.0f, 8.0f / std::max(distance, 1.0f)) + 0.02f;
        if (std::abs(off) < cone) buttons |= kX;
    }
    (void)kPi;
    return buttons;
}
