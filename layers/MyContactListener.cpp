/*
 * Passes Box2D's contact callbacks on to the optional watcher and to the objects' collision
 * handlers.
 */
#include "layers/MyContactListener.h"

#include "objects/CollisionHandler.h"
#include "objects/PObject.h"

MyContactListener contactListener;

void MyContactListener::PreSolve(b2Contact* contact, const b2Manifold*) {
    if (approachWatcher) approachWatcher(*contact);
}

// The world is locked during this callback, so handlers must not create or destroy bodies here.
void MyContactListener::PostSolve(b2Contact* contact, const b2ContactImpulse* impulse) {
    if (PObject* a = PObject::fromBody(contact->GetFixtureA()->GetBody()))
        a->collisionHandler->handle(a, contact, impulse);
    if (PObject* b = PObject::fromBody(contact->GetFixtureB()->GetBody()))
        b->collisionHandler->handle(b, contact, impulse);
}
