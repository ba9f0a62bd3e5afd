#pragma once

#include <string>
#include <vector>

#include "engine/armature/BoneTransform.h"
#include "engine/base/Color.h"
#include "engine/base/Vec2.h"

namespace cocos2d {

// What an armature file describes, as read: plain values, no engine objects, so the data outlives any
// Director and is shared by every Armature made from it. Frame numbers are animation frames (60 to the
// second at speed 1), never seconds.

/// One image a bone can show.
struct DisplayData {
    /// The display's name in the file (an image file name such as "eye.png").
    std::string name;
    /// The image as a resource path, relative to the resource folders (the file's folder + name).
    std::string imagePath;
    /// The image's pivot in units of its size, (0, 0) lower left; (0.5, 0.5) unless the file's texture
    /// data says otherwise. The pivot sits on the bone's origin.
    Vec2 anchor{0.5f, 0.5f};
    /// Placement of the image in the bone's space.
    BoneTransform skin;
};

/// One bone of an armature's bind pose.
struct BoneData {
    std::string name;
    /// Index of the parent bone in ArmatureData::bones (always lower than this bone's), -1 for a root.
    int parent = -1;
    /// Placement in the parent's space (the armature's for a root), in points and radians.
    BoneTransform bind;
    /// Drawing order among the armature's bones (higher on top); ties draw bones nearer the root first,
    /// then in file order.
    int z = 0;
    std::vector<DisplayData> displays;
};

/// A key frame of one bone in one movement.
struct FrameData {
    /// Frame number in the movement, 0..duration.
    int index = 0;
    /// Offsets and skews added to the bind pose, scales multiplying it.
    BoneTransform transform;
    /// Multiplies the bone's images; straight alpha.
    Color4B color{255, 255, 255, 255};
    /// Which display the bone shows from this frame on; -1 shows none.
    int displayIndex = 0;
    /// Drawing order added to the bone's own from this frame on.
    int z = 0;
    /// False holds this frame's values until the next key frame instead of tweening toward it.
    bool tween = true;
};

/// The key frames of one bone in a movement, in ascending frame number.
struct MovementBoneData {
    /// Index of the bone in ArmatureData::bones.
    int bone = -1;
    std::vector<FrameData> frames;
};

/// One animation of an armature.
struct MovementData {
    std::string name;
    /// Length in frames, at least 1.
    int duration = 1;
    /// Whether the movement loops when played with its own loop setting.
    bool loop = true;
    /// Frames of blending from the previous pose when played with its own blend setting.
    int blendFrames = 0;
    /// Playback speed: frames advance by 60 * speed per second.
    float speed = 1.0f;
    std::vector<MovementBoneData> bones;
};

/// An armature: bones listed parents first, and its movements in file order.
struct ArmatureData {
    std::string name;
    /// The resource path of the file it came from (for messages).
    std::string file;
    std::vector<BoneData> bones;
    std::vector<MovementData> movements;

    /// Index of the bone called `name`, or -1.
    int findBone(const std::string& boneName) const;
    /// Index of the movement called `name`, or -1.
    int findMovement(const std::string& movementName) const;
};

}  // namespace cocos2d
