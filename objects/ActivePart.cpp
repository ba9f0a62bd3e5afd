/*
 * Registers the "activepart_" prefix and supplies the common base of grouped parts, whose activate
 * has no effect, so a kind that does not override it may still stand in a group.
 */
#include "objects/ActivePart.h"

#include "objects/PartFactory.h"

namespace {
const PartKindRegistration<ActivePart> registration("activepart_");
}

ActivePart::ActivePart(b2World* world, const b2BodyDef& bodyDef, const std::vector<b2FixtureDef>& fixtures,
                       const Vis& vis, const VisParams& params)
    : DestructiblePObject(world, bodyDef, fixtures, vis, params) {}

ActivePart::ActivePart(b2Body* body, const Vis& vis, const VisParams& params)
    : DestructiblePObject(body, vis, params) {}

ActivePart::~ActivePart() {
    // Comes before the base destructors destroy the body; unlink returns at once for a part in no
    // group.
    groupLink().unlink();
}

bool ActivePart::isActivePart() const {
    return true;
}

void ActivePart::activate(bool) {}
