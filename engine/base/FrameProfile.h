#pragma once

#include <chrono>
#include <cstdint>

namespace cocos2d {

/// Where the time of the last frame went: steady-clock durations of the frame update's steps, of the
/// world step inside them, of the engine's own node updates and of drawing.
///
/// Scope: one process-wide record, written by the code it times through `Scope` objects and read after a
/// frame by benchmarks and the simulator's statistics, which turn the recording on (setRecording); off, as
/// the game runs, a scope reads no clock. Recording costs two clock reads per scope (some fifty scopes a
/// frame: every armature's and particle system's update has one) and never allocates. Not covered: nesting
/// checks (a phase timed twice in a frame adds up), threads.
class FrameProfile {
public:
    enum Phase : int {
        // The frame update's steps, in the order they run.
        Spawn,
        Respawn,
        Controls,
        Destruction,
        BreakUp,
        Dock,
        Hearts,
        SoftWalls,
        Physics,
        Markers,
        Labels,
        /// `b2World::Step` alone, inside Physics.
        WorldStep,
        /// The whole game layer update (the eleven steps above).
        GameUpdate,
        /// Every particle system's update, summed.
        Particles,
        /// Every armature's update, summed.
        Armatures,
        /// Every scheduled update of the frame, the game layer's included.
        Updates,
        /// Visit, render queue, statistics overlay and buffer swap.
        Render,
        /// The whole frame.
        Frame,
        PhaseCount
    };

    /// Nanoseconds of each phase in one frame.
    struct Record {
        int64_t ns[PhaseCount] = {};
    };

    /// Adds the lifetime of the scope to `phase` of the frame being recorded.
    class Scope {
    public:
        explicit Scope(Phase phase) : _phase(phase), _recording(_recordingOn) {
            if (_recording) _start = std::chrono::steady_clock::now();
        }
        ~Scope() {
            if (_recording) add(_phase, std::chrono::steady_clock::now() - _start);
        }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        Phase _phase;
        bool _recording;
        std::chrono::steady_clock::time_point _start;
    };

    /// Turns the recording on or off for the scopes made from now on (default off: every phase reads 0).
    static void setRecording(bool on) { _recordingOn = on; }
    static bool recording() { return _recordingOn; }

    /// Starts recording a frame: every phase back to zero. The Director calls this at the start of a frame.
    static void beginFrame() { _current = Record(); }
    static void add(Phase phase, std::chrono::steady_clock::duration d) {
        _current.ns[phase] += std::chrono::duration_cast<std::chrono::nanoseconds>(d).count();
    }
    /// What has been recorded since the last beginFrame(): after a frame, that frame's figures.
    static const Record& current() { return _current; }
    /// A short name of the phase, for reports.
    static const char* name(Phase phase);

private:
    static Record _current;
    static bool _recordingOn;
};

}  // namespace cocos2d
