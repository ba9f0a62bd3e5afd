/*
 * Builds one JSON text from the live game, reading the layer, the director, the players and the
 * Box2D bodies without stepping the game. The walk goes from the outside in: window and labels,
 * then the rings, the players and last the objects. The loose and queued parts are gathered into
 * sets before the objects are written, because a part's state word depends on which set holds it.
 * Keys keep the order in which they are first assigned, so moving an assignment changes the text.
 */
#include "tools/sim/GameState.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <set>

#include "engine/labels/LabelTTF.h"
#include "engine/particles/ParticleSystemQuad.h"
#include "engine/platform/GLView.h"
#include "engine/scene/Director.h"
#include "game/GameRandom.h"
#include "game/HelloWorld.h"
#include "game/Player.h"
#include "objects/Cannon.h"
#include "objects/Engine.h"
#include "presentation/PlayOverlay.h"

namespace {

// Floats as the number type: the serializer writes the shortest text that reads back to the same float.
using Json = nlohmann::basic_json<nlohmann::ordered_map, std::vector, std::string, bool, std::int64_t,
                                  std::uint64_t, float>;

// With float as the number type, 0.1f is written as 0.1, where a double made from it would show
// 0.10000000149011612. JSON has no text for NaN or infinity, so the library writes those as null.
Json pair(float x, float y) {
    return Json::array({x, y});
}

/// The banner's line as the table sees it (the winner, or the new round); empty while it is hidden or
/// without an overlay.
std::string bannerText(const HelloWorld& layer) {
    const PlayOverlay* overlay = PlayOverlay::of(layer);
    const cocos2d::LabelTTF* label = overlay ? overlay->banner().label() : nullptr;
    return label && label->isVisible() ? label->getString() : "";
}

// A dynamic_cast also succeeds for a base class, so a derived class must be tested before its
// bases, or it would be written under the base's name. A class not listed here gets the name of
// its nearest listed base.
const char* className(const PObject* object) {
    if (dynamic_cast<const Cannon*>(object)) return "Cannon";
    if (dynamic_cast<const Engine*>(object)) return "Engine";
    if (dynamic_cast<const ActivePart*>(object)) return "ActivePart";
    if (dynamic_cast<const DestructiblePObject*>(object)) return "DestructiblePObject";
    return "PObject";
}

// A null fixture, or a shape that is neither circle nor polygon, gives an object without a type or
// with no keys at all, never a JSON null.
Json shapeOf(const b2Fixture* fixture) {
    Json shape = Json::object();
    if (!fixture) return shape;
    const b2Shape* s = fixture->GetShape();
    if (s->GetType() == b2Shape::e_circle) {
        shape["type"] = "circle";
        shape["radius"] = s->m_radius;
    } else if (s->GetType() == b2Shape::e_polygon) {
        const auto* polygon = static_cast<const b2PolygonShape*>(s);
        float hw = 0.0f, hh = 0.0f;
        // The half sizes are the largest |x| and |y| of the vertices about the body's origin:
        // corners at (±2, ±1) give 2 and 1.
        for (int32 i = 0; i < polygon->m_count; ++i) {
            hw = std::max(hw, std::fabs(polygon->m_vertices[i].x));
            hh = std::max(hh, std::fabs(polygon->m_vertices[i].y));
        }
        shape["type"] = "box";
        shape["halfWidth"] = hw;
        shape["halfHeight"] = hh;
    }
    return shape;
}

// The ids come in ring order, so two runs with the same members linked in another order write
// different text. The generic lambda lets one helper serve rings of different element types.
template <class FromLink>
Json idsOf(IBSRing<1>& ring, FromLink fromLink) {
    Json ids = Json::array();
    forEachInRing(ring, fromLink, [&](auto* object) { ids.push_back(object->id); });
    return ids;
}

}  // namespace

namespace GameState {

// Each object in the layer must have a body, which is read without a null check; the view, the
// labels, the overlay and the visuals' nodes may be null. The frame number is written as given.
std::string describe(const HelloWorld& constLayer, uint64_t frame) {
    auto& layer = const_cast<HelloWorld&>(constLayer);  // ring walks take the heads by reference only
    cocos2d::Director* director = cocos2d::Director::getInstance();
    Json state;
    state["frame"] = frame;
    state["rngDraws"] = GameRandom::draws();

    const cocos2d::Size win = director->getWinSize();
    const cocos2d::GLView* view = director->getOpenGLView();
    // Each inner brace is a pair that starts with a string, which makes the library build an
    // object here and not an array.
    state["window"] = {
        {"title", view ? view->getViewName() : std::string()}, {"width", win.width}, {"height", win.height}};
    state["displayStats"] = director->isDisplayStats();
    state["animationInterval"] = static_cast<float>(director->getAnimationInterval());

    // A null label still adds an empty string, so the later labels keep their positions.
    Json labels = Json::array();
    for (const cocos2d::LabelTTF* label : layer.scoreLabels)
        labels.push_back(label ? label->getString() : "");
    state["labels"] = labels;

    // These sets are ordered by address, which can change from run to run, so they serve only for
    // membership tests. The lists written below come from the rings themselves.
    std::set<const DestructiblePObject*> loose, queued;
    forEachInRing(layer.looseParts, DestructiblePObject::fromStateLink,
                  [&](DestructiblePObject* o) { loose.insert(o); });
    forEachInRing(layer.destructionQueue, DestructiblePObject::fromStateLink,
                  [&](DestructiblePObject* o) { queued.insert(o); });
    state["looseParts"] = idsOf(layer.looseParts, DestructiblePObject::fromStateLink);
    state["destructionQueue"] = idsOf(layer.destructionQueue, DestructiblePObject::fromStateLink);
    state["cowsInPlay"] = layer.cows.count();
    // Only a match has these: the sandbox's state reads as it always has.
    if (layer.mode.match) {
        state["mode"] = {{"name", layer.mode.name()},    {"matchPoints", layer.mode.matchPoints},
                         {"frame", layer.match.frame},   {"round", layer.match.round},
                         {"winner", layer.match.winner}, {"bannerFrames", layer.match.bannerFrames},
                         {"banner", bannerText(layer)}};
    }

    Json players = Json::array();
    for (Player* p : layer.players) {
        Json player;
        player["index"] = p->index;
        player["alive"] = p->alive;
        player["respawnTimer"] = p->respawnTimer;
        player["selfDestructCounter"] = p->selfDestructCounter;
        player["score"] = p->score;
        if (layer.mode.match) {
            player["lastHitBy"] = p->lastHitBy;
            player["lastHitFrame"] = p->lastHitFrame;
        }
        player["cursor"] = Json::array({p->cursorX, p->cursorY});
        player["pick"] = Json::array({p->pickX, p->pickY});
        // Empty cells are left out, and x is the outer loop: a part at (0, 1) comes before one at
        // (1, 0).
        Json cells = Json::array();
        for (int x = 0; x < Player::kGridSize; ++x)
            for (int y = 0; y < Player::kGridSize; ++y)
                if (const DestructiblePObject* part = p->grid[x][y])
                    cells.push_back({{"x", x}, {"y", y}, {"id", part->id}});
        player["cells"] = cells;
        // An empty group still adds an empty list, so a list's position is the group's index.
        Json groups = Json::array();
        for (IBSRing<1>& group : p->groups)
            groups.push_back(idsOf(group, ActivePart::fromGroupLink));
        player["groups"] = groups;
        players.push_back(player);
    }
    state["players"] = players;

    Json objects = Json::array();
    forEachInRing(layer.objects, PObjectBase::fromObjectLink, [&](PObjectBase* base) {
        auto* object = static_cast<PObject*>(base);
        b2Body* body = object->body;
        Json o;
        o["id"] = object->id;
        o["class"] = className(object);
        // The comparison tool gives its tolerance to position, angle, velocity and angularVelocity
        // by these exact names; under another name the numbers would have to be equal.
        o["position"] = pair(body->GetPosition().x, body->GetPosition().y);
        o["angle"] = body->GetAngle();
        o["velocity"] = pair(body->GetLinearVelocity().x, body->GetLinearVelocity().y);
        o["angularVelocity"] = body->GetAngularVelocity();
        o["awake"] = body->IsAwake();
        o["enabled"] = body->IsEnabled();
        // Shape, density and friction describe the first fixture alone, which in Box2D is the one
        // created last.
        const b2Fixture* fixture = body->GetFixtureList();
        o["shape"] = shapeOf(fixture);
        o["density"] = fixture ? fixture->GetDensity() : 0.0f;
        o["friction"] = fixture ? fixture->GetFriction() : 0.0f;
        // Box2D gives both bodies of a joint an edge, so one joint between two objects counts once
        // in each.
        int joints = 0;
        for (const b2JointEdge* edge = body->GetJointList(); edge; edge = edge->next)
            ++joints;
        o["joints"] = joints;
        Json visuals = Json::array();
        for (const AttachedVis& entry : object->visuals)
            visuals.push_back(entry.node ? entry.node->getResourceName() : std::string());
        o["visuals"] = visuals;

        if (const auto* part = dynamic_cast<const DestructiblePObject*>(object)) {
            o["owner"] = part->owner;
            o["grid"] = Json::array({part->gridX, part->gridY});
            // The order of the tests decides: a part in both rings is "scheduled", and a loose
            // part that still has an owner is "loose", not "attached".
            const char* status = queued.count(part)  ? "scheduled"
                                 : loose.count(part) ? "loose"
                                 : part->owner != -1 ? "attached"
                                                     : "free";
            o["state"] = status;
            o["breakImpulse"] = part->breakImpulse;
            o["destructionDelay"] = part->destructionDelay;
            // An index outside the visuals leaves the tint out; a valid index with a null node
            // writes white.
            if (part->mainVisIndex >= 0 && part->mainVisIndex < static_cast<int>(part->visuals.size())) {
                const cocos2d::Node* node = part->visuals[part->mainVisIndex].node;
                const cocos2d::Color3B tint = node ? node->getColor() : cocos2d::Color3B::WHITE;
                o["tint"] = Json::array({tint.r, tint.g, tint.b});
            }
        }
        if (const auto* cannon = dynamic_cast<const Cannon*>(object)) o["cooldown"] = cannon->cooldown;
        // Despite the variable's name, any destructible object passes here once its firedBy is 0
        // or more.
        if (const auto* cow = dynamic_cast<const DestructiblePObject*>(object);
            cow && layer.mode.match && cow->firedBy >= 0) {
            o["firedBy"] = cow->firedBy;
            o["firedAtFrame"] = cow->firedAtFrame;
        }
        if (const auto* engine = dynamic_cast<const Engine*>(object))
            o["emissionRate"] = engine->exhaust ? engine->exhaust->getEmissionRate() : 0.0f;
        objects.push_back(o);
    });
    state["objects"] = objects;
    // Without an indent argument the text has no line breaks, and those inside strings are
    // escaped, so a trace can hold one state per line.
    return state.dump();
}

}  // namespace GameState
