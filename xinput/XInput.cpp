#include "xinput/XInput.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

namespace {

// How many controllers can be taken up at once; more than enough for four players and a few spares.
constexpr int kMaxControllers = 16;

struct OpenController {
    SDL_GameController* controller = nullptr;
    SDL_JoystickID instance = -1;
    /// SDL's player index of the controller, as of the last look at the devices (it is asked once a
    /// sweep, not at every read: the call takes SDL's joystick lock).
    int playerIndex = -1;
    /// The last state handed out, to tell whether the packet number must grow.
    XINPUT_GAMEPAD last = {};
    DWORD packet = 0;
    /// `last` was read from the device, at PadLayer::generation `readAt`.
    bool read = false;
    unsigned readAt = 0;
};

struct FedPad {
    bool connected = false;
    XINPUT_GAMEPAD pad = {};
    DWORD packet = 0;
};

struct PadLayer {
    bool started = false;
    bool fed = false;
    FedPad fedPads[XUSER_MAX_COUNT];
    bool virtualOnly = false;
    XInputReadObserver observer = nullptr;
    void* observerUser = nullptr;
    XInputDeviceReadHook readHook = nullptr;
    void* readHookUser = nullptr;
    OpenController open[kMaxControllers];
    /// Devices found to be left out by the ignore hints, so that the hints are not read again for them
    /// on every poll; -1 for a free entry.
    SDL_JoystickID ignored[kMaxControllers];
    /// Open XInputSweep scopes, and whether the devices were looked at in the open one.
    int sweeps = 0;
    bool sweptDevices = false;
    /// SDL posts an event for every change of a controller's buttons and axes: the event watch marks the
    /// controller changed, and a controller with no event since its last read is not read again (twenty
    /// calls into SDL a pad). Set per slot by the watch, cleared by the read; `generation` grows for a
    /// change of every controller (a device added, removed or mapped anew).
    std::atomic<bool> changed[kMaxControllers] = {};
    std::atomic<unsigned> generation{0};
    bool watching = false;
    /// At the last look at the devices: the events tell every change (they are posted and no filter
    /// can drop them). Otherwise every read asks SDL.
    bool eventsTell = false;
    PadLayer() { std::fill(std::begin(ignored), std::end(ignored), -1); }
};

PadLayer& layer() {
    static PadLayer instance;
    return instance;
}

// Community mappings next to the executable let SDL recognise pads it does not know by itself. The
// SDL_GAMECONTROLLERCONFIG environment variable is read by SDL itself when its joysticks start.
// `freshMappings` tells whether SDL's mapping list was just built: adding a mapping SDL already holds
// counts as no addition, so only then does "nothing added" mean the file has nothing usable.
void loadMappingFile(bool freshMappings) {
    char* base = SDL_GetBasePath();
    if (!base) return;
    std::string path = std::string(base) + "gamecontrollerdb.txt";
    SDL_free(base);
    SDL_RWops* file = SDL_RWFromFile(path.c_str(), "rb");
    if (!file) return;  // No file: nothing to add.
    const int added = SDL_GameControllerAddMappingsFromRW(file, 1);
    if (added < 0) {
        std::fprintf(stderr, "%s: cannot read controller mappings: %s\n", path.c_str(), SDL_GetError());
    } else if (added == 0 && freshMappings) {
        std::fprintf(stderr, "%s: no usable controller mapping for this platform in the file\n",
                     path.c_str());
    }
}

// Whether `list`, in the form of SDL's device hints ("0xVVVV/0xPPPP" pairs in any separation, or
// "@FILE" naming a file that holds them), names the device `vendor`/`product`.
bool listNames(const char* list, Uint16 vendor, Uint16 product) {
    if (!list || !*list) return false;
    char* file = nullptr;
    const char* spot = list;
    if (*list == '@') spot = file = static_cast<char*>(SDL_LoadFile(list + 1, nullptr));
    bool named = false;
    while (spot && !named && (spot = std::strstr(spot, "0x")) != nullptr) {
        char* end = nullptr;
        const auto v = static_cast<Uint16>(std::strtol(spot, &end, 0));
        spot = std::strstr(end, "0x");
        if (!spot) break;
        const auto p = static_cast<Uint16>(std::strtol(spot, &end, 0));
        spot = end;
        named = v == vendor && p == product;
    }
    SDL_free(file);
    return named;
}

// SDL's ignore hints: a device named by SDL_GAMECONTROLLER_IGNORE_DEVICES, or not named by a non-empty
// SDL_GAMECONTROLLER_IGNORE_DEVICES_EXCEPT, is no pad. SDL itself leaves such real devices out when it
// finds them; a virtual one (the way a desktop input layer's copy of a pad, or a scripted pad, reaches
// SDL) it keeps. The pad layer applies the hints to every device, so a pad seen twice is taken up once.
bool ignoredByHints(PadLayer& pads, int device, SDL_JoystickID instance) {
    for (SDL_JoystickID known : pads.ignored)
        if (known == instance) return true;
    const Uint16 vendor = SDL_JoystickGetDeviceVendor(device);
    const Uint16 product = SDL_JoystickGetDeviceProduct(device);
    const char* except = SDL_GetHint(SDL_HINT_GAMECONTROLLER_IGNORE_DEVICES_EXCEPT);
    const bool ignored =
        except && std::strstr(except, "0x")
            ? !listNames(except, vendor, product)
            : listNames(SDL_GetHint(SDL_HINT_GAMECONTROLLER_IGNORE_DEVICES), vendor, product);
    if (ignored) {
        for (SDL_JoystickID& entry : pads.ignored) {
            if (entry == -1) {
                entry = instance;
                break;
            }
        }
    }
    return ignored;
}

// The event watch (SDL calls it for every event posted, on the thread posting it; SDL posts controller
// events on the thread that updates the controllers, the main one here).
int SDLCALL watchPads(void* user, SDL_Event* event) {
    auto& pads = *static_cast<PadLayer*>(user);
    SDL_JoystickID which = -1;
    switch (event->type) {
        case SDL_CONTROLLERAXISMOTION:
            which = event->caxis.which;
            break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            which = event->cbutton.which;
            break;
        case SDL_JOYAXISMOTION:
            which = event->jaxis.which;
            break;
        case SDL_JOYBALLMOTION:
            which = event->jball.which;
            break;
        case SDL_JOYHATMOTION:
            which = event->jhat.which;
            break;
        case SDL_JOYBUTTONDOWN:
        case SDL_JOYBUTTONUP:
            which = event->jbutton.which;
            break;
        case SDL_CONTROLLERDEVICEADDED:
        case SDL_CONTROLLERDEVICEREMOVED:
        case SDL_CONTROLLERDEVICEREMAPPED:
        case SDL_JOYDEVICEADDED:
        case SDL_JOYDEVICEREMOVED:
            pads.generation.fetch_add(1, std::memory_order_relaxed);
            return 1;
        default:
            return 1;
    }
    for (int i = 0; i < kMaxControllers; ++i)
        if (pads.open[i].controller && pads.open[i].instance == which)
            pads.changed[i].store(true, std::memory_order_relaxed);
    return 1;
}

// Whether every change of a controller comes with an event the watch sees: controller and joystick
// events enabled, and no filter installed (a filter may drop them before the watches see them).
bool eventsTellChanges(const PadLayer& pads) {
    if (!pads.watching) return false;
    SDL_EventFilter filter = nullptr;
    void* filterUser = nullptr;
    if (SDL_GetEventFilter(&filter, &filterUser) == SDL_TRUE) return false;
    return SDL_GameControllerEventState(SDL_QUERY) == SDL_ENABLE &&
           SDL_JoystickEventState(SDL_QUERY) == SDL_ENABLE;
}

bool start(PadLayer& pads) {
    if (pads.started) return true;
    // SDL builds its mapping list when its joystick subsystem starts and drops it when that stops.
    static bool loadedBefore = false;
    const bool freshMappings = !loadedBefore || SDL_WasInit(SDL_INIT_JOYSTICK) == 0;
    // XInput reads pads whether or not the game's window has the focus; SDL by default ignores them
    // without it. A value set by the user (environment) still wins.
    SDL_SetHintWithPriority(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1", SDL_HINT_DEFAULT);
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) != 0) {
        static bool reported = false;
        if (!reported)
            std::fprintf(stderr, "game pads: cannot start SDL's game controllers: %s\n", SDL_GetError());
        reported = true;
        return false;
    }
    pads.started = true;
    if (!pads.watching) {
        SDL_AddEventWatch(watchPads, &pads);
        pads.watching = true;
    }
    loadMappingFile(freshMappings);
    loadedBefore = true;
    return true;
}

void closeSlot(OpenController& slot) {
    SDL_GameControllerClose(slot.controller);
    slot = OpenController{};
}

// Lets go of controllers SDL reports as gone, and notes the player index of those that stay.
void closeDetached(PadLayer& pads) {
    for (OpenController& slot : pads.open) {
        if (!slot.controller) continue;
        if (!SDL_GameControllerGetAttached(slot.controller))
            closeSlot(slot);
        else
            slot.playerIndex = SDL_GameControllerGetPlayerIndex(slot.controller);
    }
}

OpenController* findOpen(PadLayer& pads, int playerIndex) {
    for (OpenController& slot : pads.open) {
        if (slot.controller && slot.playerIndex == playerIndex) return &slot;
    }
    return nullptr;
}

bool isOpen(const PadLayer& pads, SDL_JoystickID instance) {
    for (const OpenController& slot : pads.open) {
        if (slot.controller && slot.instance == instance) return true;
    }
    return false;
}

// Takes up the game controller SDL has given `playerIndex`, if there is one that is not open yet.
OpenController* openNew(PadLayer& pads, int playerIndex) {
    const int count = SDL_NumJoysticks();
    for (int device = 0; device < count; ++device) {
        if (SDL_JoystickGetDevicePlayerIndex(device) != playerIndex) continue;
        if (pads.virtualOnly && !SDL_JoystickIsVirtual(device)) continue;
        const SDL_JoystickID instance = SDL_JoystickGetDeviceInstanceID(device);
        if (instance < 0 || isOpen(pads, instance) || !SDL_IsGameController(device)) continue;
        if (ignoredByHints(pads, device, instance)) continue;
        OpenController* free = nullptr;
        for (OpenController& slot : pads.open) {
            if (!slot.controller) {
                free = &slot;
                break;
            }
        }
        if (!free) return nullptr;
        SDL_GameController* controller = SDL_GameControllerOpen(device);
        if (!controller) continue;
        free->controller = controller;
        free->instance = instance;
        free->playerIndex = SDL_GameControllerGetPlayerIndex(controller);
        return free;
    }
    return nullptr;
}

SHORT stickAxis(SDL_GameController* controller, SDL_GameControllerAxis axis, bool up) {
    int value = SDL_GameControllerGetAxis(controller, axis);
    if (up) value = -value;  // SDL's y grows downward, XInput's upward.
    return static_cast<SHORT>(std::clamp(value, -32768, 32767));
}

// SDL's trigger axis 0..32767 to XInput's byte 0..255, rounded to the nearest byte.
BYTE triggerByte(SDL_GameController* controller, SDL_GameControllerAxis axis) {
    const int value = std::clamp<int>(SDL_GameControllerGetAxis(controller, axis), 0, 32767);
    return static_cast<BYTE>((value * 255 + 32767 / 2) / 32767);
}

XINPUT_GAMEPAD readGamepad(SDL_GameController* controller) {
    struct ButtonBit {
        SDL_GameControllerButton button;
        WORD bit;
    };
    static const ButtonBit kButtons[] = {
        {SDL_CONTROLLER_BUTTON_DPAD_UP, XINPUT_GAMEPAD_DPAD_UP},
        {SDL_CONTROLLER_BUTTON_DPAD_DOWN, XINPUT_GAMEPAD_DPAD_DOWN},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, XINPUT_GAMEPAD_DPAD_LEFT},
        {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, XINPUT_GAMEPAD_DPAD_RIGHT},
        {SDL_CONTROLLER_BUTTON_START, XINPUT_GAMEPAD_START},
        {SDL_CONTROLLER_BUTTON_BACK, XINPUT_GAMEPAD_BACK},
        {SDL_CONTROLLER_BUTTON_LEFTSTICK, XINPUT_GAMEPAD_LEFT_THUMB},
        {SDL_CONTROLLER_BUTTON_RIGHTSTICK, XINPUT_GAMEPAD_RIGHT_THUMB},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, XINPUT_GAMEPAD_LEFT_SHOULDER},
        {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, XINPUT_GAMEPAD_RIGHT_SHOULDER},
        {SDL_CONTROLLER_BUTTON_A, XINPUT_GAMEPAD_A},
        {SDL_CONTROLLER_BUTTON_B, XINPUT_GAMEPAD_B},
        {SDL_CONTROLLER_BUTTON_X, XINPUT_GAMEPAD_X},
        {SDL_CONTROLLER_BUTTON_Y, XINPUT_GAMEPAD_Y},
    };
    XINPUT_GAMEPAD pad = {};
    for (const ButtonBit& b : kButtons) {
        if (SDL_GameControllerGetButton(controller, b.button)) pad.wButtons |= b.bit;
    }
    pad.bLeftTrigger = triggerByte(controller, SDL_CONTROLLER_AXIS_TRIGGERLEFT);
    pad.bRightTrigger = triggerByte(controller, SDL_CONTROLLER_AXIS_TRIGGERRIGHT);
    pad.sThumbLX = stickAxis(controller, SDL_CONTROLLER_AXIS_LEFTX, false);
    pad.sThumbLY = stickAxis(controller, SDL_CONTROLLER_AXIS_LEFTY, true);
    pad.sThumbRX = stickAxis(controller, SDL_CONTROLLER_AXIS_RIGHTX, false);
    pad.sThumbRY = stickAxis(controller, SDL_CONTROLLER_AXIS_RIGHTY, true);
    return pad;
}

bool sameGamepad(const XINPUT_GAMEPAD& a, const XINPUT_GAMEPAD& b) {
    return a.wButtons == b.wButtons && a.bLeftTrigger == b.bLeftTrigger &&
           a.bRightTrigger == b.bRightTrigger && a.sThumbLX == b.sThumbLX && a.sThumbLY == b.sThumbLY &&
           a.sThumbRX == b.sThumbRX && a.sThumbRY == b.sThumbRY;
}

}  // namespace

namespace {

DWORD readPad(PadLayer& pads, DWORD dwUserIndex, XINPUT_STATE* pState) {
    if (!start(pads)) return ERROR_DEVICE_NOT_CONNECTED;

    // Nothing forwards controller events to us: ask SDL to look at its devices now (once in a sweep).
    if (!pads.sweptDevices) {
        SDL_GameControllerUpdate();
        closeDetached(pads);
        pads.sweptDevices = pads.sweeps > 0;
        pads.eventsTell = eventsTellChanges(pads);
    }

    const int playerIndex = static_cast<int>(dwUserIndex);
    OpenController* slot = findOpen(pads, playerIndex);
    if (!slot) {
        slot = openNew(pads, playerIndex);
        if (!slot) return ERROR_DEVICE_NOT_CONNECTED;
        // Opening a controller puts its triggers at rest; the device's current values come with the
        // next update.
        SDL_GameControllerUpdate();
    }

    // Read again unless the events said nothing changed since the last read.
    const size_t at = static_cast<size_t>(slot - pads.open);
    const unsigned generation = pads.generation.load(std::memory_order_relaxed);
    const bool changed = pads.changed[at].exchange(false, std::memory_order_relaxed);
    if (changed || !pads.eventsTell || !slot->read || slot->readAt != generation) {
        const XINPUT_GAMEPAD pad = readGamepad(slot->controller);
        if (!sameGamepad(pad, slot->last)) ++slot->packet;
        slot->last = pad;
        slot->read = true;
        slot->readAt = generation;
    }
    const XINPUT_GAMEPAD& pad = slot->last;
    pState->dwPacketNumber = slot->packet;
    pState->Gamepad = pad;
    if (pads.readHook) pads.readHook(pads.readHookUser, dwUserIndex);
    return ERROR_SUCCESS;
}

// What a fed index reads: the state last fed.
DWORD readFed(PadLayer& pads, DWORD dwUserIndex, XINPUT_STATE* pState) {
    const FedPad& fed = pads.fedPads[dwUserIndex];
    if (!fed.connected) return ERROR_DEVICE_NOT_CONNECTED;
    pState->dwPacketNumber = fed.packet;
    pState->Gamepad = fed.pad;
    return ERROR_SUCCESS;
}

}  // namespace

DWORD XInputGetState(DWORD dwUserIndex, XINPUT_STATE* pState) {
    if (dwUserIndex >= XUSER_MAX_COUNT || !pState) return ERROR_BAD_ARGUMENTS;
    PadLayer& pads = layer();
    const DWORD result = pads.fed ? readFed(pads, dwUserIndex, pState) : readPad(pads, dwUserIndex, pState);
    if (pads.observer)
        pads.observer(pads.observerUser, dwUserIndex, result,
                      result == ERROR_SUCCESS ? &pState->Gamepad : nullptr);
    return result;
}

DWORD XInputReadDevice(DWORD dwUserIndex, XINPUT_STATE* pState) {
    if (dwUserIndex >= XUSER_MAX_COUNT || !pState) return ERROR_BAD_ARGUMENTS;
    return readPad(layer(), dwUserIndex, pState);
}

XInputSweep::XInputSweep() {
    ++layer().sweeps;
}

XInputSweep::~XInputSweep() {
    PadLayer& pads = layer();
    if (--pads.sweeps == 0) pads.sweptDevices = false;
}

void XInputSetFed(bool fed) {
    PadLayer& pads = layer();
    pads.fed = fed;
    for (FedPad& pad : pads.fedPads)
        pad = FedPad{};
}

void XInputFeed(DWORD dwUserIndex, bool connected, const XINPUT_GAMEPAD& pad) {
    if (dwUserIndex >= XUSER_MAX_COUNT) return;
    FedPad& fed = layer().fedPads[dwUserIndex];
    if (!sameGamepad(fed.pad, pad)) ++fed.packet;
    fed.connected = connected;
    fed.pad = connected ? pad : XINPUT_GAMEPAD{};
}

void XInputSetReadObserver(XInputReadObserver observer, void* user) {
    PadLayer& pads = layer();
    pads.observer = observer;
    pads.observerUser = user;
}

void XInputSetDeviceReadHook(XInputDeviceReadHook hook, void* user) {
    PadLayer& pads = layer();
    pads.readHook = hook;
    pads.readHookUser = user;
}

void XInputShutdown() {
    PadLayer& pads = layer();
    if (!pads.started) return;
    for (OpenController& slot : pads.open) {
        if (slot.controller) closeSlot(slot);
    }
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
    pads.started = false;
    if (pads.watching) {
        SDL_DelEventWatch(watchPads, &pads);
        pads.watching = false;
    }
    // Instance ids start again with the subsystem, and the hints may change before the next start.
    std::fill(std::begin(pads.ignored), std::end(pads.ignored), -1);
}

void XInputSetVirtualOnly(bool virtualOnly) {
    PadLayer& pads = layer();
    pads.virtualOnly = virtualOnly;
    // Let go of real controllers already taken up.
    if (!virtualOnly || !pads.started) return;
    const int count = SDL_NumJoysticks();
    for (OpenController& slot : pads.open) {
        if (!slot.controller) continue;
        for (int device = 0; device < count; ++device) {
            if (SDL_JoystickGetDeviceInstanceID(device) == slot.instance && !SDL_JoystickIsVirtual(device)) {
                closeSlot(slot);
                break;
            }
        }
    }
}
