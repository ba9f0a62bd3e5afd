#include "bots/BotLevel.h"

namespace {

// Easy looks at the field five times a second, aims loosely, fires only at the heart and flies a small
// ship; hard looks every other frame, aims within about one and a half degrees, closes in to 3 m,
// keeps its cannons firing with a target in range in a match (in the sandbox it fires at whatever part of
// a ship its cows would meet) and uses every engine and cannon it has.
// clang-format off
//                              reaction  aim error  hit (m)  flight (s)  tag    engines  cannons
//                              part cost  danger  range (m)  press (m/s)  fetch (m)  edit pause  flee  hold fire
const BotParams kEasy   = {12, 0.22f,  1.5f, 2.0f, false, 3,  1,
                           0.0f, 1.2f, 7.0f, 0.2f, 10.0f, 15, 0.0f,  false};
const BotParams kNormal = {8,  0.08f,  0.7f, 1.5f, false, 6,  3,
                           0.0f, 1.2f, 7.0f, 0.1f, 8.0f,  10, 0.3f,  false};
const BotParams kHard   = {2,  0.025f, 0.8f, 3.0f, true,  99, 99,
                           0.5f, 2.0f, 3.0f, 1.2f, 4.0f,  0,  0.25f, true};
// clang-format on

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
