#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/armature/Bone.h"
#include "engine/base/Ref.h"

namespace cocos2d {

class Armature;
struct MovementData;

/// Plays the movements (animations) of an armature.
///
/// Scope: a movement's per-bone frames give position, rotation (skew), scale, colour, display index and
/// blend at frame numbers; values are tweened between key frames along each frame's easing curve
/// (display index, drawing order and blend step at each key frame) and hold after the last one. The
/// movement plays at 60 frames a second times its own speed and the speed scale, looping as asked; a
/// movement played once stops on its last frame. Playing a movement with a blend-in of N frames tweens
/// every bone from the pose it had to the movement's first frame over N frames, then starts the
/// movement. Bones the movement does not animate rest in their bind pose and show no display, as the
/// export tools' files expect.
///
/// Callbacks: a frame event is delivered once each time playback reaches (or passes, in a long step) its
/// key frame, in frame order; the movement callback hears a movement start, each loop end and the end of
/// a movement played once. Both run inside update() after the bones are posed; a callback may play
/// another movement, which ends the delivery of that step's remaining events, while events of an update
/// that a callback itself runs are dropped. Nothing is queued while no callback is set. Not covered:
/// blending two movements at once.
class ArmatureAnimation : public Ref {
public:
    enum class MovementEventType { START, COMPLETE, LOOP_COMPLETE };
    /// (bone, event name, the key frame's number, the frame reached).
    using FrameEventCallback = std::function<void(Bone* bone, const std::string& event, int originFrameIndex,
                                                  int currentFrameIndex)>;
    using MovementEventCallback =
        std::function<void(Armature* armature, MovementEventType type, const std::string& movementID)>;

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

    /// Advances the animation by `dt` seconds; the armature's bones take the new pose when next drawn
    /// or read.
    void update(float dt);

    void setFrameEventCallFunc(FrameEventCallback callback) { _frameEvent = std::move(callback); }
    void setMovementEventCallFunc(MovementEventCallback callback) { _movementEvent = std::move(callback); }

private:
    struct PendingEvent {
        int bone;
        const std::string* name;
        int origin;
        int current;
    };
    /// Queues the frame events of key frames in (from, to] of the current movement.
    void collectEvents(float from, float to);
    /// Delivers what update() queued, until a callback plays another movement.
    void deliverEvents();

    const MovementData* currentMovement() const;
    /// The pose of every bone at `frame` of the current movement.
    void movementPose(float frame, std::vector<BonePose>* poses) const;
    /// Sets the bones from the current state and lets the armature place them. Only the armature's
    /// catch-up calls this (a bone read inside would otherwise start it again).
    void applyPose();
    friend class Armature;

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
    FrameEventCallback _frameEvent;
    MovementEventCallback _movementEvent;
    /// Events of the current step, and the movement events (with their movement) to follow them.
    std::vector<PendingEvent> _pendingFrames;
    std::vector<MovementEventType> _pendingMovement;
    /// What deliverEvents() is handing out; a callback that updates the armature delivers nothing more.
    std::vector<PendingEvent> _deliveringFrames;
    std::vector<MovementEventType> _deliveringMovement;
    bool _delivering = false;
    /// Counts plays, so that delivery notices a callback that started another movement.
    unsigned _playSerial = 0;
    /// Frame events up to and including this frame have been queued (-1: none of the movement yet).
    float _eventsThrough = -1.0f;
};

}  // namespace cocos2d
