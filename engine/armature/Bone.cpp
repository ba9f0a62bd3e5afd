/*
 * Blends bone poses and answers reads of a bone's pose, world transform and displays. Animation
 * updates leave posing for later, so the getters first have the owning armature catch up, and
 * without an owner they return what the bone holds.
 */
#include "engine/armature/Bone.h"

#include <cmath>

#include "engine/armature/Armature.h"

namespace cocos2d {

BonePose BonePose::lerp(const BonePose& a, const BonePose& b, float t) {
    BonePose r;
    r.transform = BoneTransform::lerp(a.transform, b.transform, t);
    auto mix = [t](GLubyte x, GLubyte y) {
        // Most key frames keep their colour: nothing to round.
        if (x == y) return x;
        // The difference is taken in float, so a channel can fall: 200 to 100 at t 0.25 gives 175.
        return static_cast<GLubyte>(std::lround(static_cast<float>(x) + (static_cast<float>(y) - x) * t));
    };
    r.color = Color4B(mix(a.color.r, b.color.r), mix(a.color.g, b.color.g), mix(a.color.b, b.color.b),
                      mix(a.color.a, b.color.a));
    // These step rather than tween, holding a's values; a blend-in then overwrites display index
    // and z with the target's.
    r.displayIndex = a.displayIndex;
    r.z = a.z;
    r.hasBlend = a.hasBlend;
    r.blend = a.blend;
    return r;
}

Bone::Bone(const BoneData* data, int parentIndex) : _data(data), _parentIndex(parentIndex) {}

void Bone::setDisplays(std::vector<BoneDisplay*> displays) {
    _displays = std::move(displays);
    // Slots beyond the data's displays keep an identity offset.
    _skins.assign(_displays.size(), Affine2D());
    for (size_t d = 0; d < _displays.size() && d < _data->displays.size(); ++d)
        _skins[d] = Affine2D::fromBone(_data->displays[d].skin);
}

const BonePose& Bone::getPose() const {
    if (_owner) _owner->catchUpPose();
    return _pose;
}

const Affine2D& Bone::getWorldTransform() const {
    if (_owner) _owner->catchUpPose();
    return _world;
}

int Bone::getDisplayIndex() const {
    if (_owner) _owner->catchUpPose();
    const int index = _pose.displayIndex;
    // An empty slot reads as -1, like an index out of range.
    if (index < 0 || index >= static_cast<int>(_displays.size()) || !_displays[index]) return -1;
    return index;
}

BoneDisplay* Bone::getDisplay(int index) const {
    if (_owner) _owner->catchUp();
    if (index < 0 || index >= static_cast<int>(_displays.size())) return nullptr;
    return _displays[index];
}

}  // namespace cocos2d
