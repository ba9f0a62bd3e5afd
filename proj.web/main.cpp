// The browser's entry point. The page calls main() when its Start button (or Enter) is pressed, so the
// pads the browser shows by then are the pads connected at set-up. The page passes on what its address
// asks for:
//   --fixed-dt   one frame update of 1/60 s per animation frame, whatever the time between them, as the
//                simulator steps (by default the real time decides: sixty updates a second)
//   --frames N   after N frames the game begins no more and keeps its last picture
//   --touch      the page's on-screen pad plays as one more pad (glimmerhull_touch sets its inputs)
// The page reads the game through the functions below (frames played, the state as the simulator's
// --dump writes it). No network play: a page has no UDP.
#include <emscripten.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/ControlsCard.h"
#include "app/GameMain.h"
#include "app/NetPlayArgs.h"
#include "engine/platform/Application.h"
#include "engine/scene/Director.h"
#include "game/HelloWorld.h"
#include "tools/sim/GameState.h"
#include "xinput/KeyBindings.h"
#include "xinput/TouchPad.h"

namespace {

/// The on-screen pad, when the page asked for it; lives as long as the page.
TouchPad* touchPad = nullptr;

uint64_t framesBegun() {
    cocos2d::Application* app = cocos2d::Application::getInstance();
    return app ? app->framesBegun() : 0;
}

}  // namespace

extern "C" {

/// Frames begun so far: 0 during the set-up, then the number of the frame whose pads are being read.
EMSCRIPTEN_KEEPALIVE double glimmerhull_frame() {
    return static_cast<double>(framesBegun());
}

/// The game's state as one line of JSON (the simulator's --dump), or "" before the level is set up.
/// Valid until the next call.
EMSCRIPTEN_KEEPALIVE const char* glimmerhull_state() {
    static std::string text;
    auto* layer = dynamic_cast<HelloWorld*>(currentGameLayer);
    text = layer ? GameState::describe(*layer, framesBegun()) : std::string();
    return text.c_str();
}

/// The controls as the page's how-to-play panel shows them (the F1 card's table). Valid until the next call.
EMSCRIPTEN_KEEPALIVE const char* glimmerhull_how_to_play() {
    static std::string text;
    text = ControlsCard::howToPlay();
    return text.c_str();
}

/// The page's on-screen pad: input `input` (a PadInput: 0 A, 1 B, 2 X, 3 Y, 4 LB, 5 RB, 6 LT, 7 RT,
/// 8 START, 9 BACK, 10 UP, 11 DOWN, 12 LEFT, 13 RIGHT) held down (`down` 1) or let go (0). Nothing
/// without --touch or for a number outside those.
EMSCRIPTEN_KEEPALIVE void glimmerhull_touch(int input, int down) {
    if (!touchPad || input < 0 || input >= KeyLayout::kInputs) return;
    touchPad->set(static_cast<PadInput>(input), down != 0);
}

}  // extern "C"

int main(int argc, char** argv) {
    bool touch = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--fixed-dt") {
            cocos2d::Application::setOneUpdatePerDisplayFrame(true);
        } else if (arg == "--frames" && i + 1 < argc) {
            char* end = nullptr;
            const long long frames = std::strtoll(argv[++i], &end, 10);
            if (*argv[i] == '\0' || *end != '\0' || frames < 1) {
                std::fprintf(stderr, "glimmerhull: --frames needs a number of frames above 0, not '%s'\n",
                             argv[i]);
                return 2;
            }
            cocos2d::Application::setFrameLimit(static_cast<uint64_t>(frames));
        } else if (arg == "--touch") {
            touch = true;
        } else {
            std::fprintf(
                stderr,
                "glimmerhull: unknown option '%s' from the page (known: --fixed-dt, --frames N, --touch)\n",
                arg.c_str());
            return 2;
        }
    }
    // Before the game: the level's set-up reads the pads, the touch pad among them, after the pads there.
    if (touch) {
        touchPad = new TouchPad();
        std::string error;
        if (!touchPad->connect(&error)) std::fprintf(stderr, "glimmerhull: %s\n", error.c_str());
    }
    // Keyboard players and the mode as the settings say, as the desktop game with no option.
    return runGame(NetPlayArgs(), -1, false);
}
