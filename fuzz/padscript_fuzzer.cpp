// Feeds arbitrary bytes to the pad-script parser and checks what it accepts: frames that never
// decrease, pads 0..3, values in their ranges, keys SDL names, and a one-line reason for what it refuses.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <SDL.h>

#include "xinput/PadScript.h"

namespace {

// Aborts instead of using assert(), so a failed check also stops the fuzzer in builds that define
// NDEBUG.
void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "padscript_fuzzer: %s\n", what);
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    PadScript script;
    // The explicit length keeps zero bytes inside the input, where a C string would end at the
    // first one.
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (!script.parse(text, "fuzz.pads")) {
        check(!script.error().empty(), "a refused script has no reason");
        check(script.error().find('\n') == std::string::npos, "the reason is more than one line");
        check(script.events().empty(), "a refused script kept events");
        return 0;
    }
    check(script.error().empty(), "an accepted script has an error");
    // Starting at 0 makes the first comparison refuse a negative frame as well.
    int64_t last = 0;
    for (const PadEvent& event : script.events()) {
        check(event.frame >= last, "frames decrease");
        last = event.frame;
        if (event.kind == PadEventKind::FrameTime) {
            check(event.pad == -1 && event.frame >= 1, "a frame time on a pad or on the set-up");
            // Both comparisons are false for NaN, so it is refused along with values outside 0 to
            // 10.
            check(event.seconds >= 0.0f && event.seconds <= 10.0f, "a frame time out of range");
            continue;
        }
        if (event.kind == PadEventKind::KeyDown || event.kind == PadEventKind::KeyUp) {
            check(event.pad == -1, "a key on a pad");
            check(event.scancode > SDL_SCANCODE_UNKNOWN && event.scancode < SDL_NUM_SCANCODES,
                  "a key SDL does not know");
            // The range test above already excludes SDL_SCANCODE_UNKNOWN, so a nameless scancode,
            // whose empty name reads back as that value, cannot match here.
            check(SDL_GetScancodeFromName(SDL_GetScancodeName(static_cast<SDL_Scancode>(event.scancode))) ==
                      static_cast<SDL_Scancode>(event.scancode),
                  "a key whose name does not read back");
            continue;
        }
        check(event.pad >= 0 && event.pad <= 3, "a pad index out of range");
        if (event.kind == PadEventKind::Axis) {
            const bool trigger = event.axis == PadAxis::LeftTrigger || event.axis == PadAxis::RightTrigger;
            // The conditional chooses between two whole ranges: a trigger at 256 fails, while a
            // stick axis at 256 passes.
            check(trigger ? event.value >= 0 && event.value <= 255
                          : event.value >= -32768 && event.value <= 32767,
                  "an axis value out of range");
        }
    }
    return 0;
}
