#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Node.h"

namespace cocos2d {

class ArmatureAnimation;
class Bone;
struct Affine2D;
struct ArmatureData;
class Sprite;

/// A node that shows a skeletal armature: bones with image displays, posed by its animation.
///
/// Scope: bones form a tree with bind transforms; each display of a bone is a Sprite child of the
/// armature (a BoneDisplay) showing an atlas frame or an image file, of which only the bone's current
/// one is visible (none for a display index of -1), so armatures batch with other sprites of the same
/// texture page. Each display is drawn with its bone's blend function, or the one its key frame sets.
/// Drawing order follows the bones' z (ties: bones nearer the root first, then file order). The node's
/// own colour and opacity multiply every display's, as do its scale and rotation through the transform;
/// the file's points are shown at 1 / its content scale; the anchor point is the armature's origin. The
/// armature updates its animation once per frame while in the running scene (scheduled when it
/// enters). The update only moves the animation on: the bones are posed and the displays shown, placed
/// and coloured when the armature is next drawn or one of its bones is read (catchUp()), so frames that
/// are not drawn, or armatures that are hidden, cost no placing. Not covered: particle or
/// nested-armature displays, skinning meshes, bounding boxes.
class Armature : public Node {
public:
    /// The armature called `name` from the ArmatureDataManager; null, with one line on standard error,
    /// when no loaded file defines it or one of its images cannot be loaded.
    static Armature* create(const std::string& name);

    ArmatureAnimation* getAnimation() const { return _animation; }
    const std::string& getName() const { return _name; }
    /// The data the armature was made from (kept alive by the armature).
    const ArmatureData* getArmatureData() const { return _data; }

    /// Bones in parents-first order; null for an unknown name or index.
    Bone* getBone(const std::string& boneName) const;
    Bone* getBoneAt(size_t index) const;
    size_t getBoneCount() const { return _bones.size(); }

    /// Places every bone from its pose (parents first); its displays are shown, ordered, placed and
    /// coloured by the next catchUp(). The animation calls this after setting the poses.
    void updateBones();
    /// As updateBones(), with each bone's world transform given (`worlds`, one per bone, parents first)
    /// as updateBones() computed it for the same poses: for an armature posed as another of its data.
    void placeBones(const Affine2D* worlds);
    /// Poses the bones as the animation now stands and shows, places and colours their displays, if
    /// the animation or the armature's colour moved on since the last time. Drawing and every read of
    /// a bone's pose, world transform or displays do this first; code that walks the display sprites
    /// as children of the node calls it itself.
    void catchUp();
    /// Only the poses and world transforms of catchUp(), for reads that need no display.
    void catchUpPose();
    /// The animation calls this when it moved on: the bones are posed again at the next catch-up.
    void poseChanged() { _poseStale = true; }

    void update(float dt) override;
    /// Catches up (when shown) before drawing.
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    void onEnter() override;
    void onExit() override;
    void setColor(const Color3B& color) override;
    void setOpacity(GLubyte opacity) override;
    std::string getResourceName() const override { return _name; }

protected:
    Armature();
    ~Armature() override;
    bool init(const std::string& name);

    std::string _name;
    /// Shows, orders, places and colours the displays of the bones as placed.
    void placeDisplays();

    const ArmatureData* _data = nullptr;
    ArmatureAnimation* _animation = nullptr;  ///< owned

private:
    void updateDisplayColors();

    std::shared_ptr<const ArmatureData> _sharedData;
    std::vector<std::unique_ptr<Bone>> _bones;
    /// The animation moved on since the bones were last posed.
    bool _poseStale = false;
    /// The bones were placed, or the colour changed, since the displays were last placed.
    bool _displaysStale = false;
};

}  // namespace cocos2d
