#include "engine/armature/ArmatureAnimation.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/armature/Armature.h"
#include "engine/armature/ArmatureData.h"
#include "engine/armature/TweenFunction.h"

namespace cocos2d {

/// The pose of every bone of an armature data's movement at one frame, and the bones' world transforms
/// from it (ArmatureData::sharedPose).
struct SharedPose {
    int movement = -1;
    float frame = 0.0f;
    std::vector<BonePose> poses;
    std::vector<Affine2D> worlds;
};

namespace {
/// Animation frames per second at speed 1.
constexpr float kFramesPerSecond = 60.0f;

BonePose poseOf(const FrameData& frame) {
    BonePose pose;
    pose.transform = frame.transform;
    pose.color = frame.color;
    pose.displayIndex = frame.displayIndex;
    pose.z = frame.z;
    pose.hasBlend = frame.hasBlend;
    pose.blend = frame.blend;
    return pose;
}

/// The pose at `frame` from key frames in ascending order (at least one).
BonePose poseAt(const std::vector<FrameData>& frames, float frame) {
    // The last key frame at or before `frame`; before the first, the first holds.
    auto next = std::upper_bound(frames.begin(), frames.end(), frame, [](float f, const FrameData& key) {
        return f < static_cast<float>(key.index);
    });
    if (next == frames.begin()) return poseOf(frames.front());
    // With two keys on one frame the later one wins: for keys 0, 10, 10 and frame 10, upper_bound
    // passes both and this takes the second.
    const FrameData& key = *(next - 1);
    if (next == frames.end() || !key.tween || next->index <= key.index) return poseOf(key);
    // Keys at 10 and 20 with `frame` 15 give t = 0.5. The easing comes from the earlier key, and
    // the index test above keeps the divisor positive.
    const float t = (frame - static_cast<float>(key.index)) / static_cast<float>(next->index - key.index);
    return BonePose::lerp(poseOf(key), poseOf(*next), TweenFunction::ease(key.easing, t, key.easingParams));
}
}  // namespace

ArmatureAnimation::ArmatureAnimation(Armature* armature) : _armature(armature) {}

// Zero without an armature or data, so playWithIndex() then rejects every index before it
// dereferences the armature.
int ArmatureAnimation::getMovementCount() const {
    const ArmatureData* data = _armature ? _armature->getArmatureData() : nullptr;
    return data ? static_cast<int>(data->movements.size()) : 0;
}

const MovementData* ArmatureAnimation::currentMovement() const {
    const ArmatureData* data = _armature ? _armature->getArmatureData() : nullptr;
    if (!data || _movementIndex < 0 || _movementIndex >= static_cast<int>(data->movements.size()))
        return nullptr;
    return &data->movements[_movementIndex];
}

void ArmatureAnimation::playWithIndex(int animationIndex, int durationTo, int loop) {
    const int count = getMovementCount();
    if (animationIndex < 0 || animationIndex >= count) {
        std::fprintf(stderr, "armature '%s' has no movement %d (it has %d)\n",
                     _armature ? _armature->getName().c_str() : "", animationIndex, count);
        return;
    }
    // The pose of the movement left behind is where a blend-in starts: posed before anything changes.
    _armature->catchUpPose();
    const MovementData& movement = _armature->getArmatureData()->movements[animationIndex];
    _movementIndex = animationIndex;
    _movementName = movement.name;
    _loop = loop;
    _looping = loop < 0 ? movement.loop : loop > 0;
    _blendFrames = durationTo < 0 ? static_cast<float>(movement.blendFrames) : static_cast<float>(durationTo);
    _blendElapsed = 0.0f;
    _blendFrom.clear();
    for (size_t i = 0; i < _armature->getBoneCount(); ++i)
        _blendFrom.push_back(_armature->getBoneAt(i)->getPose());
    _currentFrame = 0.0f;
    _playing = true;
    _paused = false;
    _eventsThrough = -1.0f;
    ++_playSerial;
    _pendingFrames.clear();
    _pendingMovement.clear();
    _armature->poseChanged();
    if (_movementEvent) _movementEvent(_armature, MovementEventType::START, _movementName);
}

void ArmatureAnimation::play(const std::string& movementName, int durationTo, int loop) {
    const ArmatureData* data = _armature ? _armature->getArmatureData() : nullptr;
    const int index = data ? data->findMovement(movementName) : -1;
    if (index < 0) {
        std::fprintf(stderr, "armature '%s' has no movement '%s'\n",
                     _armature ? _armature->getName().c_str() : "", movementName.c_str());
        return;
    }
    playWithIndex(index, durationTo, loop);
}

// The frame and the pose stay as they are and no movement event is sent; resume() does not restart
// a stopped movement.
void ArmatureAnimation::stop() {
    _playing = false;
    _paused = false;
}

// isPlaying() still answers true while paused, since only update() looks at this flag.
void ArmatureAnimation::pause() {
    _paused = true;
}

void ArmatureAnimation::resume() {
    _paused = false;
}

void ArmatureAnimation::update(float dt) {
    const MovementData* movement = currentMovement();
    if (!_playing || _paused || !movement) return;
    const float advance = dt * kFramesPerSecond * movement->speed * _speedScale;
    // Negative, zero, NaN or unbounded advances leave the pose where it is.
    if (!(advance > 0.0f) || !std::isfinite(advance)) return;

    float frames = advance;
    if (_blendElapsed < _blendFrames) {
        _blendElapsed += frames;
        if (_blendElapsed < _blendFrames) {
            if (_armature) _armature->poseChanged();
            return;
        }
        // What is left of this step after the blend-in plays the movement.
        frames = _blendElapsed - _blendFrames;
        _blendElapsed = _blendFrames;
    }
    const auto duration = static_cast<float>(movement->duration);
    _pendingFrames.clear();
    _pendingMovement.clear();
    _currentFrame += frames;
    if (_currentFrame >= duration) {
        // Events to the end of this pass; a step spanning several loops delivers them once.
        collectEvents(_eventsThrough, duration);
        if (_looping) {
            _currentFrame = std::fmod(_currentFrame, duration);
            if (_movementEvent) _pendingMovement.push_back(MovementEventType::LOOP_COMPLETE);
            _eventsThrough = -1.0f;
        } else {
            _currentFrame = duration;
            _playing = false;
            if (_movementEvent) _pendingMovement.push_back(MovementEventType::COMPLETE);
            _eventsThrough = duration;
        }
    }
    if (_playing) collectEvents(_eventsThrough, _currentFrame);
    // Posed when next drawn or read: the pose depends on nothing but the state set here.
    if (_armature) _armature->poseChanged();
    deliverEvents();
}

void ArmatureAnimation::collectEvents(float from, float to) {
    const MovementData* movement = currentMovement();
    if (!movement || !_frameEvent || !(to > from)) {
        // Without a listener the range still counts as passed, so a callback set later does not
        // receive old events.
        _eventsThrough = std::max(_eventsThrough, to);
        return;
    }
    const size_t first = _pendingFrames.size();
    for (const MovementBoneData& bone : movement->bones)
        for (const FrameData& frame : bone.frames) {
            const auto index = static_cast<float>(frame.index);
            // The range (from, to] hands over without gaps or repeats: 4.5 to 6.2 takes frames 5
            // and 6, and the next step starts after 6.2.
            if (frame.event.empty() || index <= from || index > to) continue;
            _pendingFrames.push_back(
                PendingEvent{bone.bone, &frame.event, frame.index, static_cast<int>(std::floor(to))});
        }
    // Only this call's events are sorted. A step over the loop end calls twice, and frame 29 of
    // the old pass must stay ahead of frame 2 of the new one.
    std::stable_sort(_pendingFrames.begin() + static_cast<long>(first), _pendingFrames.end(),
                     [](const PendingEvent& a, const PendingEvent& b) { return a.origin < b.origin; });
    _eventsThrough = to;
}

// The queues move into scratch lists kept by the animation (no allocation in a steady frame): a callback
// may play another movement, which clears the queues.
void ArmatureAnimation::deliverEvents() {
    // A nested call must not touch the lists the outer call is iterating over.
    if ((_pendingFrames.empty() && _pendingMovement.empty()) || _delivering) return;
    _delivering = true;
    const unsigned serial = _playSerial;
    _deliveringFrames.swap(_pendingFrames);
    _deliveringMovement.swap(_pendingMovement);
    _pendingFrames.clear();
    _pendingMovement.clear();
    for (const PendingEvent& event : _deliveringFrames) {
        if (serial != _playSerial || !_frameEvent) break;
        _frameEvent(_armature->getBoneAt(static_cast<size_t>(event.bone)), *event.name, event.origin,
                    event.current);
    }
    for (MovementEventType type : _deliveringMovement) {
        if (serial != _playSerial || !_movementEvent) break;
        _movementEvent(_armature, type, _movementName);
    }
    _deliveringFrames.clear();
    _deliveringMovement.clear();
    _delivering = false;
}

void ArmatureAnimation::movementPose(float frame, std::vector<BonePose>* poses) const {
    poses->assign(_armature->getBoneCount(), BonePose());
    const MovementData* movement = currentMovement();
    // A movement shows only the bones it animates: the export tools' files rely on the others being
    // hidden (a card's back is a movement of its background bone alone, the face bones left out).
    for (size_t i = 0; i < poses->size(); ++i)
        (*poses)[i].displayIndex = movement ? -1 : _armature->getBoneAt(i)->getBoneData().displayIndex;
    if (!movement) return;
    for (const MovementBoneData& bone : movement->bones) {
        // A bone entry without key frames leaves the bone hidden, as if the movement did not list
        // it.
        if (bone.bone < 0 || bone.bone >= static_cast<int>(poses->size()) || bone.frames.empty()) continue;
        (*poses)[bone.bone] = poseAt(bone.frames, frame);
    }
}

void ArmatureAnimation::applyPose() {
    if (!_armature) return;
    const size_t bones = _armature->getBoneCount();
    const bool blending = _blendElapsed < _blendFrames && _blendFrom.size() == bones;
    // Out of a blend, the pose is the movement's at the frame: the same for every armature of this data
    // at that frame, which takes it from the one that computed it.
    SharedPose* shared = nullptr;
    if (const ArmatureData* data = _armature->getArmatureData(); data && !blending) {
        if (!data->sharedPose) data->sharedPose = std::make_shared<SharedPose>();
        shared = data->sharedPose.get();
        if (shared->movement == _movementIndex && shared->frame == _currentFrame &&
            shared->poses.size() == bones && shared->worlds.size() == bones) {
            for (size_t i = 0; i < bones; ++i)
                _armature->getBoneAt(i)->setPose(shared->poses[i]);
            _armature->placeBones(shared->worlds.data());
            return;
        }
    }
    std::vector<BonePose>& poses = _poses;
    movementPose(_currentFrame, &poses);
    if (blending) {
        // Blending in: tween from the pose held at the start toward the movement's first frame, whose
        // displays show at once.
        const float t = _blendElapsed / _blendFrames;
        for (size_t i = 0; i < poses.size(); ++i) {
            BonePose blended = BonePose::lerp(_blendFrom[i], poses[i], t);
            blended.displayIndex = poses[i].displayIndex;
            blended.z = poses[i].z;
            poses[i] = blended;
        }
    }
    for (size_t i = 0; i < poses.size(); ++i)
        _armature->getBoneAt(i)->setPose(poses[i]);
    _armature->updateBones();
    if (shared) {
        shared->movement = _movementIndex;
        shared->frame = _currentFrame;
        shared->poses = poses;
        shared->worlds.resize(bones);
        for (size_t i = 0; i < bones; ++i)
            shared->worlds[i] = _armature->getBoneAt(i)->getWorldTransform();
    }
}

}  // namespace cocos2d
