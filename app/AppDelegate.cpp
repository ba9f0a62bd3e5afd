/*
 * Starts the game and, on a key press, starts it again in place. The launch opens the window,
 * loads the resources, plugs in keyboard and computer players, and then runs either the network
 * game's scene or a local one; both scenes get the same key listeners. The launch reads the fields
 * that the setters fill, so those must be called first. layer_ is set for a local game alone, and
 * the key handler reads it to decide whether a restart is allowed. A restart stores the new player
 * counts and goes through the same connect steps and runLocalGame() as the launch.
 */
#include "app/AppDelegate.h"

#include <cstdio>

#include "app/ControlsCard.h"
#include "app/GameResources.h"
#include "app/HotKeys.h"
#include "bots/ComputerPlayers.h"
#include "engine/events/EventDispatcher.h"
#include "engine/events/EventListenerKeyboard.h"
#include "engine/labels/LabelTTF.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/GLViewImpl.h"
#include "engine/platform/UserDefault.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "game/GameRandom.h"
#include "game/HelloWorld.h"
#include "layers/GameLayer.h"
#include "net/NetGame.h"
#include "objects/PObject.h"
#include "presentation/PlayOverlay.h"
#include "presentation/PlayerColours.h"
#include "xinput/KeyboardPads.h"

using namespace cocos2d;

namespace {

/// The controls card is drawn over everything of the scene.
constexpr int kCardZ = 100;

/// With no pad at the start nobody can play: one centred line over the level says why and what to do.
void hintWhenNoPad(HelloWorld* layer) {
    if (!layer->players.empty()) return;
    LabelTTF* hint = LabelTTF::create(
        "Connect game pads, then start the game again,\nor press 1 or 2 to play on the keyboard,\nor C to "
        "play against the computer (F1: controls)",
        "Helvetica", 28);
    // A label that cannot be made costs the hint, not the game.
    if (!hint) return;
    hint->setPosition(Vec2(layer->winSize.width / 2, layer->winSize.height / 2));
    hint->setAnchorPoint(Vec2(0.5f, 0.5f));
    hint->enableOutline(2);
    // As a child of the layer, the hint disappears with it when startAgain() replaces the scene.
    layer->addChild(hint, 2);
}

}  // namespace

/// Computer players that C starts when none were asked for: a full table.
constexpr int kBotsForC = 3;

// Both player sets exist from here on, even when nobody is plugged in, so the other methods use
// the pointers without a null check.
AppDelegate::AppDelegate()
    : keyboard_(std::make_unique<KeyboardPads>()), bots_(std::make_unique<ComputerPlayers>()) {}

// Defaulted here and not in the header, because deleting through the unique_ptr members needs the
// full KeyboardPads and ComputerPlayers types, which the header only declares.
AppDelegate::~AppDelegate() = default;

bool AppDelegate::applicationDidFinishLaunching() {
    Director* director = Director::getInstance();
    GLView* glview = director->getOpenGLView();
    // A view that the Director already has is kept; the window, its display check and its icon
    // belong to the case without one.
    if (!glview) {
        GLViewImpl* window = GLViewImpl::createWithRect("Glimmerhull!", Rect(0, 0, 1280, 720), 1.0f, true);
        if (!window) {
            std::fprintf(stderr, "glimmerhull: cannot start: no window or OpenGL context\n");
            return false;
        }
        // A window object can exist without any display behind it, so this is tested apart from
        // the null check above.
        if (window->hasNoDisplay()) {
            std::fprintf(stderr, "glimmerhull: cannot start: there is no display to show the window on\n");
            return false;
        }
        const std::string icon = GameResources::windowIconPath();
        // The icon is optional: an empty path leaves the window as it is and the launch goes on.
        if (!icon.empty()) window->setIcon(icon);
        glview = window;
        director->setOpenGLView(glview);
    }
    director->setDisplayStats(true);
    director->setAnimationInterval(1.0 / 60);
    HotKeys::applySaved();

    std::string failed;
    if (!GameResources::loadAll(&failed)) {
        std::fprintf(stderr, "glimmerhull: cannot start: resource '%s' does not load\n", failed.c_str());
        return false;
    }

    // Before the lobby or the level's set-up reads the pads: keyboard players are pads of this machine.
    connectKeyboardPlayers();
    // Comes second so that computer players follow the keyboard players in pad order; startAgain()
    // keeps the same sequence.
    connectComputerPlayers();
    // This branch leaves layer_ null, which keeps 1, 2 and C without effect in a networked game,
    // while F1 and Escape still work.
    if (netGame_) {
        Scene* scene = Scene::create();
        // Asks bots_ and not botCount_, since connecting may have failed after the count was set.
        if (bots_->count() > 0) scene->addChild(bots_->createDriver());
        netGame_->attach(scene);
        director->setFrameGate(netGame_);
        HotKeys::install(scene);
        installKeys(scene);
        director->runWithScene(scene);
        return true;
    }
    return runLocalGame();
}

int AppDelegate::keyboardPlayersSetting() {
    UserDefault* settings = UserDefault::getInstance();
    const std::string value = settings->getStringForKey("keyboardPlayers", "0");
    // The whole text must match, so "01" or "1 " is refused. The one digit left becomes a number
    // by its distance from '0': '2' - '0' is 2.
    if (value == "0" || value == "1" || value == "2") return value[0] - '0';
    std::fprintf(stderr, "%s: keyboardPlayers=%s is not 0, 1 or 2; no keyboard players\n",
                 settings->path().c_str(), FileUtils::printable(value).c_str());
    return 0;
}

int AppDelegate::computerPlayersSetting() {
    UserDefault* settings = UserDefault::getInstance();
    int count = 0;
    const std::string text = settings->getStringForKey("computerPlayers", "0");
    if (ComputerPlayerArgs::parseCount(text, &count)) return count;
    std::fprintf(stderr, "%s: computerPlayers=%s is not 0 to 4; no computer players\n",
                 settings->path().c_str(), FileUtils::printable(text).c_str());
    return 0;
}

std::vector<BotLevel> AppDelegate::computerLevelSetting() {
    UserDefault* settings = UserDefault::getInstance();
    std::vector<BotLevel> levels;
    const std::string text = settings->getStringForKey("computerLevel", "");
    if (text.empty() || ComputerPlayerArgs::parseLevels(text, &levels)) return levels;
    std::fprintf(stderr, "%s: computerLevel=%s is not easy, normal or hard, nor a list of them; normal\n",
                 settings->path().c_str(), FileUtils::printable(text).c_str());
    // Returns a new empty list and not `levels`, so nothing a failed parse may have put there is
    // used.
    return {};
}

// Brings bots_ in line with botCount_ and botLevels_. With three bots and the levels easy and
// hard, the last level serves for the rest: easy, hard, hard. An empty result disconnects, so a
// restart without bots also drops those of the game before.
void AppDelegate::connectComputerPlayers() {
    const std::vector<BotLevel> levels = ComputerPlayerArgs::levelsFor(botCount_, botLevels_);
    if (levels.empty()) {
        bots_->disconnect();
        return;
    }
    std::string error;
    if (!bots_->connect(levels, botSeed_, &error)) std::fprintf(stderr, "glimmerhull: %s\n", error.c_str());
}

// Works from keyboardPlayers_ and can be called again for each new game: zero unplugs the keyboard
// players of the last one. Faulty bindings are printed line by line, and the layouts that
// resolve() returns are still connected.
void AppDelegate::connectKeyboardPlayers() {
    if (keyboardPlayers_ <= 0) {
        keyboard_->disconnect();
        return;
    }
    UserDefault* settings = UserDefault::getInstance();
    std::vector<std::string> errors;
    const std::vector<KeyLayout> layouts =
        KeyBindings::resolve(keyboardPlayers_, settings->getValues(),
                             settings->path().empty() ? "settings" : settings->path(), &errors);
    for (const std::string& line : errors)
        std::fprintf(stderr, "%s\n", line.c_str());
    std::string error;
    if (!keyboard_->connect(layouts, &error)) std::fprintf(stderr, "glimmerhull: %s\n", error.c_str());
}

// Shared by the launch and startAgain(). Both connect the keyboard and computer players first,
// because the layer's set-up reads the pads.
bool AppDelegate::runLocalGame() {
    Director* director = Director::getInstance();
    Scene* scene = Scene::create();
    HelloWorld* layer = HelloWorld::create();
    if (!layer) {
        std::fprintf(stderr, "glimmerhull: cannot start: the game layer could not be set up\n");
        return false;
    }
    layer->groupColours = PlayerColours::groupTints(
        UserDefault::getInstance()->getBoolForKey(PlayerColours::kColourBlindTints, false));
    PlayOverlay::attachTo(layer);
    layer->addToScene(scene);
    hintWhenNoPad(layer);
    // After the layer's: a bot decides from the state its frame update left.
    if (bots_->count() > 0) {
        scene->addChild(bots_->createDriver());
        bots_->tagScoreLines(layer);
    }
    HotKeys::install(scene);
    installKeys(scene);
    // Plain pointers without ownership: the scene holds the layer, and startAgain() clears both
    // before it replaces that scene.
    layer_ = layer;
    card_ = nullptr;
    director->runWithScene(scene);
    return true;
}

bool AppDelegate::startAgain(int keyboardPlayers, int bots) {
    if (netGame_) return false;
    Director* director = Director::getInstance();
    // The last game goes first, every object with it, so that the new one is made as at a new start.
    // Listeners of the old scene may be running (a key started this): the dispatcher keeps them alive.
    layer_ = nullptr;
    card_ = nullptr;
    director->runWithScene(Scene::create());
    currentGameLayer = nullptr;
    GameRandom::reset();
    PObjectBase::restartIds();
    if (newGame_) newGame_();
    // The counts are stored before each connect call because those methods read the fields and
    // take no arguments. botLevels_ and botSeed_ stay as they were set for the launch.
    keyboardPlayers_ = keyboardPlayers;
    connectKeyboardPlayers();
    botCount_ = bots;
    connectComputerPlayers();
    return runLocalGame();
}

void AppDelegate::toggleControlsCard() {
    Scene* scene = Director::getInstance()->getRunningScene();
    if (!scene) return;
    if (card_) {
        scene->removeChild(card_, true);
        // Cleared together with the removal, since card_ is also what controlsCardShown() and the
        // Escape key go by.
        card_ = nullptr;
        return;
    }
    card_ = ControlsCard::create(keyboardLayouts(), Director::getInstance()->getWinSize());
    if (card_) scene->addChild(card_, kCardZ);
}

int AppDelegate::keyboardPadIndex(int player) const {
    return keyboard_->padIndex(player);
}

std::vector<KeyLayout> AppDelegate::keyboardLayouts() const {
    std::vector<KeyLayout> layouts;
    for (int p = 0; p < keyboard_->count(); ++p)
        layouts.push_back(keyboard_->layout(p));
    return layouts;
}

void AppDelegate::installKeys(Node* scene) {
    auto* listener = EventListenerKeyboard::create();
    listener->onKeyPressed = [this](EventKeyboard::KeyCode key, Event*) {
        using Key = EventKeyboard::KeyCode;
        // Escape counts only while the card is shown, so it can close the card but not open it; F1
        // does both.
        if (key == Key::KEY_F1 || (key == Key::KEY_ESCAPE && card_)) {
            toggleControlsCard();
        } else if ((key == Key::KEY_1 || key == Key::KEY_2) && layer_ && layer_->players.empty() &&
                   !netGame_) {
            // The bot count is left at its default of 0, so this game has keyboard players alone.
            // The test for an empty player list keeps these keys from restarting a game that
            // somebody is playing.
            startAgain(key == Key::KEY_1 ? 1 : 2);
        } else if (key == Key::KEY_C && layer_ && layer_->players.empty() && !netGame_) {
            // A count asked for earlier is kept: with botCount_ 2 two bots join, with 0 it is
            // kBotsForC, three bots beside the one keyboard player.
            startAgain(1, botCount_ > 0 ? botCount_ : kBotsForC);
        }
    };
    Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, scene);
}

void AppDelegate::applicationDidEnterBackground() {
    Director::getInstance()->stopAnimation();
}

void AppDelegate::applicationWillEnterForeground() {
    Director::getInstance()->startAnimation();
}
