#pragma once

#include <string>

#include "engine/base/Ref.h"

namespace cocos2d {

class Armature;

/// Plays the movements (animations) of an armature.
///
/// Scope: a movement's per-bone frames give position, rotation (skew), scale, colour and display index at
/// frame numbers; values are tweened between frames and the movement plays at its own speed, looping as
/// asked. Not covered: frame events, movement blending curves beyond linear tweening.
class ArmatureAnimation : public Ref {
public:
    explicit ArmatureAnimation(Armature* armature);

    /// Plays the movement at `animationIndex`; `durationTo` is the blend-in in frames (-1: the movement's
    /// own), `loop` -1 uses the movement's own setting, 0 plays once, 1 loops.
    void playWithIndex(int animationIndex, int durationTo = -1, int loop = -1);
    void play(const std::string& movementName, int durationTo = -1, int loop = -1);
    void stop();
    void pause();
    void resume();
    bool isPlaying() const { return _playing; }
    void setSpeedScale(float scale) { _speedScale = scale; }
    const std::string& getCurrentMovementID() const { return _movementName; }

    /// Advances the animation by `dt` seconds and poses the armature's bones.
    void update(float dt);

private:
    Armature* _armature;  ///< not retained: the armature owns this animation
    std::string _movementName;
    int _movementIndex = -1;
    bool _playing = false;
    bool _paused = false;
    int _loop = -1;
    float _speedScale = 1.0f;
    float _currentFrame = 0.0f;
};

}  // namespace cocos2d
