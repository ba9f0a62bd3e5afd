#pragma once

// Heap calls and GL uploads of steady drawn frames (frames that neither make nor delete an object), for
// the frame benchmarks.

#include <benchmark/benchmark.h>

#include <functional>

class Fight;

/// Runs `frames` drawn frames of `fight`, each after `prepare` (whose own heap calls are left out), and
/// sets on `state` the figures of the steady ones: heap calls per frame by whose they are (heap_ours,
/// heap_physics_arrays, heap_gl_driver, heap_other_libs; averages, with heap_ours_worst and
/// heap_gl_driver_worst), the texture uploads per frame (uploads, uploads_worst), and the statistics
/// overlay's draw calls per frame (overlay_draw_calls: the draw calls made beyond those the frame's own
/// figures count); over every frame, the play overlay's draw calls (play_overlay_draw_calls, average, and
/// play_overlay_draw_calls_worst: its hearts' rings, countdowns, flashes and fragments). The drawing of every
/// frame, steady or not, is counted apart too: our heap calls in it (heap_ours_drawing,
/// heap_ours_drawing_worst), from the end of the frame's updates to the end of the frame. Our callers, if
/// any, go to standard error under `name`.
void countSteadyFrames(benchmark::State& state, Fight& fight, int frames, const char* name,
                       const std::function<void()>& prepare = nullptr);
