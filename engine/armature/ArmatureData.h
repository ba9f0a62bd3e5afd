#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/armature/BoneTransform.h"
#include "engine/base/BlendFunc.h"
#include "engine/base/Color.h"
#include "engine/base/Vec2.h"

namespace cocos2d {

// What an armature file describes, as read: plain values, no engine objects, so the data outlives any
// Director and is shared by every Armature made from it. Frame numbers are animation frames (60 to the
// second at speed 1), never seconds.

/// One image a bone can show.
struct DisplayData {
    /// The display's name in the file: a frame name of the file's texture atlases, or an image file name
    /// such as "eye.png".
    std::string name;
    /// The image file of that name as a resource path (the file's folder + name), used when no atlas of
    /// the file holds the frame.
    std::string imagePath;
    /// The resource path of the atlas that holds the frame `name`, empty when the display is the image
    /// file; set when the file is added to the ArmatureDataManager.
    std::string atlasPath;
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
    /// The display shown in the bind pose and while no movement animates the bone; -1 shows none.
    int displayIndex = 0;
    /// How the bone's images blend with what lies under them (the file's blend type "bl").
    BlendFunc blend = BlendFunc::ALPHA_PREMULTIPLIED;
    std::vector<DisplayData> displays;
};

/// Easing of a tween: the families the export tools offer ("twE"), in their numbering.
enum class TweenEasing {
    CUSTOM = -1,  ///< a cubic bezier given by FrameData::easingParams
    LINEAR = 0,
    SINE_IN,
    SINE_OUT,
    SINE_IN_OUT,
    QUAD_IN,
    QUAD_OUT,
    QUAD_IN_OUT,
    CUBIC_IN,
    CUBIC_OUT,
    CUBIC_IN_OUT,
    QUART_IN,
    QUART_OUT,
    QUART_IN_OUT,
    QUINT_IN,
    QUINT_OUT,
    QUINT_IN_OUT,
    EXPO_IN,
    EXPO_OUT,
    EXPO_IN_OUT,
    CIRC_IN,
    CIRC_OUT,
    CIRC_IN_OUT,
    ELASTIC_IN,
    ELASTIC_OUT,
    ELASTIC_IN_OUT,
    BACK_IN,
    BACK_OUT,
    BACK_IN_OUT,
    BOUNCE_IN,
    BOUNCE_OUT,
    BOUNCE_IN_OUT,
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
    /// The curve of the tween from this frame to the next.
    TweenEasing easing = TweenEasing::LINEAR;
    /// For TweenEasing::CUSTOM: the bezier's two inner control points x1, y1, x2, y2 (the curve runs
    /// from (0, 0) to (1, 1)).
    float easingParams[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    /// The blend function from this frame on, when the frame sets one ("bd_src", "bd_dst").
    bool hasBlend = false;
    BlendFunc blend = BlendFunc::ALPHA_PREMULTIPLIED;
    /// A frame event ("evt") delivered when playback reaches this frame; empty for none.
    std::string event;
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

/// A texture atlas an armature file names: the atlas property list and, when the file names one, its
/// image, as resource paths.
struct AtlasRef {
    std::string plist;
    std::string image;
};

/// An armature: bones listed parents first, and its movements in file order.
struct ArmatureData {
    std::string name;
    /// The resource path of the file it came from (for messages).
    std::string file;
    /// The atlases of the file, in file order: displays are looked for in them first.
    std::vector<AtlasRef> atlases;
    /// The scale the file's images and positions were made at ("content_scale"): the armature is shown
    /// at 1 / contentScale of the file's points, so a file made at 2 shows as large as one made at 1.
    float contentScale = 1.0f;
    std::vector<BoneData> bones;
    std::vector<MovementData> movements;

    /// The pose last computed from one of these movements at one frame, kept for the armatures of this
    /// data that play the same movement at the same frame (every asteroid's face does): they take it
    /// instead of computing it again. ArmatureAnimation's; not part of the file, and valid only while the
    /// movements stay as loaded.
    mutable std::shared_ptr<struct SharedPose> sharedPose;

    /// Index of the bone called `name`, or -1.
    int findBone(const std::string& boneName) const;
    /// Index of the movement called `name`, or -1.
    int findMovement(const std::string& movementName) const;
};

}  // namespace cocos2d
