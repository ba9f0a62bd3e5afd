// The browser's entry point. The page calls main() when its Start button (or Enter) is pressed, so the
// pads the browser shows by then are the pads connected at set-up. The page passes on what its address
// asks for:
//   --fixed-dt   one frame update of 1/60 s per animation frame, whatever the time between them, as the
//                simulator steps (by default the real time decides: sixty updates a second)
//   --frames N   after N frames the game begins no more and keeps its last picture
// The page reads the game through the functions below (frames played, the state as the simulator's
// --dump writes it). No network play: a page has no UDP.
#include <emscripten.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/GameMain.h"
#include "app/NetPlayArgs.h"
#include "engine/platform/Application.h"
#include "engine/scene/Director.h"
#include "game/HelloWorld.h"
#include "tools/sim/GameState.h"

namespace {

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

}  // extern "C"

int main(int argc, char** argv) {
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
        } else {
            std::fprintf(
                stderr,
                "glimmerhull: unknown option '%s' in the page's address (known: fixed-dt, frames=N)\n",
                arg.c_str());
            return 2;
        }
    }
    // Keyboard players and the mode as the settings say, as the desktop game with no option.
    return runGame(NetPlayArgs(), -1, false);
}
