/*
 * Turns the decisions of BotControllers into input on SDL virtual joysticks, and reads bot counts
 * and levels from text. connect() first undoes an earlier connection, then pairs one controller
 * with one joystick for each level it can seat; the other methods work on that list. The driver
 * node calls drive() on its updates, which asks each controller for a pad state and passes changed
 * states on. disconnect() closes the joysticks before it stops SDL's subsystems, and the
 * destructor runs it too.
 */
#include "bots/ComputerPlayers.h"

#include <SDL.h>

#include "engine/labels/LabelTTF.h"
#include "engine/scene/Node.h"
#include "game/HelloWorld.h"
#include "layers/GameLayer.h"
#include "xinput/VirtualController.h"
#include "xinput/VirtualPads.h"
#include "xinput/XInput.h"

namespace {

/// SDL's button for each XInput button bit the bots press.
const struct {
    uint16_t bit;
    SDL_GameControllerButton button;
} kButtons[] = {
    {XINPUT_GAMEPAD_A, SDL_CONTROLLER_BUTTON_A},
    {XINPUT_GAMEPAD_B, SDL_CONTROLLER_BUTTON_B},
    {XINPUT_GAMEPAD_X, SDL_CONTROLLER_BUTTON_X},
    {XINPUT_GAMEPAD_Y, SDL_CONTROLLER_BUTTON_Y},
    {XINPUT_GAMEPAD_LEFT_SHOULDER, SDL_CONTROLLER_BUTTON_LEFTSHOULDER},
    {XINPUT_GAMEPAD_RIGHT_SHOULDER, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER},
    {XINPUT_GAMEPAD_START, SDL_CONTROLLER_BUTTON_START},
    {XINPUT_GAMEPAD_BACK, SDL_CONTROLLER_BUTTON_BACK},
    {XINPUT_GAMEPAD_DPAD_UP, SDL_CONTROLLER_BUTTON_DPAD_UP},
    {XINPUT_GAMEPAD_DPAD_DOWN, SDL_CONTROLLER_BUTTON_DPAD_DOWN},
    {XINPUT_GAMEPAD_DPAD_LEFT, SDL_CONTROLLER_BUTTON_DPAD_LEFT},
    {XINPUT_GAMEPAD_DPAD_RIGHT, SDL_CONTROLLER_BUTTON_DPAD_RIGHT},
};

/// Drives the bots after the frame updates scheduled before it (the game layer's among them).
class BotDriver : public cocos2d::Node {
public:
    explicit BotDriver(ComputerPlayers* bots) : bots_(bots) {}
    void update(float) override {
        // The cast gives null when there is no current layer or it is of another type; the pads
        // then stay as they were last set.
        if (auto* layer = dynamic_cast<HelloWorld*>(currentGameLayer)) bots_->drive(*layer);
    }

private:
    ComputerPlayers* bots_;
};

}  // namespace

ComputerPlayers::~ComputerPlayers() {
    disconnect();
}

bool ComputerPlayers::connect(const std::vector<BotLevel>& levels, uint64_t seed, std::string* error) {
    disconnect();
    error->clear();
    if (levels.empty()) return true;
    // The pads already there keep their indices.
    bool taken[XUSER_MAX_COUNT] = {};
    std::string why;
    if (!VirtualController::start(taken, &why)) {
        *error = "computer players: " + why;
        return false;
    }
    // Set only after a successful start, so disconnect() has a start to match when it stops the
    // subsystems, even if opening a pad fails below.
    started_ = true;
    int next = 0;
    for (size_t b = 0; b < levels.size(); ++b) {
        // The index only moves up: with 0 and 2 taken beforehand, the first bot gets 1, the second
        // 3, and a third finds none. This keeps bots_ in ascending pad order.
        while (next < XUSER_MAX_COUNT && taken[next])
            ++next;
        if (next >= XUSER_MAX_COUNT) {
            *error =
                "computer player " + std::to_string(b + 1) + " has no pad index left: four players already";
            // Leaves the loop, not the method, so the bots already seated still get the update
            // below; the result is false all the same, since error now holds text.
            break;
        }
        // Attached with its own mapping, as every virtual pad is, so no system default (the browser's
        // standard layout) renumbers its buttons.
        std::string why;
        SDL_Joystick* joystick = VirtualController::open(next, &why);
        if (!joystick) {
            *error = "computer player " + std::to_string(b + 1) + ": " + why;
            return false;
        }
        Bot bot;
        bot.controller = std::make_unique<BotController>(next, levels[b], seed);
        bot.joystick = joystick;
        bots_.push_back(std::move(bot));
        taken[next] = true;
    }
    SDL_GameControllerUpdate();
    return error->empty();
}

void ComputerPlayers::disconnect() {
    // Clearing the list would not close the joysticks, which are plain pointers, so each is closed
    // here while SDL's joystick subsystem still runs.
    for (Bot& bot : bots_) {
        VirtualController::close(bot.joystick);
    }
    bots_.clear();
    if (started_) SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
    started_ = false;
}

int ComputerPlayers::padIndex(int bot) const {
    return bot >= 0 && bot < count() ? bots_[static_cast<size_t>(bot)].controller->padIndex() : -1;
}

const BotController* ComputerPlayers::atPad(int index) const {
    for (const Bot& bot : bots_)
        if (bot.controller->padIndex() == index) return bot.controller.get();
    return nullptr;
}

void ComputerPlayers::drive(const HelloWorld& layer) {
    for (Bot& bot : bots_) {
        const XINPUT_GAMEPAD pad = bot.controller->decide(layer);
        // A virtual joystick keeps the values last set, so an unchanged state needs no calls. The
        // flag is false until the first pass, which therefore sends even an all-released pad. Only
        // buttons and triggers are compared and sent, so a controller has to steer through these.
        if (pad.wButtons == bot.last.wButtons && pad.bLeftTrigger == bot.last.bLeftTrigger &&
            pad.bRightTrigger == bot.last.bRightTrigger && bot.set)
            continue;
        // The SDL enum values serve directly as raw joystick button numbers, which relies on the
        // pad's mapping numbering them alike.
        for (const auto& b : kButtons)
            SDL_JoystickSetVirtualButton(bot.joystick, b.button, (pad.wButtons & b.bit) ? 1 : 0);
        SDL_JoystickSetVirtualAxis(bot.joystick, SDL_CONTROLLER_AXIS_TRIGGERLEFT,
                                   VirtualPads::triggerToAxis(pad.bLeftTrigger));
        SDL_JoystickSetVirtualAxis(bot.joystick, SDL_CONTROLLER_AXIS_TRIGGERRIGHT,
                                   VirtualPads::triggerToAxis(pad.bRightTrigger));
        bot.last = pad;
        bot.set = true;
    }
}

cocos2d::Node* ComputerPlayers::createDriver() {
    auto* driver = new BotDriver(this);
    driver->init();
    driver->autorelease();
    driver->scheduleUpdate();
    return driver;
}

std::vector<std::string> ComputerPlayers::names() const {
    std::vector<std::string> names;
    for (const Bot& bot : bots_)
        names.push_back("#" + std::to_string(bot.controller->padIndex() + 1) + " computer (" +
                        BotLevels::name(bot.controller->level()) + ")");
    return names;
}

void ComputerPlayers::tagScoreLines(HelloWorld* layer) const {
    const std::vector<std::string> tags = names();
    for (size_t b = 0; b < bots_.size(); ++b) {
        const int index = bots_[b].controller->padIndex();
        if (!layer->playerWithIndex(index)) continue;
        const std::string& text = tags[b];
        cocos2d::LabelTTF* tag = cocos2d::LabelTTF::create(text, "Helvetica", 14);
        if (!tag) continue;
        tag->setAnchorPoint(cocos2d::Vec2(0.0f, 0.0f));
        // One row per pad index, 40 units apart: on a layer 768 high, index 0 sits at y = 710 and
        // index 2 at 630.
        tag->setPosition(cocos2d::Vec2(20.0f, layer->winSize.height - 58.0f - 40.0f * index));
        tag->enableOutline(1);
        layer->addChild(tag, 2);
    }
}

namespace ComputerPlayerArgs {

bool parseCount(const std::string& text, int* count) {
    // Exactly one digit passes: "4" gives 4, while "5", "04" and an empty text are refused before
    // the output is touched.
    if (text.size() != 1 || text[0] < '0' || text[0] > '0' + ComputerPlayers::kMaxBots) return false;
    *count = text[0] - '0';
    return true;
}

bool parseLevels(const std::string& text, std::vector<BotLevel>* levels) {
    // Gathered apart from the output, so a bad item late in the list leaves the caller's vector as
    // it was.
    std::vector<BotLevel> read;
    size_t start = 0;
    while (true) {
        const size_t comma = text.find(',', start);
        const std::string item =
            text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        BotLevel level;
        // An empty item is no level name, so "easy," fails on its second round; a fifth level
        // fails as well.
        if (!BotLevels::parse(item, &level) || read.size() >= ComputerPlayers::kMaxBots) return false;
        read.push_back(level);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    *levels = read;
    return true;
}

std::vector<BotLevel> levelsFor(int count, const std::vector<BotLevel>& levels) {
    std::vector<BotLevel> result;
    // With levels {easy, hard} and a count of 3 the indices are 0, 1 and min(2, 1) = 1, giving
    // easy, hard, hard. The empty list is tested first because size() - 1 would wrap around there.
    for (int i = 0; i < count; ++i)
        result.push_back(levels.empty() ? BotLevel::Normal
                                        : levels[std::min(static_cast<size_t>(i), levels.size() - 1)]);
    return result;
}

}  // namespace ComputerPlayerArgs
