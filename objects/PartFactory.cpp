/*
 * Chooses the class of a new object by the beginning of its name. createPObject looks the name up
 * in one of two registries, by whether a body exists yet, and calls the factory found. createPart
 * builds on it: it makes the physical object first and its sprites afterwards, because the
 * pictures come from virtual methods of the object just made.
 */
#include "objects/PartFactory.h"

#include "engine/scene/Sprite.h"
#include "layers/B2GameLayer.h"
#include "objects/DestructiblePObject.h"

std::map<std::string, PartFactory>& worldFactories() {
    static std::map<std::string, PartFactory> registry;
    return registry;
}

std::map<std::string, BodyPartFactory>& bodyFactories() {
    static std::map<std::string, BodyPartFactory> registry;
    return registry;
}

PartFactory& defaultWorldFactory() {
    static PartFactory factory = [](b2World* world, const b2BodyDef& bodyDef,
                                    const std::vector<b2FixtureDef>& fixtures, const Vis& vis,
                                    const VisParams& params) -> PObject* {
        return new PObject(world, bodyDef, fixtures, vis, params);
    };
    return factory;
}

BodyPartFactory& defaultBodyFactory() {
    static BodyPartFactory factory = [](b2Body* body, const Vis& vis, const VisParams& params) -> PObject* {
        return new PObject(body, vis, params);
    };
    return factory;
}

namespace {

/// The factory of the first key (in key order) that begins `name`, else `fallback`.
template <class Factory>
const Factory& lookUp(const std::map<std::string, Factory>& registry, const std::string& name,
                      const Factory& fallback) {
    // A name shorter than the key cannot match. If one key begins another, the shorter sorts first
    // and wins, so "a_" would hide "a_b_"; new prefixes must not begin one another. An empty key
    // would match every name.
    for (const auto& [key, factory] : registry)
        if (name.compare(0, key.size(), key) == 0) return factory;
    return fallback;
}

}  // namespace

PObject* createPObject(const std::string& name, b2World* world, const b2BodyDef& bodyDef,
                       const std::vector<b2FixtureDef>& fixtures, const Vis& vis, const VisParams& params) {
    return lookUp(worldFactories(), name, defaultWorldFactory())(world, bodyDef, fixtures, vis, params);
}

PObject* createPObject(const std::string& name, b2Body* body, const Vis& vis, const VisParams& params) {
    return lookUp(bodyFactories(), name, defaultBodyFactory())(body, vis, params);
}

DestructiblePObject* createPart(const std::string& name, b2Vec2 position, float angle) {
    // Carries no node at first, since the kind that decides the sprites is not yet known; the same
    // vis and params are filled in below.
    NodeVis vis(nullptr, nullptr);
    VisParams params;

    b2BodyDef bodyDef;
    bodyDef.type = b2_dynamicBody;
    bodyDef.position = position;
    bodyDef.angle = angle;

    b2PolygonShape box;
    // SetAsBox takes half sides, so this is 0.9 m square and, at density 1, weighs 0.81 kg.
    box.SetAsBox(0.45f, 0.45f);
    b2FixtureDef fixture;
    fixture.shape = &box;
    fixture.density = 1.0f;
    fixture.friction = 0.2f;
    const std::vector<b2FixtureDef> fixtures{fixture};

    B2GameLayer* layer = currentPhysicsLayer();
    PObject* object = createPObject(name, layer->world, bodyDef, fixtures, vis, params);
    object->objectLink().linkBack(layer->objects);

    auto* part = dynamic_cast<DestructiblePObject*>(object);
    if (!part) {
        // The object already stands in the layer's ring; its link's destructor takes it out.
        delete object;
        return nullptr;
    }

    cocos2d::Sprite* base = part->createBaseSprite();
    vis.node = base;
    vis.parentNode = layer;
    if (base) {
        const float h = base->getContentSize().height;
        params.scaleX = params.scaleY = 1.0f / h;
    }
    // Read before attaching, because the constructor may have added visuals: after an engine's
    // exhaust at index 0, the base sprite gets 1.
    part->mainVisIndex = static_cast<int32>(part->visuals.size());
    part->attachVis(vis, params);

    // Attached after the base and with the base's scale, so an overlay picture has to be as high
    // as the base picture to cover it exactly.
    vis.node = part->createOverlaySprite();
    params.color = cocos2d::Color4B::WHITE;
    part->attachVis(vis, params);
    return part;
}
