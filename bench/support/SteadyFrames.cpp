/*
 * Plays a run of drawn frames while heap calls, GL uploads and draw calls are counted, then turns
 * the raw figures into benchmark counters. The work falls into two passes. The first stores
 * figures per frame in storage reserved beforehand, because its own allocations would be counted
 * too; the second sums them once recording has stopped. A frame gate installed for the run splits
 * each frame's heap record between updates and drawing, and the second pass finds both halves by
 * index, so the order of the nextFrame calls must hold.
 */
#include "support/SteadyFrames.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/platform/GL.h"
#include "engine/renderer/Renderer.h"
#include "engine/scene/Director.h"
#include "engine/scene/FrameGate.h"
#include "game/HelloWorld.h"
#include "presentation/PlayOverlay.h"
#include "support/AllocationCounter.h"
#include "support/Fight.h"
#include "support/GLCalls.h"

namespace {

/// Admits every frame as it is, and starts a new record once its updates have run: the frame's drawing
/// is recorded apart from its updates.
struct DrawingApart : cocos2d::FrameGate {
    bool admitFrame(float*) override { return true; }
    // The indexing in countSteadyFrames relies on this running exactly once per drawn frame; a
    // skipped or second call would shift the records after it.
    void frameUpdated() override { AllocationCounter::nextFrame(); }
};

}  // namespace

void countSteadyFrames(benchmark::State& state, Fight& fight, int frames, const char* name,
                       const std::function<void()>& prepare) {
    cocos2d::Director* director = cocos2d::Director::getInstance();
    cocos2d::Renderer* renderer = director->getRenderer();
    // Kept before recording: nothing below may allocate while it records.
    std::vector<bool> steady;
    std::vector<uint64_t> uploads, overlayCalls, playOverlayCalls;
    playOverlayCalls.reserve(frames);
    // Stays null when the layer has no such child, and each frame then counts 0 play overlay
    // calls.
    const PlayOverlay* playOverlay = nullptr;
    for (cocos2d::Node* child : fight.layer->getChildren())
        if (auto* found = dynamic_cast<const PlayOverlay*>(child)) playOverlay = found;
    steady.reserve(frames);
    uploads.reserve(frames);
    overlayCalls.reserve(frames);
    // Kept to be put back after the loop: the gate installed here is a local and must not outlive
    // this call in the director.
    cocos2d::FrameGate* gate = director->getFrameGate();
    DrawingApart drawingApart;
    director->setFrameGate(&drawingApart);
    // Started before the recording, so that resolving the GL entry points is not counted as heap
    // calls.
    GLCalls::start();
    AllocationCounter::startRecording();
    // Three records a frame: the preparation's, left out, then the frame's updates and its drawing.
    for (int i = 0; i < frames; ++i) {
        if (prepare) prepare();
        AllocationCounter::nextFrame();
        // Read after the preparation, so objects it makes do not stop the frame from being steady.
        const uint64_t made = fight.newestObject();
        const int objects = fight.objectCount();
        const uint64_t draws = GLCalls::drawCalls(), uploaded = GLCalls::uploads();
        fight.frame(true);
        // Waits for the GL to carry out the frame's commands while the drawing record is still
        // open, so heap calls made meanwhile count to this frame and not to the next preparation.
        glFinish();
        // Both tests are needed: a frame that makes one object and deletes another keeps the
        // count, and one that only deletes keeps the newest object.
        steady.push_back(fight.newestObject() == made && fight.objectCount() == objects);
        uploads.push_back(GLCalls::uploads() - uploaded);
        // For example, 42 GL draw calls in a frame whose renderer reports 40 batches leave 2 for
        // the overlay.
        overlayCalls.push_back(GLCalls::drawCalls() - draws -
                               static_cast<uint64_t>(renderer->getDrawnBatches()));
        playOverlayCalls.push_back(playOverlay ? static_cast<uint64_t>(playOverlay->lastDrawCalls()) : 0);
        AllocationCounter::nextFrame();
    }
    AllocationCounter::stopRecording();
    GLCalls::stop();
    director->setFrameGate(gate);

    std::vector<std::string> callers;
    const std::vector<AllocationCounter::Origins> origins = AllocationCounter::recordedFrames(&callers);
    AllocationCounter::Origins sum, worst;
    uint64_t uploadSum = 0, uploadWorst = 0, overlaySum = 0, drawingSum = 0, drawingWorst = 0;
    uint64_t playOverlaySum = 0, playOverlayWorst = 0;
    int n = 0;
    for (int i = 0; i < frames; ++i) {
        // Frame 2 has records 6 (preparation, skipped), 7 (updates) and 8 (drawing).
        const AllocationCounter::Origins& drawing = origins[static_cast<size_t>(3 * i + 2)];
        playOverlaySum += playOverlayCalls[static_cast<size_t>(i)];
        playOverlayWorst = std::max(playOverlayWorst, playOverlayCalls[static_cast<size_t>(i)]);
        drawingSum += drawing.ours;
        drawingWorst = std::max(drawingWorst, drawing.ours);
        // The sums above take in every frame; those below, only the steady ones.
        if (!steady[i]) continue;
        ++n;
        // A copy, to which the drawing is added before the maximum is taken: 3 calls in the
        // updates and 2 in the drawing make a worst of 5, not 3.
        AllocationCounter::Origins o = origins[static_cast<size_t>(3 * i + 1)];
        o.ours += drawing.ours;
        o.physicsRendererArrays += drawing.physicsRendererArrays;
        o.glDriver += drawing.glDriver;
        o.otherLibraries += drawing.otherLibraries;
        o.unrecorded += drawing.unrecorded;
        sum.ours += o.ours;
        sum.physicsRendererArrays += o.physicsRendererArrays;
        sum.glDriver += o.glDriver;
        sum.otherLibraries += o.otherLibraries;
        sum.unrecorded += o.unrecorded;
        worst.ours = std::max(worst.ours, o.ours);
        worst.glDriver = std::max(worst.glDriver, o.glDriver);
        uploadSum += uploads[i];
        uploadWorst = std::max(uploadWorst, uploads[i]);
        overlaySum += overlayCalls[i];
    }
    // With no steady frame the sums are 0 and so are the averages; heap_steady_frames at 0 tells
    // that from a run without heap calls.
    const double d = n > 0 ? n : 1;
    state.counters["heap_steady_frames"] = n;
    state.counters["heap_ours"] = double(sum.ours) / d;
    state.counters["heap_ours_worst"] = double(worst.ours);
    state.counters["heap_physics_arrays"] = double(sum.physicsRendererArrays) / d;
    state.counters["heap_gl_driver"] = double(sum.glDriver) / d;
    state.counters["heap_gl_driver_worst"] = double(worst.glDriver);
    state.counters["heap_other_libs"] = double(sum.otherLibraries) / d;
    // A total over the steady frames, not an average.
    state.counters["heap_unrecorded"] = double(sum.unrecorded);
    state.counters["uploads"] = double(uploadSum) / d;
    state.counters["uploads_worst"] = double(uploadWorst);
    state.counters["overlay_draw_calls"] = double(overlaySum) / d;
    // Over every frame, steady or not: the bursts come with the frames that delete parts.
    state.counters["play_overlay_draw_calls"] = double(playOverlaySum) / (frames > 0 ? frames : 1);
    state.counters["play_overlay_draw_calls_worst"] = double(playOverlayWorst);
    state.counters["heap_ours_drawing"] = double(drawingSum) / (frames > 0 ? frames : 1);
    state.counters["heap_ours_drawing_worst"] = double(drawingWorst);
    if (sum.ours > 0 || drawingSum > 0) {
        std::fprintf(stderr,
                     "%s: our heap calls in the %d frames recorded (steady or not, and what prepared them), "
                     "by caller:\n",
                     name, frames);
        for (size_t i = 0; i < callers.size() && i < 20; ++i)
            std::fprintf(stderr, "  %s\n", callers[i].c_str());
    }
}
