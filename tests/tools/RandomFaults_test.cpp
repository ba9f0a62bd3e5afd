// The soak's faults: the random pads' stalls and bursts, and the random window's events, come when asked
// for and leave the pads' own play alone (scripts/soak runs the game with them).
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "engine/platform/Environment.h"
#include "tools/sim/RandomPads.h"
#include "tools/sim/RandomWindow.h"

namespace {

// Long enough for rare faults to show: at one in 20000 frames about ten stalls are due, and the
// test asks for only three.
constexpr int64_t kFrames = 200000;

// Leaves out seconds, which the test reads from FrameTime events alone; those are taken out before
// the comparison.
bool samePlay(const PadEvent& a, const PadEvent& b) {
    return a.frame == b.frame && a.pad == b.pad && a.kind == b.kind && a.button == b.button &&
           a.axis == b.axis && a.value == b.value;
}

TEST(RandomFaults, PadsWithFaultsStallAndBurstAndOtherwisePlayAsWithout) {
    RandomPads plain(7), faulty(7, true);
    int stalls = 0, bursts = 0;
    bool sameOtherwise = true;
    for (int64_t frame = 0; frame <= kFrames; ++frame) {
        const std::vector<PadEvent> a = plain.eventsFor(frame), b = faulty.eventsFor(frame);
        std::vector<PadEvent> rest;
        std::map<int, int> axisEvents;
        for (const PadEvent& e : b) {
            if (e.kind == PadEventKind::FrameTime) {
                ++stalls;
                EXPECT_EQ(e.pad, -1);
                EXPECT_GE(e.seconds, 5.0f);
                EXPECT_LE(e.seconds, 10.0f) << "within what a pad script may give";
                continue;
            }
            if (e.kind == PadEventKind::Axis) ++axisEvents[e.pad];
            rest.push_back(e);
        }
        // A burst is at least 1000 axis events for one pad within one frame; two pads bursting in
        // the same frame count as two.
        for (const auto& [pad, count] : axisEvents)
            if (count >= 1000) ++bursts;
        // The counters already include this frame, so the frame of the first fault is not
        // compared, and as they never fall, neither is a later one.
        if (bursts == 0 && stalls == 0) {
            // Until the first fault the two play alike, event for event.
            sameOtherwise = sameOtherwise && rest.size() == a.size();
            // A difference in size has already cleared sameOtherwise, which keeps the loop from
            // reading past the end of rest.
            for (size_t i = 0; sameOtherwise && i < a.size(); ++i)
                sameOtherwise = samePlay(a[i], rest[i]);
        }
    }
    EXPECT_TRUE(sameOtherwise);
    EXPECT_GE(stalls, 3) << "about one in 20000 frames";
    EXPECT_GE(bursts, 10) << "about one in 30000 frames per pad";
}

TEST(RandomFaults, TheWindowIsMinimisedHiddenMovedResizedAndUnfocusedAndAlwaysComesBack) {
    // SDL picks its video driver when the video subsystem starts, so the preference has to be set
    // before that.
    cocos2d::Environment::preferHeadlessVideo();
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_Window* window = SDL_CreateWindow("faults", 0, 0, 1280, 720, SDL_WINDOW_RESIZABLE);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    RandomWindow faults(11);
    std::map<Uint8, int> seen;
    // smallest is an area and largest a width, so a window of 1 by 1 gives a smallest of 1.
    int away = 0, longestAway = 0, smallest = 1 << 30, largest = 0;
    bool gone = false;
    for (int64_t frame = 1; frame <= kFrames; ++frame) {
        faults.postFaultsFor(frame, window);
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            if (e.type != SDL_WINDOWEVENT) continue;
            ++seen[e.window.event];
            if (e.window.event == SDL_WINDOWEVENT_MINIMIZED || e.window.event == SDL_WINDOWEVENT_HIDDEN)
                gone = true;
            // RESTORED does not end an absence here: a minimised window, too, counts as back only
            // once SHOWN arrives.
            if (e.window.event == SDL_WINDOWEVENT_SHOWN) gone = false;
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                smallest = std::min(smallest, e.window.data1 * e.window.data2);
                largest = std::max(largest, e.window.data1);
            }
        }
        // Judged after the queue is drained, so a window that goes and returns within one frame
        // adds nothing; a frame that ends with it back sets the count to 0.
        away = gone ? away + 1 : 0;
        longestAway = std::max(longestAway, away);
    }
    for (Uint8 kind :
         {SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_RESTORED, SDL_WINDOWEVENT_HIDDEN, SDL_WINDOWEVENT_SHOWN,
          SDL_WINDOWEVENT_MOVED, SDL_WINDOWEVENT_DISPLAY_CHANGED, SDL_WINDOWEVENT_SIZE_CHANGED,
          SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_FOCUS_GAINED})
        EXPECT_GT(seen[kind], 0) << "window event " << static_cast<int>(kind);
    EXPECT_EQ(smallest, 1) << "resized to one point";
    EXPECT_GE(largest, 32768) << "and far beyond any screen";
    EXPECT_LE(longestAway, 180) << "a minimised or hidden window always comes back";
    EXPECT_FALSE(gone);
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace
