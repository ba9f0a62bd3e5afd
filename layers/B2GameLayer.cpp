/*
 * Steps the physics world once per frame and owns the objects living in it. createWorld has to run
 * before the first update or drawPhysics, since both dereference world.
 */
#include "layers/B2GameLayer.h"

#include "engine/base/FrameProfile.h"
#include "engine/scene/Director.h"
#include "objects/PObject.h"

B2GameLayer::B2GameLayer() {
    debugDraw.SetFlags(b2Draw::e_shapeBit | b2Draw::e_jointBit);
}

B2GameLayer::~B2GameLayer() {
    destroyWorld();
}

void B2GameLayer::destroyWorld() {
    // The loop relies on each deletion unlinking its object, which makes next name the following
    // one.
    while (!objects.empty())
        delete PObjectBase::fromObjectLink(objects.next);
    b2World* old = world;
    world = nullptr;
    delete old;
}

void B2GameLayer::createWorld() {
    destroyWorld();
    world = new b2World(b2Vec2(0.0f, 0.0f));
    world->SetDebugDraw(&debugDraw);
}

void B2GameLayer::afterStep(float) {}

void B2GameLayer::update(float) {
    const float timeStep = static_cast<float>(cocos2d::Director::getInstance()->getAnimationInterval());
    {
        const cocos2d::FrameProfile::Scope timed(cocos2d::FrameProfile::WorldStep);
        world->Step(timeStep, velocityIterations, positionIterations);
    }
    afterStep(timeStep);
    // Comes after afterStep, so bodies moved there are shown in their new place in the same frame.
    forEachInRing(objects, PObjectBase::fromObjectLink,
                  [](PObjectBase* object) { static_cast<PObject*>(object)->syncVisuals(); });
}

void B2GameLayer::drawPhysics() {
    world->DebugDraw();
}

B2GameLayer* currentPhysicsLayer() {
    return static_cast<B2GameLayer*>(currentGameLayer);
}
