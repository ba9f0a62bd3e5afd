/*
 * Supplies the contact response that does nothing, as one shared instance.
 */
#include "objects/CollisionHandler.h"

void CollisionHandler::handle(PObject*, b2Contact*, const b2ContactImpulse*) {}

CollisionHandler defaultCollisionHandler;
