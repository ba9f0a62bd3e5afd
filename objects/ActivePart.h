#pragma once

#include "objects/DestructiblePObject.h"

class Engine;

/// The link by which an active part stands in one of its player's activation groups.
struct GroupLink : IBSRingItem<1> {};

/// A part that does something while its group's button is held; does nothing itself.
class ActivePart : public DestructiblePObject, public GroupLink {
public:
    ActivePart(b2World* world, const b2BodyDef& bodyDef, const std::vector<b2FixtureDef>& fixtures,
               const Vis& vis, const VisParams& params);
    ActivePart(b2Body* body, const Vis& vis, const VisParams& params);
    /// Leaves its group, then the destructible object's destruction runs.
    ~ActivePart() override;

    bool isActivePart() const override;
    /// Called once per frame for a grouped part with whether its group's button is held.
    virtual void activate(bool pressed);
    /// This part as an engine when it is one, else null (a virtual call where a cast would search the
    /// class tree).
    virtual const Engine* asEngine() const { return nullptr; }

    /// The part's link in its activation group.
    IBSRingItem<1>& groupLink() { return static_cast<GroupLink&>(*this); }
    static ActivePart* fromGroupLink(IBSRingItem<1>* link) {
        return static_cast<ActivePart*>(static_cast<GroupLink*>(link));
    }
};
