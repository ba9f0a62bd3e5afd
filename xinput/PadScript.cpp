/*
 * Turns the text of a pad script into a checked list of events, or into a single error line.
 * load() reads a whole file and hands it to parse(), which takes one line at a time: it cuts the
 * comment, splits the rest into words, and treats the line as a mode line, a frame time, a key or
 * a row of pad tokens. Checks run in script order against what earlier lines set up, such as which
 * pads are connected. The first bad line ends the parse through fail(), which empties the results,
 * so a caller gets the complete script or nothing.
 */
#include "xinput/PadScript.h"

#include <SDL.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "engine/platform/FloatChars.h"
#include "xinput/XInput.h"

namespace {

// One axis token's name and the inclusive range its value must lie in.
struct AxisName {
    const char* name;
    PadAxis axis;
    int min;
    int max;
};

// Names match exactly, case included. The stick ranges are those of a signed 16-bit value, so the
// int16_t casts in VirtualPads::apply lose nothing.
const AxisName kAxes[] = {
    {"LT", PadAxis::LeftTrigger, 0, 255},   {"RT", PadAxis::RightTrigger, 0, 255},
    {"LX", PadAxis::LeftX, -32768, 32767},  {"LY", PadAxis::LeftY, -32768, 32767},
    {"RX", PadAxis::RightX, -32768, 32767}, {"RY", PadAxis::RightY, -32768, 32767},
};

// A whole decimal number filling all of `text`; an optional '-' only when `allowSign`.
bool parseInteger(const std::string& text, bool allowSign, int64_t& value) {
    if (text.empty() || text[0] == '+') return false;
    // std::from_chars reads a leading minus by itself for a signed type, so an unwanted sign has
    // to be refused beforehand.
    if (!allowSign && text[0] == '-') return false;
    const char* begin = text.data();
    const char* end = begin + text.size();
    auto [ptr, ec] = std::from_chars(begin, end, value);
    // Both tests are needed: "12x" converts to 12 without an error but stops at the x, while a
    // number too large for 64 bits reports an error.
    return ec == std::errc() && ptr == end;
}

// A frame time: a plain decimal (or exponent) number filling all of `text`, 0 to 10 seconds.
bool parseSeconds(const std::string& text, float& value) {
    // Refusing the minus sign here also keeps out "-0", which the range test below would let
    // through.
    if (text.empty() || text[0] == '+' || text[0] == '-') return false;
    const char* begin = text.data();
    const char* end = begin + text.size();
    auto [ptr, ec] = cocos2d::fromChars(begin, end, value);
    return ec == std::errc() && ptr == end && std::isfinite(value) && value >= 0.0f && value <= 10.0f;
}

}  // namespace

// parse() looks button tokens up here, so a name missing from the table is refused as unknown. The
// message for an unknown button spells the names out again and has to change along with the table.
const PadScript::Button PadScript::kButtons[12] = {
    {"A", XINPUT_GAMEPAD_A},
    {"B", XINPUT_GAMEPAD_B},
    {"X", XINPUT_GAMEPAD_X},
    {"Y", XINPUT_GAMEPAD_Y},
    {"LB", XINPUT_GAMEPAD_LEFT_SHOULDER},
    {"RB", XINPUT_GAMEPAD_RIGHT_SHOULDER},
    {"START", XINPUT_GAMEPAD_START},
    {"BACK", XINPUT_GAMEPAD_BACK},
    {"UP", XINPUT_GAMEPAD_DPAD_UP},
    {"DOWN", XINPUT_GAMEPAD_DPAD_DOWN},
    {"LEFT", XINPUT_GAMEPAD_DPAD_LEFT},
    {"RIGHT", XINPUT_GAMEPAD_DPAD_RIGHT},
};

// The end given to the conversion is one byte short of the 32 the caller provides, which leaves
// room for the terminator.
void PadScript::formatSeconds(float seconds, char* out) {
    // The shortest text that reads back to the same float.
    const auto result = cocos2d::toChars(out, out + 31, seconds);
    *result.ptr = '\0';
}

// Always returns false, so that a check can report and leave in one statement. sourceName_ must be
// set before the first call, because the message starts with it.
bool PadScript::fail(int line, const std::string& what) {
    events_.clear();
    mode_.clear();
    matchPoints_ = 0;
    error_ = sourceName_ + ":" + std::to_string(line) + ": " + what;
    // Tokens are quoted as they are: control bytes in them (NUL, escape, a lone carriage return) are
    // shown as '?' so that the message stays one printable line.
    for (char& c : error_)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    return false;
}

// Expects a first token that starts with "mode=". Only two names are accepted, neither of them
// empty, so a non-empty mode_ also serves as the sign that a mode line has been seen.
bool PadScript::parseMode(int line, const std::vector<std::string>& tokens) {
    if (!mode_.empty()) return fail(line, "a second mode line");
    if (!events_.empty()) return fail(line, "the mode line must come before the first event");
    const std::string name = tokens[0].substr(5);
    if (name != "match" && name != "sandbox")
        return fail(line, "mode '" + name + "' is neither 'match' nor 'sandbox'");
    if (tokens.size() > 2) return fail(line, "a mode line has one matchPoints=N at most");
    if (tokens.size() == 2) {
        const std::string& token = tokens[1];
        int64_t points = 0;
        // compare() takes at most the 12 characters of "matchPoints=", and a shorter token simply
        // compares unequal.
        if (token.compare(0, 12, "matchPoints=") != 0)
            return fail(line, "'" + token + "' after the mode is not matchPoints=N");
        if (name != "match") return fail(line, "matchPoints is for mode=match only");
        // Zero is refused because matchPoints_ uses 0 for a mode line that gives no points.
        if (!parseInteger(token.substr(12), false, points) || points < 1 || points > 99)
            return fail(line, "matchPoints '" + token.substr(12) + "' is not a whole number from 1 to 99");
        matchPoints_ = static_cast<int>(points);
    }
    mode_ = name;
    return true;
}

// The results are emptied up front, so the early returns below leave an empty script without going
// through fail(), which would need a line number.
bool PadScript::load(const std::string& path) {
    events_.clear();
    mode_.clear();
    matchPoints_ = 0;
    sourceName_ = path;
    error_.clear();
    // A folder opens like a file on some systems and then reads as nothing: refuse it by name.
    std::error_code ec;
    // With the error code argument a missing path does not throw; it counts as no folder and is
    // reported by the failed open below.
    if (std::filesystem::is_directory(path, ec)) {
        error_ = path + ": cannot open the pad script: it is a folder";
        return false;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error_ = path + ": cannot open the pad script: " + std::strerror(errno);
        return false;
    }
    std::ostringstream text;
    text << file.rdbuf();
    if (file.bad()) {
        error_ = path + ": cannot read the pad script";
        return false;
    }
    // An empty file arrives here as an empty string, which parse() accepts as a script without
    // events.
    return parse(text.str(), path);
}

bool PadScript::parse(const std::string& text, const std::string& sourceName) {
    events_.clear();
    mode_.clear();
    matchPoints_ = 0;
    sourceName_ = sourceName;
    error_.clear();

    // Follows the script token by token, so order within a line counts: "0 0 connect +A" passes,
    // "0 0 +A connect" is refused at +A.
    bool connected[XUSER_MAX_COUNT] = {};
    int64_t lastFrame = 0;
    // No frame is negative, so -1 matches none until the first dt line.
    int64_t lastFrameTime = -1;
    int lineNumber = 0;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        // Counted before blank and comment lines are skipped, so that messages give the line's
        // place in the file.
        ++lineNumber;
        const size_t hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        std::vector<std::string> tokens;
        // Splitting at white space also drops the carriage return of a Windows line ending.
        for (std::string word; words >> word;)
            tokens.push_back(word);
        if (tokens.empty()) continue;
        if (tokens[0].compare(0, 5, "mode=") == 0) {
            if (!parseMode(lineNumber, tokens)) return false;
            continue;
        }

        int64_t frame = 0;
        if (!parseInteger(tokens[0], false, frame))
            return fail(lineNumber, "frame '" + tokens[0] + "' is not a whole number from 0");
        // Equal frames are allowed, so one frame can spread over several lines. A decreasing one
        // would play late, because VirtualPads::playFrame stops at the first event that lies
        // ahead.
        if (frame < lastFrame)
            return fail(lineNumber, "frame " + tokens[0] + " comes after frame " + std::to_string(lastFrame) +
                                        "; frames must not decrease");
        lastFrame = frame;
        if (tokens.size() >= 2 && tokens[1].compare(0, 3, "dt=") == 0) {
            if (tokens.size() > 2)
                return fail(lineNumber,
                            "a dt line has nothing after the frame time, not '" + tokens[2] + "'");
            if (frame == 0) return fail(lineNumber, "frame 0 is the set-up and has no frame time");
            // Remembering one frame is enough: frames never decrease, so lines of the same frame
            // follow each other.
            if (frame == lastFrameTime)
                return fail(lineNumber, "frame " + tokens[0] + " has a second dt line");
            const std::string number = tokens[1].substr(3);
            PadEvent event;
            event.frame = frame;
            event.pad = -1;
            event.kind = PadEventKind::FrameTime;
            event.line = lineNumber;
            if (!parseSeconds(number, event.seconds))
                return fail(lineNumber,
                            "frame time '" + number + "' is not a number of seconds from 0 to 10");
            lastFrameTime = frame;
            events_.push_back(event);
            continue;
        }
        if (tokens.size() >= 2 && tokens[1] == "key") {
            // The key's name is the rest of the line: SDL's names may hold spaces.
            const size_t at = line.find("key") + 3;
            // The frame is all digits, so the first "key" found is the second word. For "5 key
            // +Left Shift", at is 5, begin 6 and end 16, which gives the 11 characters "+Left
            // Shift".
            const size_t begin = line.find_first_not_of(" \t\r", at);
            const size_t end = line.find_last_not_of(" \t\r");
            const std::string action = begin == std::string::npos ? "" : line.substr(begin, end + 1 - begin);
            if (action.size() < 2 || (action[0] != '+' && action[0] != '-'))
                return fail(lineNumber, "a key line wants +NAME or -NAME after 'key', not '" + action + "'");
            const std::string name = action.substr(1);
            const SDL_Scancode scancode = SDL_GetScancodeFromName(name.c_str());
            if (scancode == SDL_SCANCODE_UNKNOWN)
                return fail(lineNumber,
                            "'" + name + "' names no key (SDL's key names: A, Space, Left Shift...)");
            PadEvent event;
            event.frame = frame;
            event.pad = -1;
            // Unlike pads, keys have no state tracked here: a release without an earlier press is
            // accepted.
            event.kind = action[0] == '+' ? PadEventKind::KeyDown : PadEventKind::KeyUp;
            event.scancode = static_cast<int>(scancode);
            event.line = lineNumber;
            events_.push_back(event);
            continue;
        }
        if (tokens.size() < 2)
            return fail(lineNumber, "a pad index 0..3, 'key' or 'dt=' must follow the frame");
        int64_t pad = 0;
        // A sign is already refused, so the upper bound alone makes pad a valid index into
        // connected.
        if (!parseInteger(tokens[1], false, pad) || pad >= XUSER_MAX_COUNT)
            return fail(lineNumber, "pad '" + tokens[1] + "' is not a pad index 0..3 (nor 'key' or 'dt=')");
        if (tokens.size() < 3) return fail(lineNumber, "no event after the pad index");

        const std::string padName = "pad " + tokens[1];
        // Each token becomes an event of its own with the line's frame and pad, kept in the order
        // written.
        for (size_t t = 2; t < tokens.size(); ++t) {
            const std::string& token = tokens[t];
            PadEvent event;
            event.frame = frame;
            event.pad = static_cast<int>(pad);
            event.line = lineNumber;
            if (token == "connect") {
                if (connected[pad]) return fail(lineNumber, padName + " is already connected");
                connected[pad] = true;
                event.kind = PadEventKind::Connect;
            } else if (token == "disconnect") {
                if (!connected[pad]) return fail(lineNumber, padName + " is not connected");
                connected[pad] = false;
                event.kind = PadEventKind::Disconnect;
            } else if (token[0] == '+' || token[0] == '-') {
                // A bare "+" or "-" leaves an empty name, which matches no button and is refused
                // below.
                const std::string name = token.substr(1);
                const PadScript::Button* found = nullptr;
                for (const PadScript::Button& b : PadScript::kButtons) {
                    if (name == b.name) found = &b;
                }
                if (!found)
                    return fail(lineNumber, "unknown button '" + name + "' in '" + token +
                                                "' (buttons: A B X Y LB RB START BACK UP DOWN LEFT RIGHT)");
                if (!connected[pad])
                    return fail(lineNumber, padName + " is not connected at '" + token + "'");
                event.kind = token[0] == '+' ? PadEventKind::Press : PadEventKind::Release;
                event.button = found->bit;
            } else if (token.find('=') != std::string::npos) {
                // Splits at the first '='; a second one stays in the number, which parseInteger
                // then refuses, as it does the empty number of "LT=".
                const size_t eq = token.find('=');
                const std::string name = token.substr(0, eq);
                const std::string number = token.substr(eq + 1);
                const AxisName* found = nullptr;
                for (const AxisName& a : kAxes) {
                    if (name == a.name) found = &a;
                }
                if (!found)
                    return fail(lineNumber,
                                "unknown axis '" + name + "' in '" + token + "' (axes: LT RT LX LY RX RY)");
                int64_t value = 0;
                // The sign is allowed for triggers too, and the range turns it away: "LT=-1"
                // parses as -1, which is below the minimum of 0.
                if (!parseInteger(number, true, value) || value < found->min || value > found->max)
                    return fail(lineNumber, "value '" + number + "' of " + name +
                                                " is not a whole number in " + std::to_string(found->min) +
                                                ".." + std::to_string(found->max));
                if (!connected[pad])
                    return fail(lineNumber, padName + " is not connected at '" + token + "'");
                event.kind = PadEventKind::Axis;
                event.axis = found->axis;
                event.value = static_cast<int>(value);
            } else {
                return fail(lineNumber, "unknown event '" + token +
                                            "' (connect, disconnect, +NAME, -NAME, LT= RT= LX= LY= RX= RY=; "
                                            "'FRAME key +NAME' presses a key)");
            }
            events_.push_back(event);
        }
    }
    return true;
}
