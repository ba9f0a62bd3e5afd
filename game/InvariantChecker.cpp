/*
 * Compares the game's structures with one another and returns the first disagreement as text.
 * check() hands checkAll() a new Report and cleared Scratch sets; checkAll() gathers links,
 * objects, bodies, placed parts and welds into those sets, seals them and tests membership, often
 * from both sides. The order matters: a ring is proven closed before forEachInRing walks it, and
 * the object set is sealed before pointers found in bodies, cows and grid cells are looked up in
 * it.
 */
#include "game/InvariantChecker.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>
#include <utility>
#include <vector>

#include "engine/scene/Sprite.h"
#include "game/HelloWorld.h"
#include "game/Player.h"
#include "objects/ActivePart.h"
#include "objects/Cannon.h"

namespace {

/// Collects the first fault, with the frame it was found in.
class Report {
public:
    explicit Report(uint64_t frame) : frame_(frame) {}
    bool failed() const { return !text_.empty(); }
    const std::string& text() const { return text_; }
    // Writes the frame prefix and hands back the stream for the rest of the message. The text
    // counts as a failure only once close() has stored it.
    std::ostringstream& fail() {
        out_ << "frame " << frame_ << ": ";
        return out_;
    }
    void close() {
        // Keeps the first message: a later fault still goes into the stream but no longer changes
        // the stored text.
        if (text_.empty()) text_ = out_.str();
    }

private:
    uint64_t frame_;
    std::ostringstream out_;
    std::string text_;
};

/// Members gathered first and searched afterwards: a sorted vector, which costs one allocation per check
/// (none once the storage has grown) where a tree would cost one per member.
template <class T>
class FlatSet {
public:
    void clear() { items_.clear(); }
    // Breaks the sorted order, so seal() has to run again before the next count().
    void add(const T& item) { items_.push_back(item); }
    /// Sorts the members for count(); returns a member added more than once, or null.
    const T* seal() {
        std::sort(items_.begin(), items_.end());
        auto twice = std::adjacent_find(items_.begin(), items_.end());
        // Points into the vector's storage, so it holds only until the next add(), clear() or
        // seal().
        return twice == items_.end() ? nullptr : &*twice;
    }
    /// After seal(): 1 when `item` is a member, else 0.
    size_t count(const T& item) const {
        // A binary search, which gives wrong answers on members that have not been sorted by
        // seal().
        return std::binary_search(items_.begin(), items_.end(), item) ? 1 : 0;
    }
    size_t size() const { return items_.size(); }
    typename std::vector<T>::const_iterator begin() const { return items_.begin(); }
    typename std::vector<T>::const_iterator end() const { return items_.end(); }

private:
    std::vector<T> items_;
};

using Weld = std::pair<b2Body*, b2Body*>;

/// The sets of one check, kept from call to call so that a check between every frame of a soak does not
/// allocate.
struct Scratch {
    // One set per kind of link. Rings that use the same kind share a set, so a link that sits in
    // two of them shows up as a duplicate.
    FlatSet<IBSRingItem<1>*> links, stateLinks, firingLinks, groupLinks;
    FlatSet<PObject*> objects;
    FlatSet<b2Body*> bodies;
    FlatSet<DestructiblePObject*> placed;
    FlatSet<Weld> expectedWelds, welds;
    // Has to run before each check: entries left from the last one would read as duplicates, or as
    // members that may since have been deleted.
    void clear() {
        for (auto* set : {&links, &stateLinks, &firingLinks, &groupLinks})
            set->clear();
        objects.clear();
        bodies.clear();
        placed.clear();
        expectedWelds.clear();
        welds.clear();
    }
};

// The message is evaluated only when the condition holds, so it may use a pointer that is valid
// only in that case. The return leaves just the enclosing function: callers of checkRing() must
// test report.failed() themselves, and a lambda passed to forEachInRing notes a fault in a
// variable that is tested after the walk.
#define FAIL_IF(condition, message)   \
    do {                              \
        if (condition) {              \
            report.fail() << message; \
            report.close();           \
            return;                   \
        }                             \
    } while (0)

/// A ring is a circle: following `next` from the head comes back to the head within `limit` steps, and
/// every link's neighbours point back at it. Its links are added to `seen`, whose seal() then finds a
/// link in two rings of the family or twice in one.
void checkRing(Report& report, const char* name, IBSRing<1>& ring, FlatSet<IBSRingItem<1>*>& seen,
               size_t limit) {
    size_t steps = 0;
    IBSRingItem<1>* link = ring.next;
    // The first member must point back at the head, so the walk starts with the head as the
    // previous link.
    IBSRingItem<1>* previous = ring.head();
    while (link != ring.head()) {
        // Comes before the first read through link; a broken chain is reported here instead of
        // crashing the check.
        FAIL_IF(!link, "ring " << name << " has a null link after " << steps << " members");
        FAIL_IF(link->prev != previous, "ring " << name << ": member " << steps << " does not point back");
        seen.add(link);
        // Ends the walk even when the links never return to the head: with 5 bodies the limit is
        // 6, and the seventh member fails.
        FAIL_IF(++steps > limit, "ring " << name << " does not close");
        previous = link;
        link = link->next;
    }
    // Closes the circle from the other side. For an empty ring the loop does not run, and this
    // requires the head's prev to be the head itself.
    FAIL_IF(ring.prev != previous, "ring " << name << ": the head's prev is not the last member");
}

void checkAll(Report& report, HelloWorld& layer, Scratch& scratch) {
    // Objects and the world.
    auto& links = scratch.links;
    // Each object must own a body of this world, as tested below, so a sound ring of objects has
    // no more members than there are bodies.
    const size_t limit = static_cast<size_t>(layer.world->GetBodyCount()) + 1;
    checkRing(report, "objects", layer.objects, links, limit);
    // checkRing() can only return from itself, and the ring must not be walked further after a
    // fault.
    if (report.failed()) return;
    FAIL_IF(links.seal(), "ring objects: a link is in it twice");
    auto& objects = scratch.objects;
    forEachInRing(layer.objects, PObjectBase::fromObjectLink,
                  [&](PObjectBase* o) { objects.add(static_cast<PObject*>(o)); });
    // The result is ignored because the links were just found to be unique; the call is needed for
    // the sorting that count() relies on.
    objects.seal();
    auto& bodies = scratch.bodies;
    for (b2Body* body = layer.world->GetBodyList(); body; body = body->GetNext())
        bodies.add(body);
    FAIL_IF(bodies.seal(), "the world lists a body twice");
    for (b2Body* body = layer.world->GetBodyList(); body; body = body->GetNext()) {
        PObject* owner = PObject::fromBody(body);
        // The pointer stored with the body is looked up before it is followed, since it could name
        // a deleted object. That is why this message gives no id.
        FAIL_IF(!owner || !objects.count(owner),
                "a body of the world belongs to no object of the object ring");
        // Also catches two bodies that name the same object, because the object can point at only
        // one of them.
        FAIL_IF(owner->body != body, "object " << owner->id << " does not own the body that names it");
        const b2Vec2 p = body->GetPosition(), v = body->GetLinearVelocity();
        // A NaN or infinite value would spread through the physics step, so position, angle and
        // both velocities are tested.
        FAIL_IF(!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(body->GetAngle()) ||
                    !std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(body->GetAngularVelocity()),
                "object " << owner->id << " has a body that is not finite");
    }
    // The reverse direction: together with the loop above, this pairs objects and bodies one to
    // one.
    for (PObject* object : objects)
        FAIL_IF(!bodies.count(object->body), "object " << object->id << " has a body outside the world");

    // The state rings and the groups.
    auto& stateLinks = scratch.stateLinks;
    checkRing(report, "looseParts", layer.looseParts, stateLinks, limit);
    // Both rings run through stateLink and fill one set, sealed only after the second, so a part
    // that is loose and also queued for destruction is found. If the first ring fails, this call
    // may still run, as the report keeps the first text.
    checkRing(report, "destructionQueue", layer.destructionQueue, stateLinks, limit);
    if (report.failed()) return;
    FAIL_IF(stateLinks.seal(), "rings looseParts and destructionQueue: a link is in both or twice in one");
    FAIL_IF(layer.looseParts.count() > layer.maxLooseParts,
            "looseParts holds " << layer.looseParts.count() << ", more than " << layer.maxLooseParts);
    bool looseOwned = false;
    uint64_t looseOwnedId = 0;
    forEachInRing(layer.looseParts, DestructiblePObject::fromStateLink, [&](DestructiblePObject* part) {
        // The lambda cannot leave checkAll(), so it remembers the first owned part for the test
        // after the walk.
        if (part->owner != -1 && !looseOwned) looseOwned = true, looseOwnedId = part->id;
    });
    FAIL_IF(looseOwned, "loose part " << looseOwnedId << " has an owner");

    // The cows in play: a sound ring within the bound, of free objects that still exist, holding every
    // object whose firing link is taken.
    auto& firingLinks = scratch.firingLinks;
    checkRing(report, "cows", layer.cows, firingLinks, limit);
    if (report.failed()) return;
    FAIL_IF(firingLinks.seal(), "ring cows: a link is in it twice");
    FAIL_IF(firingLinks.size() > static_cast<size_t>(Cannon::kMaxCowsInPlay),
            "cows holds " << firingLinks.size() << " cows in play, more than " << Cannon::kMaxCowsInPlay);
    for (IBSRingItem<1>* link : firingLinks) {
        DestructiblePObject* cow = DestructiblePObject::fromFiringLink(link);
        FAIL_IF(!objects.count(cow), "a cow in play is not in the object ring");
        // A cow in play belongs to no ship and is in neither looseParts nor destructionQueue, both
        // of which use its state link.
        FAIL_IF(cow->stateLink().isLinked() || cow->owner != -1,
                "cow " << cow->id << " is in play but not free");
    }

    auto& groupLinks = scratch.groupLinks;
    for (Player* p : layer.players) {
        for (int g = 0; g < 4; ++g) {
            const std::string name =
                "groups[" + std::to_string(g) + "] of player " + std::to_string(p->index);
            // The groups of all players fill one set, sealed after the loops, so a part in groups
            // of two different ships is found as well.
            checkRing(report, name.c_str(), p->groups[g], groupLinks, limit);
            if (report.failed()) return;
            uint64_t stray = 0;
            forEachInRing(p->groups[g], ActivePart::fromGroupLink, [&](ActivePart* part) {
                // A group member must belong to this player, and the cell it records must hold
                // that very part. Only the first stray is kept, with 0 standing for none, so this
                // relies on ids other than 0.
                if (!stray && (part->owner != p->index || p->partAt(part->gridX, part->gridY) != part))
                    stray = part->id;
            });
            FAIL_IF(stray, "part " << stray << " is in " << name << " but not in that player's grid");
        }
    }
    FAIL_IF(groupLinks.seal(), "a part is in two activation groups or twice in one");

    // Grids, parts and welds.
    auto& placed = scratch.placed;
    auto& expectedWelds = scratch.expectedWelds;
    for (Player* p : layer.players) {
        for (int x = 0; x < Player::kGridSize; ++x) {
            // Most columns are empty: one comparison of the whole column passes over them.
            static const DestructiblePObject* const kEmptyColumn[Player::kGridSize] = {};
            if (std::memcmp(p->grid[x], kEmptyColumn, sizeof kEmptyColumn) == 0) continue;
            for (int y = 0; y < Player::kGridSize; ++y) {
                DestructiblePObject* part = p->grid[x][y];
                if (!part) continue;
                // Looked up before anything is read through it: a cell may still hold the address
                // of a deleted object, so the message names the cell and not the part.
                FAIL_IF(!objects.count(part), "cell (" << x << "," << y << ") of player " << p->index
                                                       << " holds an object that no longer exists");
                FAIL_IF(part->owner != p->index || part->gridX != x || part->gridY != y,
                        "part " << part->id << " in cell (" << x << "," << y << ") of player " << p->index
                                << " records owner " << part->owner << " and cell (" << part->gridX << ","
                                << part->gridY << ")");
                placed.add(part);
                // Looks only towards higher x and higher y, so each neighbouring pair is met once:
                // cells (3,4) and (4,4) are paired from (3,4). In the last row and column this
                // asks partAt() for a cell one past the grid.
                for (auto [dx, dy] : {std::pair{1, 0}, std::pair{0, 1}}) {
                    if (DestructiblePObject* n = p->partAt(x + dx, y + dy)) {
                        // Ordering the two bodies by address gives each pair one form, so it
                        // matches a joint that lists them the other way round.
                        b2Body* a = std::min(part->body, n->body);
                        b2Body* b = std::max(part->body, n->body);
                        expectedWelds.add({a, b});
                    }
                }
            }
        }
        const bool heart = p->partAt(Player::kHeartX, Player::kHeartY) != nullptr;
        // Holds in both directions: a living player has a part in the heart cell and a dead one
        // has none. Other cells of a dead ship may still be filled while their parts wait to be
        // destroyed.
        FAIL_IF(p->alive != heart,
                "player " << p->index << (p->alive ? " is alive without" : " is dead with") << " a heart");
    }
    const DestructiblePObject* const* twice = placed.seal();
    FAIL_IF(twice, "part " << (*twice)->id << " stands in two cells");
    expectedWelds.seal();
    for (PObject* object : objects) {
        auto* part = dynamic_cast<DestructiblePObject*>(object);
        // Objects that are not destructible have no owner or firing link to test.
        if (!part) continue;
        // The counterpart of the walk over cows: it finds a firing link that is taken but is not
        // reached from that ring.
        FAIL_IF(part->firingLink().isLinked() && !firingLinks.count(&part->firingLink()),
                "object " << part->id << " is linked as a cow in play but is not in cows");
        // This test and the next make owner and grid agree both ways: -1 exactly for the parts
        // that stand in no cell.
        FAIL_IF(part->owner == -1 && placed.count(part),
                "part " << part->id << " has no owner but is in a grid");
        FAIL_IF(part->owner != -1 && !placed.count(part),
                "part " << part->id << " records owner " << part->owner << " but is in no grid");
    }
    auto& welds = scratch.welds;
    for (b2Joint* joint = layer.world->GetJointList(); joint; joint = joint->GetNext()) {
        b2Body* a = std::min(joint->GetBodyA(), joint->GetBodyB());
        b2Body* b = std::max(joint->GetBodyA(), joint->GetBodyB());
        FAIL_IF(joint->GetType() != e_weldJoint, "a joint that is not a weld exists");
        // Refuses a weld left between parts that are no longer side by side, or between different
        // ships, since expected pairs come from within one grid.
        FAIL_IF(!expectedWelds.count({a, b}), "a weld joins objects " << PObject::fromBody(a)->id << " and "
                                                                      << PObject::fromBody(b)->id
                                                                      << ", which are not grid neighbours");
        welds.add({a, b});
    }
    // A second weld on the same pair passes the membership test above, so it shows only as a
    // duplicate here.
    const Weld* weldedTwice = welds.seal();
    FAIL_IF(weldedTwice, "objects " << PObject::fromBody(weldedTwice->first)->id << " and "
                                    << PObject::fromBody(weldedTwice->second)->id << " are welded twice");
    // The other direction: a missing weld would let two neighbouring parts drift apart while the
    // grid still holds both.
    for (const auto& pair : expectedWelds)
        FAIL_IF(!welds.count(pair), "neighbouring parts " << PObject::fromBody(pair.first)->id << " and "
                                                          << PObject::fromBody(pair.second)->id
                                                          << " are not welded");

    // The rules of the mode: nobody scores in the sandbox; in a match scores stay within the round's points,
    // a banner shows exactly while a round is won, cows expire, and what drifts loose is damped.
    const GameMode& mode = layer.mode;
    const MatchState& match = layer.match;
    for (Player* p : layer.players) {
        FAIL_IF(!mode.match && p->score != 0,
                "player " << p->index << " scores " << p->score << " in the sandbox");
        // The upper bound applies only in a match; in the sandbox the test above has already
        // required 0.
        FAIL_IF(p->score < 0 || (mode.match && p->score > mode.matchPoints),
                "player " << p->index << " scores " << p->score << ", outside 0.." << mode.matchPoints);
        // Players cannot be recorded as hitting themselves, pad indices end at 3, and a hit cannot
        // lie in the future.
        FAIL_IF(mode.match && (p->lastHitBy == p->index || p->lastHitBy > 3 || p->lastHitFrame > match.frame),
                "player " << p->index << " records a hit by " << p->lastHitBy << " at frame "
                          << p->lastHitFrame << " (match frame " << match.frame << ")");
    }
    if (mode.match) {
        // Compares two yes-or-no answers: winner 2 with 0 banner frames fails, and so does winner
        // -1 with 10 frames left.
        FAIL_IF(
            (match.winner >= 0) != (match.bannerFrames > 0) || match.bannerFrames > MatchRules::kBannerFrames,
            "the match has winner " << match.winner << " with " << match.bannerFrames << " banner frames");
        const Player* winner = layer.playerWithIndex(match.winner);
        // The lookup gives null when there is no winner, so the sign is tested before the player
        // is used.
        FAIL_IF(
            match.winner >= 0 && (!winner || winner->score < mode.matchPoints),
            "the round's winner " << match.winner << " has not reached " << mode.matchPoints << " points");
        for (IBSRingItem<1>* link : firingLinks) {
            const DestructiblePObject* cow = DestructiblePObject::fromFiringLink(link);
            // A cow fired at frame 100 may stay in play through frame 100 + kCowLifeFrames - 1;
            // the next frame is a fault.
            FAIL_IF(match.frame - cow->firedAtFrame >= MatchRules::kCowLifeFrames ||
                        cow->firedAtFrame > match.frame,
                    "cow " << cow->id << " fired at frame " << cow->firedAtFrame
                           << " is still in play at frame " << match.frame);
        }
    }
    const float damping = mode.match ? MatchRules::kDamping : 0.0f;
    uint64_t undamped = 0;
    forEachInRing(layer.looseParts, DestructiblePObject::fromStateLink, [&](DestructiblePObject* part) {
        // Exact comparison works because the damping is assigned from the same constant and not
        // calculated. In the sandbox it is expected to stay at 0.
        if (!undamped && part->body->GetLinearDamping() != damping) undamped = part->id;
    });
    FAIL_IF(undamped, "loose part " << undamped << " has a linear damping other than " << damping);

    // Selection markers.
    for (int i = 0; i < 4; ++i) {
        for (cocos2d::Sprite* marker : {layer.cursorSelectors[i], layer.pickSelectors[i]}) {
            // Null when the sprite could not be created in setupLevel(), in which case there is
            // nothing to look for.
            if (!marker) continue;
            int carriers = 0;
            uint64_t stray = 0;
            for (PObject* object : objects) {
                bool carries = false;
                for (const AttachedVis& entry : object->visuals)
                    carries = carries || entry.node == marker;
                // A marker that no object carries is accepted: carriers and stray then both stay
                // 0.
                if (!carries) continue;
                ++carriers;
                auto* part = dynamic_cast<DestructiblePObject*>(object);
                // A carrier is wrong when it is not destructible or when its owner is not pad i,
                // which includes loose parts with owner -1.
                if (!part || part->owner != i) stray = object->id;
            }
            FAIL_IF(carriers > 1, "a selection marker of pad " << i << " is on " << carriers << " parts");
            FAIL_IF(stray, "a selection marker of pad " << i << " is on object " << stray
                                                        << ", which is not in that player's ship");
        }
    }
}

}  // namespace

namespace InvariantChecker {

// Meant for the time between updates: during one, a heart can already be gone before checkHearts()
// clears alive, which would be reported as a fault. An empty result means that no fault was found.
std::string check(HelloWorld& layer, uint64_t frame) {
    Report report(frame);
    // Each thread has its own sets, so checks in different threads do not mix their members, and
    // the storage is reused by the next check.
    static thread_local Scratch scratch;
    scratch.clear();
    checkAll(report, layer, scratch);
    // Returned by value, so the text outlives the local report.
    return report.text();
}

}  // namespace InvariantChecker
