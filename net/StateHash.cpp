/*
 * Folds the simulation's state into one 64-bit number, so that games can be compared by it. of()
 * feeds the random draws, mode, objects, rings and players into one Fnv in a fixed order; since
 * each step builds on the value before it, the same state visited in another order gives another
 * hash.
 */
#include "net/StateHash.h"

#include <cstring>

#include "game/GameRandom.h"
#include "game/HelloWorld.h"
#include "game/Player.h"
#include "objects/ActivePart.h"
#include "objects/DestructiblePObject.h"
#include "objects/PObject.h"

namespace {

// 64-bit FNV-1a: each byte is XORed in before the multiplication. Numbers go in as they lie in
// memory, so equal hashes need machines of the same byte order.
class Fnv {
public:
    void bytes(const void* data, size_t size) {
        const auto* p = static_cast<const uint8_t*>(data);
        for (size_t i = 0; i < size; ++i) {
            value ^= p[i];
            value *= 0x100000001b3ull;
        }
    }
    void u64(uint64_t v) { bytes(&v, sizeof v); }
    void i32(int32_t v) { bytes(&v, sizeof v); }
    void f32(float v) {
        uint32_t bits;
        // The exact bits are hashed, without rounding: even 0.0 and -0.0 count as different.
        std::memcpy(&bits, &v, sizeof bits);
        bytes(&bits, sizeof bits);
    }
    void vec(const b2Vec2& v) {
        f32(v.x);
        f32(v.y);
    }
    uint64_t value = 0xcbf29ce484222325ull;
};

// The count goes in after the ids to mark where a ring ends, so rings {1,2},{3} feed in different
// data from {1},{2,3}.
template <class FromLink>
void ringIds(Fnv& h, IBSRing<1>& ring, FromLink fromLink) {
    int n = 0;
    forEachInRing(ring, fromLink, [&](auto* member) {
        h.u64(member->id);
        ++n;
    });
    h.i32(n);
}

}  // namespace

uint64_t StateHash::of(HelloWorld& layer) {
    Fnv h;
    h.u64(GameRandom::draws());
    // The rules played by, and where a match stands.
    h.i32(layer.mode.match ? layer.mode.matchPoints : 0);
    if (layer.mode.match) {
        h.u64(static_cast<uint64_t>(layer.match.frame));
        h.i32(layer.match.round);
        h.i32(layer.match.winner);
        h.i32(layer.match.bannerFrames);
    }
    int objects = 0;
    forEachInRing(layer.objects, PObjectBase::fromObjectLink, [&](PObjectBase* base) {
        ++objects;
        h.u64(base->id);
        const auto* object = dynamic_cast<PObject*>(base);
        // Leaves only this object's callback; its id and its place in the count are already taken.
        if (!object || !object->body) return;
        const b2Body* body = object->body;
        h.vec(body->GetPosition());
        h.f32(body->GetAngle());
        h.vec(body->GetLinearVelocity());
        h.f32(body->GetAngularVelocity());
        // Two flags in one number: awake and enabled gives 3, asleep but enabled 2.
        h.i32((body->IsAwake() ? 1 : 0) | (body->IsEnabled() ? 2 : 0));
        if (const auto* part = dynamic_cast<const DestructiblePObject*>(object)) {
            h.i32(part->owner);
            h.i32(part->gridX);
            h.i32(part->gridY);
            h.f32(part->destructionDelay);
        }
    });
    h.i32(objects);
    ringIds(h, layer.destructionQueue, DestructiblePObject::fromStateLink);
    ringIds(h, layer.looseParts, DestructiblePObject::fromStateLink);
    for (Player* player : layer.players) {
        h.i32(player->index);
        h.i32(player->alive ? 1 : 0);
        h.i32(player->respawnTimer);
        h.i32(player->selfDestructCounter);
        h.i32(player->score);
        if (layer.mode.match) {
            h.i32(player->lastHitBy);
            h.u64(static_cast<uint64_t>(player->lastHitFrame));
        }
        h.i32(player->cursorX);
        h.i32(player->cursorY);
        h.i32(player->pickX);
        h.i32(player->pickY);
        for (int x = player->used.minX; x <= player->used.maxX; ++x)
            for (int y = player->used.minY; y <= player->used.maxY; ++y)
                if (const DestructiblePObject* part = player->grid[x][y]) {
                    // Empty cells are skipped, so the coordinates go in with the id: the same part
                    // in another cell is told apart.
                    h.i32(x);
                    h.i32(y);
                    h.u64(part->id);
                }
        for (IBSRing<1>& group : player->groups)
            ringIds(h, group, ActivePart::fromGroupLink);
    }
    return h.value;
}
