#include "game/InvariantChecker.h"

#include <cmath>
#include <map>
#include <set>
#include <sstream>
#include <utility>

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
    std::ostringstream& fail() {
        out_ << "frame " << frame_ << ": ";
        return out_;
    }
    void close() {
        if (text_.empty()) text_ = out_.str();
    }

private:
    uint64_t frame_;
    std::ostringstream out_;
    std::string text_;
};

#define FAIL_IF(condition, message)   \
    do {                              \
        if (condition) {              \
            report.fail() << message; \
            report.close();           \
            return;                   \
        }                             \
    } while (0)

/// A ring is a circle: following `next` from the head comes back to the head within `limit` steps, and
/// every link's neighbours point back at it.
void checkRing(Report& report, const char* name, IBSRing<1>& ring, std::set<IBSRingItem<1>*>& seen,
               size_t limit) {
    size_t steps = 0;
    IBSRingItem<1>* link = ring.next;
    IBSRingItem<1>* previous = ring.head();
    while (link != ring.head()) {
        FAIL_IF(!link, "ring " << name << " has a null link after " << steps << " members");
        FAIL_IF(link->prev != previous, "ring " << name << ": member " << steps << " does not point back");
        FAIL_IF(!seen.insert(link).second, "ring " << name << ": a link is in two rings or twice in one");
        FAIL_IF(++steps > limit, "ring " << name << " does not close");
        previous = link;
        link = link->next;
    }
    FAIL_IF(ring.prev != previous, "ring " << name << ": the head's prev is not the last member");
}

void checkAll(Report& report, HelloWorld& layer) {
    // Objects and the world.
    std::set<IBSRingItem<1>*> links;
    const size_t limit = static_cast<size_t>(layer.world->GetBodyCount()) + 1;
    checkRing(report, "objects", layer.objects, links, limit);
    if (report.failed()) return;
    std::set<PObject*> objects;
    forEachInRing(layer.objects, PObjectBase::fromObjectLink,
                  [&](PObjectBase* o) { objects.insert(static_cast<PObject*>(o)); });
    std::set<b2Body*> bodies;
    for (b2Body* body = layer.world->GetBodyList(); body; body = body->GetNext()) {
        bodies.insert(body);
        PObject* owner = PObject::fromBody(body);
        FAIL_IF(!owner || !objects.count(owner),
                "a body of the world belongs to no object of the object ring");
        FAIL_IF(owner->body != body, "object " << owner->id << " does not own the body that names it");
        const b2Vec2 p = body->GetPosition(), v = body->GetLinearVelocity();
        FAIL_IF(!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(body->GetAngle()) ||
                    !std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(body->GetAngularVelocity()),
                "object " << owner->id << " has a body that is not finite");
    }
    for (PObject* object : objects)
        FAIL_IF(!bodies.count(object->body), "object " << object->id << " has a body outside the world");

    // The state rings and the groups.
    std::set<IBSRingItem<1>*> stateLinks;
    checkRing(report, "looseParts", layer.looseParts, stateLinks, limit);
    checkRing(report, "destructionQueue", layer.destructionQueue, stateLinks, limit);
    if (report.failed()) return;
    FAIL_IF(layer.looseParts.count() > layer.maxLooseParts,
            "looseParts holds " << layer.looseParts.count() << ", more than " << layer.maxLooseParts);
    bool looseOwned = false;
    uint64_t looseOwnedId = 0;
    forEachInRing(layer.looseParts, DestructiblePObject::fromStateLink, [&](DestructiblePObject* part) {
        if (part->owner != -1 && !looseOwned) looseOwned = true, looseOwnedId = part->id;
    });
    FAIL_IF(looseOwned, "loose part " << looseOwnedId << " has an owner");

    // The cows in play: a sound ring within the bound, of free objects that still exist, holding every
    // object whose firing link is taken.
    std::set<IBSRingItem<1>*> firingLinks;
    checkRing(report, "cows", layer.cows, firingLinks, limit);
    if (report.failed()) return;
    FAIL_IF(firingLinks.size() > static_cast<size_t>(Cannon::kMaxCowsInPlay),
            "cows holds " << firingLinks.size() << " cows in play, more than " << Cannon::kMaxCowsInPlay);
    for (IBSRingItem<1>* link : firingLinks) {
        DestructiblePObject* cow = DestructiblePObject::fromFiringLink(link);
        FAIL_IF(!objects.count(cow), "a cow in play is not in the object ring");
        FAIL_IF(cow->stateLink().isLinked() || cow->owner != -1,
                "cow " << cow->id << " is in play but not free");
    }

    std::set<IBSRingItem<1>*> groupLinks;
    for (Player* p : layer.players) {
        for (int g = 0; g < 4; ++g) {
            const std::string name =
                "groups[" + std::to_string(g) + "] of player " + std::to_string(p->index);
            checkRing(report, name.c_str(), p->groups[g], groupLinks, limit);
            if (report.failed()) return;
            uint64_t stray = 0;
            forEachInRing(p->groups[g], ActivePart::fromGroupLink, [&](ActivePart* part) {
                if (!stray && (part->owner != p->index || p->partAt(part->gridX, part->gridY) != part))
                    stray = part->id;
            });
            FAIL_IF(stray, "part " << stray << " is in " << name << " but not in that player's grid");
        }
    }

    // Grids, parts and welds.
    std::map<DestructiblePObject*, std::pair<int, int>> placed;
    std::set<std::pair<b2Body*, b2Body*>> expectedWelds;
    for (Player* p : layer.players) {
        for (int x = 0; x < Player::kGridSize; ++x) {
            for (int y = 0; y < Player::kGridSize; ++y) {
                DestructiblePObject* part = p->grid[x][y];
                if (!part) continue;
                FAIL_IF(!objects.count(part), "cell (" << x << "," << y << ") of player " << p->index
                                                       << " holds an object that no longer exists");
                FAIL_IF(part->owner != p->index || part->gridX != x || part->gridY != y,
                        "part " << part->id << " in cell (" << x << "," << y << ") of player " << p->index
                                << " records owner " << part->owner << " and cell (" << part->gridX << ","
                                << part->gridY << ")");
                FAIL_IF(!placed.emplace(part, std::pair{x, y}).second,
                        "part " << part->id << " stands in two cells");
                for (auto [dx, dy] : {std::pair{1, 0}, std::pair{0, 1}}) {
                    if (DestructiblePObject* n = p->partAt(x + dx, y + dy)) {
                        b2Body* a = std::min(part->body, n->body);
                        b2Body* b = std::max(part->body, n->body);
                        expectedWelds.insert({a, b});
                    }
                }
            }
        }
        const bool heart = p->partAt(Player::kHeartX, Player::kHeartY) != nullptr;
        FAIL_IF(p->alive != heart,
                "player " << p->index << (p->alive ? " is alive without" : " is dead with") << " a heart");
    }
    for (PObject* object : objects) {
        auto* part = dynamic_cast<DestructiblePObject*>(object);
        if (!part) continue;
        FAIL_IF(part->firingLink().isLinked() && !firingLinks.count(&part->firingLink()),
                "object " << part->id << " is linked as a cow in play but is not in cows");
        FAIL_IF(part->owner == -1 && placed.count(part),
                "part " << part->id << " has no owner but is in a grid");
        FAIL_IF(part->owner != -1 && !placed.count(part),
                "part " << part->id << " records owner " << part->owner << " but is in no grid");
    }
    std::set<std::pair<b2Body*, b2Body*>> welds;
    for (b2Joint* joint = layer.world->GetJointList(); joint; joint = joint->GetNext()) {
        b2Body* a = std::min(joint->GetBodyA(), joint->GetBodyB());
        b2Body* b = std::max(joint->GetBodyA(), joint->GetBodyB());
        FAIL_IF(joint->GetType() != e_weldJoint, "a joint that is not a weld exists");
        FAIL_IF(!expectedWelds.count({a, b}), "a weld joins objects " << PObject::fromBody(a)->id << " and "
                                                                      << PObject::fromBody(b)->id
                                                                      << ", which are not grid neighbours");
        FAIL_IF(!welds.insert({a, b}).second, "objects " << PObject::fromBody(a)->id << " and "
                                                         << PObject::fromBody(b)->id << " are welded twice");
    }
    for (const auto& pair : expectedWelds)
        FAIL_IF(!welds.count(pair), "neighbouring parts " << PObject::fromBody(pair.first)->id << " and "
                                                          << PObject::fromBody(pair.second)->id
                                                          << " are not welded");

    // Selection markers.
    for (int i = 0; i < 4; ++i) {
        for (cocos2d::Sprite* marker : {layer.cursorSelectors[i], layer.pickSelectors[i]}) {
            if (!marker) continue;
            int carriers = 0;
            uint64_t stray = 0;
            for (PObject* object : objects) {
                bool carries = false;
                for (const AttachedVis& entry : object->visuals)
                    carries = carries || entry.node == marker;
                if (!carries) continue;
                ++carriers;
                auto* part = dynamic_cast<DestructiblePObject*>(object);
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

std::string check(HelloWorld& layer, uint64_t frame) {
    Report report(frame);
    checkAll(report, layer);
    return report.text();
}

}  // namespace InvariantChecker
