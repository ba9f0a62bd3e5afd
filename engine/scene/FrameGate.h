#pragma once

namespace cocos2d {

/// Decides, frame by frame, whether the Director's scheduled updates run, and with which frame time.
/// A frame held back still draws the scene as it stands, so the window stays alive while, say, a
/// networked game waits for another machine. Set with Director::setFrameGate; not owned by the Director.
class FrameGate {
public:
    virtual ~FrameGate() = default;
    /// Asked before a frame's updates: true runs them with `*dt` (which the gate may replace), false
    /// holds them back for this frame.
    virtual bool admitFrame(float* dt) = 0;
    /// Told after the updates of an admitted frame have all run, before drawing.
    virtual void frameUpdated() {}
    /// Asked after frameUpdated(): true runs another frame's updates (admitFrame asked again) before
    /// this frame draws, for a gate that is catching up with frames it missed. Bound it by time, so the
    /// window keeps drawing.
    virtual bool moreUpdates() { return false; }
};

}  // namespace cocos2d
