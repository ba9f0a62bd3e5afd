/*
 * Keeps a networked game's pad states as a list of changes and turns that list into messages or a
 * text script. record() compares each slot with held_, the last state stored for it, and appends a
 * from/to pair only when they differ. changes() and script() read the list as stored, which is
 * frame order because record() takes only rising frames; write() puts the script in a file.
 */
#include "net/PadRecord.h"

#include <cstdio>

namespace {

struct ButtonName {
    WORD bit;
    const char* name;
};
const ButtonName kButtons[] = {
    {XINPUT_GAMEPAD_A, "A"},
    {XINPUT_GAMEPAD_B, "B"},
    {XINPUT_GAMEPAD_X, "X"},
    {XINPUT_GAMEPAD_Y, "Y"},
    {XINPUT_GAMEPAD_LEFT_SHOULDER, "LB"},
    {XINPUT_GAMEPAD_RIGHT_SHOULDER, "RB"},
    {XINPUT_GAMEPAD_START, "START"},
    {XINPUT_GAMEPAD_BACK, "BACK"},
    {XINPUT_GAMEPAD_DPAD_UP, "UP"},
    {XINPUT_GAMEPAD_DPAD_DOWN, "DOWN"},
    {XINPUT_GAMEPAD_DPAD_LEFT, "LEFT"},
    {XINPUT_GAMEPAD_DPAD_RIGHT, "RIGHT"},
};

// Appends what turns `from` into `to`: the connection, then buttons, then axes with their new
// values. A connected pad that presses A and pulls LT to 255 adds " +A LT=255"; one that
// disconnects adds nothing further.
void tokens(std::string& line, const NetPad& from, const NetPad& to) {
    if (to.connected != from.connected) line += to.connected ? " connect" : " disconnect";
    if (!to.connected) return;
    // A pad just connected starts all released.
    const XINPUT_GAMEPAD before = from.connected ? from.pad : XINPUT_GAMEPAD{};
    for (const ButtonName& b : kButtons) {
        const bool was = before.wButtons & b.bit, is = to.pad.wButtons & b.bit;
        if (was != is) line += std::string(" ") + (is ? "+" : "-") + b.name;
    }
    auto axis = [&](const char* name, int was, int is) {
        if (was != is) line += std::string(" ") + name + "=" + std::to_string(is);
    };
    axis("LT", before.bLeftTrigger, to.pad.bLeftTrigger);
    axis("RT", before.bRightTrigger, to.pad.bRightTrigger);
    axis("LX", before.sThumbLX, to.pad.sThumbLX);
    axis("LY", before.sThumbLY, to.pad.sThumbLY);
    axis("RX", before.sThumbRX, to.pad.sThumbRX);
    axis("RY", before.sThumbRY, to.pad.sThumbRY);
}

}  // namespace

std::vector<NetPadChange> PadRecord::changes() const {
    std::vector<NetPadChange> out;
    out.reserve(changes_.size());
    for (const Change& c : changes_)
        out.push_back(NetPadChange{static_cast<uint32_t>(c.frame), static_cast<uint8_t>(c.slot), c.to});
    return out;
}

void PadRecord::record(int64_t frame, const NetPad* pads, int slots) {
    // A repeated or older frame is ignored, and so is everything once the record is full. last_
    // starts at -1, so frame 0 is taken.
    if (frame <= last_ || fullAt_ >= 0) return;
    last_ = frame;
    for (int s = 0; s < slots && s < kNetSlots; ++s) {
        if (pads[s] == held_[s]) continue;
        if (changes_.size() >= kMaxChanges) {
            fullAt_ = frame;
            return;
        }
        changes_.push_back(Change{frame, s, held_[s], pads[s]});
        // held_ moves only with a stored change, so a change's `from` equals the slot's previous
        // `to`.
        held_[s] = pads[s];
    }
}

std::string PadRecord::script(const std::string& header) const {
    std::string text = header;
    if (fullAt_ >= 0)
        text += "# The record was full at frame " + std::to_string(fullAt_) + ": it ends there.\n";
    for (const Change& c : changes_) {
        std::string line = std::to_string(c.frame) + " " + std::to_string(c.slot);
        tokens(line, c.from, c.to);
        text += line + "\n";
    }
    return text;
}

bool PadRecord::write(const std::string& path, const std::string& header, std::string* error) const {
    FILE* file = std::fopen(path.c_str(), "w");
    if (!file) {
        *error = "cannot write the pad records to " + path;
        return false;
    }
    const std::string text = script(header);
    const bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // fclose comes first in the test so that the file is closed even after a short write; it also
    // reports a failure to flush buffered text.
    if (std::fclose(file) != 0 || !ok) {
        *error = "cannot write the pad records to " + path;
        return false;
    }
    return true;
}
