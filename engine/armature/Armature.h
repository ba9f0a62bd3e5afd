#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Node.h"

namespace cocos2d {

class ArmatureAnimation;
struct ArmatureData;
class Sprite;

/// A node that shows a skeletal armature: bones with image displays, posed by its animation.
///
/// Scope: bones form a tree with bind transforms; each bone shows one of its display images (a Sprite,
/// so armatures batch with other sprites). The armature updates its animation once per frame while in
/// the running scene. Not covered: particle or nested-armature displays, skinning meshes, events.
class Armature : public Node {
public:
    /// The armature called `name` from the ArmatureDataManager; null, with one line on standard error,
    /// when no loaded file defines it.
    static Armature* create(const std::string& name);

    ArmatureAnimation* getAnimation() const { return _animation; }
    const std::string& getName() const { return _name; }

    void update(float dt) override;
    void onEnter() override;
    void onExit() override;
    std::string getResourceName() const override { return _name; }

protected:
    Armature();
    ~Armature() override;
    bool init(const std::string& name);

    std::string _name;
    const ArmatureData* _data = nullptr;
    ArmatureAnimation* _animation = nullptr;  ///< owned
};

}  // namespace cocos2d
