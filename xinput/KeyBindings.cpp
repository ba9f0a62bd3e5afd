#include "xinput/KeyBindings.h"

#include <SDL.h>

namespace KeyBindings {

namespace {

struct InputName {
    PadInput input;
    const char* name;
    WORD bit;
};

const InputName kInputNames[KeyLayout::kInputs] = {
    {PadInput::A, "A", XINPUT_GAMEPAD_A},
    {PadInput::B, "B", XINPUT_GAMEPAD_B},
    {PadInput::X, "X", XINPUT_GAMEPAD_X},
    {PadInput::Y, "Y", XINPUT_GAMEPAD_Y},
    {PadInput::LB, "LB", XINPUT_GAMEPAD_LEFT_SHOULDER},
    {PadInput::RB, "RB", XINPUT_GAMEPAD_RIGHT_SHOULDER},
    {PadInput::LT, "LT", 0},
    {PadInput::RT, "RT", 0},
    {PadInput::START, "START", XINPUT_GAMEPAD_START},
    {PadInput::BACK, "BACK", XINPUT_GAMEPAD_BACK},
    {PadInput::UP, "UP", XINPUT_GAMEPAD_DPAD_UP},
    {PadInput::DOWN, "DOWN", XINPUT_GAMEPAD_DPAD_DOWN},
    {PadInput::LEFT, "LEFT", XINPUT_GAMEPAD_DPAD_LEFT},
    {PadInput::RIGHT, "RIGHT", XINPUT_GAMEPAD_DPAD_RIGHT},
};

KeyLayout layoutOf(std::array<SDL_Scancode, KeyLayout::kInputs> keys) {
    KeyLayout layout;
    for (size_t i = 0; i < keys.size(); ++i)
        layout.keys[i] = static_cast<int>(keys[i]);
    return layout;
}

// In the order A B X Y LB RB LT RT START BACK UP DOWN LEFT RIGHT. Alone: the four groups held by the left
// hand's four fingers on the home row, the left thumb picking; the right hand on the arrows, turning with
// the two keys beside them.
const KeyLayout kAlone = layoutOf(
    {SDL_SCANCODE_A, SDL_SCANCODE_S, SDL_SCANCODE_D, SDL_SCANCODE_F, SDL_SCANCODE_SPACE, SDL_SCANCODE_G,
     SDL_SCANCODE_PERIOD, SDL_SCANCODE_SLASH, SDL_SCANCODE_RETURN, SDL_SCANCODE_BACKSPACE, SDL_SCANCODE_UP,
     SDL_SCANCODE_DOWN, SDL_SCANCODE_LEFT, SDL_SCANCODE_RIGHT});
// Two at one keyboard: the first player within the six left columns of letters (groups on the top row,
// shoulders and triggers below them, the cursor on T F G H), the second right of the J column and on
// the arrows; Y, U, J, N, M, B, V, C and D are left free between them.
const KeyLayout kLeft =
    layoutOf({SDL_SCANCODE_Q, SDL_SCANCODE_W, SDL_SCANCODE_E, SDL_SCANCODE_R, SDL_SCANCODE_A, SDL_SCANCODE_S,
              SDL_SCANCODE_Z, SDL_SCANCODE_X, SDL_SCANCODE_TAB, SDL_SCANCODE_GRAVE, SDL_SCANCODE_T,
              SDL_SCANCODE_G, SDL_SCANCODE_F, SDL_SCANCODE_H});
const KeyLayout kRight = layoutOf({SDL_SCANCODE_I, SDL_SCANCODE_O, SDL_SCANCODE_P, SDL_SCANCODE_LEFTBRACKET,
                                   SDL_SCANCODE_K, SDL_SCANCODE_L, SDL_SCANCODE_COMMA, SDL_SCANCODE_PERIOD,
                                   SDL_SCANCODE_RETURN, SDL_SCANCODE_BACKSPACE, SDL_SCANCODE_UP,
                                   SDL_SCANCODE_DOWN, SDL_SCANCODE_LEFT, SDL_SCANCODE_RIGHT});

std::string trimmed(const std::string& text) {
    const size_t begin = text.find_first_not_of(" \t\r");
    if (begin == std::string::npos) return "";
    return text.substr(begin, text.find_last_not_of(" \t\r") + 1 - begin);
}

/// A player's layout being built from the settings, and the binding line that set each input.
struct Candidate {
    KeyLayout layout;
    std::array<std::string, KeyLayout::kInputs> boundBy;
    std::string fault;
};

std::string playerText(int player) {
    return "keyboard player " + std::to_string(player + 1);
}

Candidate read(int player, int players, const std::vector<std::pair<std::string, std::string>>& settings) {
    Candidate c;
    c.layout = defaults(player, players);
    const std::string prefix = "keyboard" + std::to_string(player + 1) + ".";
    for (const auto& [key, value] : settings) {
        if (key.compare(0, prefix.size(), prefix) != 0) continue;
        const std::string line = key + "=" + value;
        const std::string name = key.substr(prefix.size());
        const InputName* input = nullptr;
        for (const InputName& in : kInputNames)
            if (name == in.name) input = &in;
        if (!input) {
            c.fault = line + " names no pad input (A B X Y LB RB LT RT START BACK UP DOWN LEFT RIGHT)";
            return c;
        }
        const std::string keyText = trimmed(value);
        const SDL_Scancode scancode = SDL_GetScancodeFromName(keyText.c_str());
        if (keyText.empty() || scancode == SDL_SCANCODE_UNKNOWN) {
            c.fault = line + " names no key";
            return c;
        }
        if (isReserved(scancode)) {
            c.fault = line + " takes " + SDL_GetScancodeName(scancode) + ", one of the game's own keys";
            return c;
        }
        const size_t at = static_cast<size_t>(input->input);
        c.layout.keys[at] = scancode;
        c.boundBy[at] = line;
    }
    for (size_t i = 0; i < KeyLayout::kInputs; ++i) {
        for (size_t j = 0; j < KeyLayout::kInputs; ++j) {
            if (i == j || c.layout.keys[i] != c.layout.keys[j] || c.boundBy[i].empty()) continue;
            c.fault = c.boundBy[i] + " gives " +
                      SDL_GetScancodeName(static_cast<SDL_Scancode>(c.layout.keys[i])) + " twice (" +
                      kInputNames[j].name + " has it too)";
            return c;
        }
    }
    return c;
}

}  // namespace

const char* inputName(PadInput input) {
    return kInputNames[static_cast<size_t>(input)].name;
}

WORD buttonBit(PadInput input) {
    return kInputNames[static_cast<size_t>(input)].bit;
}

bool isTrigger(PadInput input) {
    return input == PadInput::LT || input == PadInput::RT;
}

KeyLayout defaults(int player, int players) {
    if (players <= 1) return kAlone;
    return player == 0 ? kLeft : kRight;
}

bool isReserved(int scancode) {
    return scancode == SDL_SCANCODE_F1 || scancode == SDL_SCANCODE_ESCAPE || scancode == SDL_SCANCODE_F11 ||
           scancode == SDL_SCANCODE_M;
}

std::vector<KeyLayout> resolve(int players, const std::vector<std::pair<std::string, std::string>>& settings,
                               const std::string& fileName, std::vector<std::string>* errors) {
    if (players < 1) return {};
    if (players > kMaxPlayers) players = kMaxPlayers;
    std::vector<Candidate> candidates;
    for (int p = 0; p < players; ++p)
        candidates.push_back(read(p, players, settings));
    auto refuse = [&](int p) {
        Candidate& c = candidates[static_cast<size_t>(p)];
        if (errors)
            errors->push_back(fileName + ": " + c.fault + "; " + playerText(p) + " keeps the default layout");
        c.layout = defaults(p, players);
        c.boundBy = {};
    };
    for (int p = 0; p < players; ++p)
        if (!candidates[static_cast<size_t>(p)].fault.empty()) refuse(p);
    // A key both players have: the binding that gave it goes (the second player's when both did). The
    // defaults of two players share no key, so this ends with both at their defaults at worst.
    for (int round = 0; round < 2 && players == 2; ++round) {
        size_t at[2] = {KeyLayout::kInputs, KeyLayout::kInputs};
        for (size_t i = 0; i < KeyLayout::kInputs && at[0] == KeyLayout::kInputs; ++i)
            for (size_t j = 0; j < KeyLayout::kInputs; ++j)
                if (candidates[0].layout.keys[i] == candidates[1].layout.keys[j]) {
                    at[0] = i;
                    at[1] = j;
                    break;
                }
        if (at[0] == KeyLayout::kInputs) break;
        const int p = candidates[1].boundBy[at[1]].empty() ? 0 : 1;
        const int other = 1 - p;
        Candidate& c = candidates[static_cast<size_t>(p)];
        c.fault = c.boundBy[at[p]] + " gives " +
                  SDL_GetScancodeName(static_cast<SDL_Scancode>(c.layout.keys[at[p]])) + " twice (" +
                  playerText(other) + "'s " + kInputNames[at[other]].name + " has it too)";
        refuse(p);
    }
    std::vector<KeyLayout> layouts;
    for (const Candidate& c : candidates)
        layouts.push_back(c.layout);
    return layouts;
}

std::string keyName(int scancode) {
    const char* name = SDL_GetKeyName(SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(scancode)));
    if (name && *name) return name;
    return SDL_GetScancodeName(static_cast<SDL_Scancode>(scancode));
}

}  // namespace KeyBindings
