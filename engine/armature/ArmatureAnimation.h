#pragma once

#include <string>
#include <vector>

#include "engine/armature/Bone.h"
#include "engine/base/Ref.h"

namespace cocos2d {

class Armature;
struct MovementData;

/// Plays the movements (animations) of an armature.
///
/// Scope: a movement's per-bone frames give position, rotation (skew), scale, colour and display index at
/// frame numbers; values are tweened linearly between key frames (display index and drawing order step
/// at each key frame) and hold after the last one. The movement plays at 60 frames a second times its own
/// speed and the speed scale, looping as asked; a movement played once stops on its last frame. Playing
/// a movement with a blend-in of N frames tweens every bone from the pose it had to the movement's first
/// frame over N frames, then starts the movement. Bones the movement does not animate rest in their bind
/// pose. Not covered: frame events, easing curves, blending two movements at once.
class ArmatureAnimation : public Ref {
public:
    explicit ArmatureAnimation(Armature* armature);

    /// Plays the movement at `animationIndex`; `durationTo` is the blend-in in frames (-1: the movement's
    /// own), `loop` -1 uses the movement's own setting, 0 plays once, 1 loops. An index the armature does
    /// not have is reported on standard error and changes nothing.
    void playWithIndex(int animationIndex, int durationTo = -1, int loop = -1);
    void play(const std::string& movementName, int durationTo = -1, int loop = -1);
    void stop();
    void pause();
    void resume();
    bool isPlaying() const { return _playing; }
    void setSpeedScale(float scale) { _speedScale = scale; }
    const std::string& getCurrentMovementID() const { return _movementName; }
    /// Index of the movement playing (or last played), -1 before any.
    int getCurrentMovementIndex() const { return _movementIndex; }
    /// The frame of the movement reached, 0..its duration (0 while blending in).
    float getCurrentFrame() const { return _currentFrame; }
    /// Number of movements the armature has.
    int getMovementCount() const;

    /// Advances the animation by `dt` seconds and poses the armature's bones.
    void update(float dt);

private:
    const MovementData* currentMovement() const;
    /// The pose of every bone at `frame` of the current movement.
    void movementPose(float frame, std::vector<BonePose>* poses) const;
    /// Sets the bones from the current state and lets the armature place them.
    void applyPose();

    Armature* _armature;  ///< not retained: the armature owns this animation
    std::string _movementName;
    int _movementIndex = -1;
    bool _playing = false;
    bool _paused = false;
    int _loop = -1;
    float _speedScale = 1.0f;
    float _currentFrame = 0.0f;
    /// Blend-in length and progress, in frames.
    float _blendFrames = 0.0f;
    float _blendElapsed = 0.0f;
    /// Bone poses when the movement was started: where the blend-in starts.
    std::vector<BonePose> _blendFrom;
    bool _looping = false;
    /// Scratch for the poses of one update, kept to spare an allocation every frame.
    std::vector<BonePose> _poses;
};

}  // namespace cocos2d
