#pragma once

#include <box2d/box2d.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "render/Vis.h"
#include "render/VisParams.h"

class DestructiblePObject;
class PObject;

/// Makes an object in a world from a body definition and fixtures; the new object owns its body.
using PartFactory = std::function<PObject*(b2World* world, const b2BodyDef& bodyDef,
                                           const std::vector<b2FixtureDef>& fixtures, const Vis& vis,
                                           const VisParams& params)>;
/// Makes an object that takes over an existing body.
using BodyPartFactory = std::function<PObject*(b2Body* body, const Vis& vis, const VisParams& params)>;

/// Factories by name prefix ("engine_", "cannon_", ...), in byte-wise key order. Each registry is made on
/// first use, so kinds may register from static initialisers in any order.
std::map<std::string, PartFactory>& worldFactories();
std::map<std::string, BodyPartFactory>& bodyFactories();
/// The factories used when no key begins the name: plain objects.
PartFactory& defaultWorldFactory();
BodyPartFactory& defaultBodyFactory();

/// Makes the object that the first key beginning `name` selects (a plain object when none does).
/// Links it into no ring.
PObject* createPObject(const std::string& name, b2World* world, const b2BodyDef& bodyDef,
                       const std::vector<b2FixtureDef>& fixtures, const Vis& vis, const VisParams& params);
PObject* createPObject(const std::string& name, b2Body* body, const Vis& vis, const VisParams& params);

/// Makes a standard part: a dynamic 0.9 m square at `position` (metres) and `angle` (radians), linked
/// into the layer's `objects` ring and dressed with its base and overlay sprites, one metre high.
/// A name that selects no destructible kind makes nothing: the object is deleted and null returned.
DestructiblePObject* createPart(const std::string& name, b2Vec2 position, float angle);

/// Registers a kind under `key` in both registries, from a static initialiser of the kind's source file.
template <class Kind>
struct PartKindRegistration {
    explicit PartKindRegistration(const char* key) {
        worldFactories()[key] = [](b2World* world, const b2BodyDef& bodyDef,
                                   const std::vector<b2FixtureDef>& fixtures, const Vis& vis,
                                   const VisParams& params) -> PObject* {
            return new Kind(world, bodyDef, fixtures, vis, params);
        };
        bodyFactories()[key] = [](b2Body* body, const Vis& vis, const VisParams& params) -> PObject* {
            return new Kind(body, vis, params);
        };
    }
};
