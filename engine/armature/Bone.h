#pragma once

#include <string>
#include <vector>

#include "engine/armature/ArmatureData.h"
#include "engine/armature/BoneTransform.h"
#include "engine/base/Color.h"

namespace cocos2d {

class Armature;
class BoneDisplay;

/// A bone's animated values at one moment, relative to its bind pose.
struct BonePose {
    /// Offsets and skews added to the bind pose, scales multiplying it.
    BoneTransform transform;
    /// Multiplies the bone's images; straight alpha.
    Color4B color{255, 255, 255, 255};
    /// The display shown, -1 for none.
    int displayIndex = 0;
    /// Added to the bone's own drawing order.
    int z = 0;
    /// The blend function a key frame set; without one the bone's own (BoneData::blend) applies.
    bool hasBlend = false;
    BlendFunc blend = BlendFunc::ALPHA_PREMULTIPLIED;

    /// The pose `t` of the way from `a` to `b` (t in 0..1): transform and colour tween linearly, the
    /// display index, drawing order and blend stay `a`'s.
    static BonePose lerp(const BonePose& a, const BonePose& b, float t);
};

/// One bone of an Armature: its bind data, its current pose and the sprites of its displays.
///
/// Scope: plain state owned by its Armature, which computes the world transforms parents first and
/// places the displays. Reading the pose, the world transform or a display first lets the armature
/// catch up with its animation (Armature::catchUp()), so what is read is what would be drawn. The display
/// sprites are children of the armature (retained by it); a bone only points at them. Not covered: bones that
/// own child armatures, per-bone blending weights.
class Bone {
public:
    Bone(const BoneData* data, int parentIndex);

    const std::string& getName() const { return _data->name; }
    const BoneData& getBoneData() const { return *_data; }
    /// Index of the parent bone in its armature, -1 for a root.
    int getParentIndex() const { return _parentIndex; }

    /// The armature that poses this bone (catches up before the reads below); null for none.
    void setOwner(Armature* owner) { _owner = owner; }

    const BonePose& getPose() const;
    void setPose(const BonePose& pose) { _pose = pose; }

    /// From the bone's space to the armature node's space, in points; valid after the armature posed
    /// its bones.
    const Affine2D& getWorldTransform() const;
    void setWorldTransform(const Affine2D& world) { _world = world; }

    /// The display being shown, -1 when none (hidden, or the index names no display).
    int getDisplayIndex() const;
    /// The sprite of display `index` (null for an index out of range or a display that shows nothing).
    BoneDisplay* getDisplay(int index) const;
    size_t getDisplayCount() const { return _displays.size(); }
    /// Takes the sprites of the displays in display order (null for empty slots).
    void setDisplays(std::vector<BoneDisplay*> displays);
    /// The placement of display `index`'s image in the bone's space (from its bind data's skin),
    /// computed once; `index` below getDisplayCount().
    const Affine2D& getSkinPlacement(size_t index) const { return _skins[index]; }

private:
    Armature* _owner = nullptr;  ///< not retained: the armature owns its bones
    const BoneData* _data;       ///< owned by the armature's shared data
    int _parentIndex;
    BonePose _pose;
    Affine2D _world;
    std::vector<BoneDisplay*> _displays;  ///< not retained: children of the armature
    /// Affine2D::fromBone of each display's skin, one per display.
    std::vector<Affine2D> _skins;
};

}  // namespace cocos2d
