/*
 * Turns key events into button and trigger states on virtual pads. connect() opens one pad per
 * layout, then registers two callbacks with `this` as context: watch(), which passes key events to
 * key(), and readHook(), which passes pad reads to padRead(). These two share the per-input flags
 * held, unread and tapped, which decide whether a release happens at once or waits for a read.
 * disconnect() undoes all of it and also runs at the start of connect() and in the destructor.
 */
#include "xinput/KeyboardPads.h"

#include <SDL.h>

#include "xinput/VirtualController.h"
#include "xinput/VirtualPads.h"
#include "xinput/XInput.h"

namespace {

void readHook(void* self, DWORD userIndex) {
    static_cast<KeyboardPads*>(self)->padRead(static_cast<int>(userIndex));
}

}  // namespace

KeyboardPads::~KeyboardPads() {
    disconnect();
}

bool KeyboardPads::connect(const std::vector<KeyLayout>& layouts, std::string* error) {
    disconnect();
    error->clear();
    if (layouts.empty()) return true;
    // The pads already there keep their indices.
    bool taken[XUSER_MAX_COUNT] = {};
    std::string why;
    if (!VirtualController::start(taken, &why)) {
        *error = "keyboard players: " + why;
        return false;
    }
    // From here on disconnect() has subsystems to quit, even if opening a pad fails below.
    started_ = true;
    int next = 0;
    for (size_t p = 0; p < layouts.size(); ++p) {
        // `next` only moves forward: with indices 0 and 2 taken, two layouts get 1 and 3, and a
        // third ends the loop with an error.
        while (next < XUSER_MAX_COUNT && taken[next])
            ++next;
        if (next >= XUSER_MAX_COUNT) {
            *error =
                "keyboard player " + std::to_string(p + 1) + " has no pad index left: four players already";
            break;
        }
        std::string why;
        SDL_Joystick* joystick = VirtualController::open(next, &why);
        if (!joystick) {
            *error = "keyboard player " + std::to_string(p + 1) + ": " + why;
            return false;
        }
        Player player;
        player.layout = layouts[p];
        player.index = next;
        player.joystick = joystick;
        player.instance = SDL_JoystickInstanceID(joystick);
        players_.push_back(player);
        taken[next] = true;
    }
    if (!players_.empty() && !watching_) {
        SDL_AddEventWatch(&KeyboardPads::watch, this);
        XInputSetDeviceReadHook(&readHook, this);
        watching_ = true;
    }
    // Virtual controllers hand their values to SDL only on an update.
    SDL_GameControllerUpdate();
    return error->empty();
}

void KeyboardPads::disconnect() {
    // The callbacks go first, so that no key event or read can reach a joystick that is already
    // closed. SDL finds the watch by the same function and pointer it was added with.
    if (watching_) {
        SDL_DelEventWatch(&KeyboardPads::watch, this);
        XInputSetDeviceReadHook(nullptr, nullptr);
        watching_ = false;
    }
    for (Player& player : players_) {
        VirtualController::close(player.joystick);
    }
    players_.clear();
    if (started_) SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
    started_ = false;
}

int KeyboardPads::padIndex(int player) const {
    return player >= 0 && player < count() ? players_[static_cast<size_t>(player)].index : -1;
}

KeyLayout KeyboardPads::layout(int player) const {
    return player >= 0 && player < count() ? players_[static_cast<size_t>(player)].layout
                                           : KeyBindings::defaults(0, 1);
}

void KeyboardPads::setInput(Player& player, PadInput input, bool down) {
    VirtualController::press(player.joystick, input, down);
}

void KeyboardPads::key(int scancode, bool down) {
    for (Player& player : players_) {
        for (int i = 0; i < KeyLayout::kInputs; ++i) {
            if (player.layout.keys[static_cast<size_t>(i)] != scancode) continue;
            player.held[i] = down;
            // Down and up before a read leaves tapped set and the button pressed; the next
            // padRead() releases it. Down, up, down before a read clears tapped again, so the
            // button simply stays held.
            if (down) {
                player.unread[i] = true;
                player.tapped[i] = false;
                setInput(player, static_cast<PadInput>(i), true);
            } else if (player.unread[i]) {
                player.tapped[i] = true;  // up only once a read has seen it down
            } else {
                setInput(player, static_cast<PadInput>(i), false);
            }
        }
    }
}

void KeyboardPads::padRead(int index) {
    for (Player& player : players_) {
        if (player.index != index) continue;
        for (int i = 0; i < KeyLayout::kInputs; ++i) {
            // Cleared for held keys too, so that their later release takes effect immediately in
            // key().
            player.unread[i] = false;
            if (!player.tapped[i]) continue;
            player.tapped[i] = false;
            if (!player.held[i]) setInput(player, static_cast<PadInput>(i), false);
        }
    }
}

int KeyboardPads::watch(void* self, SDL_Event* event) {
    // A repeat let through would set unread again and could delay the release by one read.
    if ((event->type == SDL_KEYDOWN || event->type == SDL_KEYUP) && !event->key.repeat)
        static_cast<KeyboardPads*>(self)->key(static_cast<int>(event->key.keysym.scancode),
                                              event->type == SDL_KEYDOWN);
    return 1;
}
