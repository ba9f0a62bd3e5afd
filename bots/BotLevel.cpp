#include "bots/BotLevel.h"

namespace {

// Easy looks at the field five times a second, aims loosely and flies a small ship; hard looks every
// other frame, aims within about two degrees and uses every engine and cannon it has.
const BotParams kEasy = {12, 0.22f, 0.30f, 3, 1, 30, 0.0f};
const BotParams kNormal = {6, 0.08f, 0.18f, 6, 3, 10, 0.4f};
const BotParams kHard = {2, 0.025f, 0.12f, 99, 99, 0, 0.5f};

}  // namespace

namespace BotLevels {

const BotParams& params(BotLevel level) {
    switch (level) {
        case BotLevel::Easy:
            return kEasy;
        case BotLevel::Hard:
            return kHard;
        default:
            return kNormal;
    }
}

const char* name(BotLevel level) {
    switch (level) {
        case BotLevel::Easy:
            return "easy";
        case BotLevel::Hard:
            return "hard";
        default:
            return "normal";
    }
}

bool parse(const std::string& text, BotLevel* level) {
    for (BotLevel candidate : {BotLevel::Easy, BotLevel::Normal, BotLevel::Hard}) {
        if (text == name(candidate)) {
            *level = candidate;
            return true;
        }
    }
    return false;
}

}  // namespace BotLevels
