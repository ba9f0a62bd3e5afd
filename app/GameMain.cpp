#include "app/GameMain.h"

#include <cstdio>

#include "app/AppDelegate.h"
#include "app/GameResources.h"
#include "app/ModeSettings.h"
#include "app/NetPlayArgs.h"
#include "app/SessionRecorder.h"
#include "engine/audio/AudioEngine.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/UserDefault.h"
#include "engine/scene/Director.h"
#include "net/NetGame.h"

namespace {

/// `folder` is the user's data folder, empty when there is none.
int runNetworked(const NetPlayArgs& net, const std::string& folder, int keyboardPlayers, int bots,
                 const std::vector<BotLevel>& botLevels) {
    NetGame game;
    AppDelegate app;
    app.setKeyboardPlayers(keyboardPlayers);
    // Only the host's: they are pads of the host's machine, and nobody else runs them.
    if (!net.join) app.setComputerPlayers(bots, botLevels);
    NetGame::Options options;
    options.config = net.config(GLIMMERHULL_VERSION);
    // Without --password, the one in the settings (a `password=` line of settings.txt), if any.
    if (!net.passwordGiven)
        options.config.password = cocos2d::UserDefault::getInstance()->getStringForKey("password", "");
    if (!folder.empty()) options.recordsDir = folder;
    // Joining again, the frames replayed take up to 12 ms of each 16.7 ms frame: the window still draws.
    options.catchUpMs = 12;
    std::string error;
    if (!game.open(options, &error)) {
        std::fprintf(stderr, "glimmerhull: %s\n", error.c_str());
        return 1;
    }
    app.setNetGame(&game);
    // The game's record as at one machine: frames the lockstep holds back are no frames of it (the
    // Director tells the recorder only of frames whose updates run), and the pads read are the agreed ones.
    SessionRecorder recorder;
    if (!folder.empty()) recorder.start(folder + "replays");
    int code = cocos2d::Application::getInstance()->run();
    recorder.finish();
    // Closing the window leaves the game: the others are told before the process ends.
    if (!game.over()) game.session().leave("");
    game.session().linger(1000);
    if (code == 0 && game.session().desyncFrame() >= 0) code = 3;
    return code;
}

}  // namespace

int runGame(const NetPlayArgs& net, int keyboardPlayers, bool match, int bots,
            const std::vector<BotLevel>& botLevels) {
    // For the game at one machine and online alike: sound where the machine has it, silence where it
    // has none; full screen and mute as the player left them.
    cocos2d::AudioEngine::getInstance()->open(cocos2d::AudioEngine::Output::Device);
    const std::string folder = cocos2d::FileUtils::getWritablePath(GameResources::kUserFolder);
    if (!folder.empty()) cocos2d::UserDefault::getInstance()->load(folder + "settings.txt");
    const int keyboard = keyboardPlayers >= 0 ? keyboardPlayers : AppDelegate::keyboardPlayersSetting();
    const int computers = bots >= 0 ? bots : net.join ? 0 : AppDelegate::computerPlayersSetting();
    const std::vector<BotLevel> levels =
        !botLevels.empty() || net.join ? botLevels : AppDelegate::computerLevelSetting();
    // A guest plays the host's mode, which arrives with the start of the game.
    std::string modeError;
    if (!ModeSettings::read(*cocos2d::UserDefault::getInstance(), match, &GameMode::chosen(), &modeError)) {
        std::fprintf(stderr, "glimmerhull: %s\n", modeError.c_str());
        cocos2d::UserDefault::destroyInstance();
        return 2;
    }
    int code;
    if (net.networked()) {
        code = runNetworked(net, folder, keyboard, computers, levels);
    } else {
        AppDelegate app;
        app.setKeyboardPlayers(keyboard);
        app.setComputerPlayers(computers, levels);
        // Before the launch: the level's set-up reads the pads.
        SessionRecorder recorder;
        if (!folder.empty()) recorder.start(folder + "replays");
        // A game started again from the screen without pads is a game of its own, with a record of its own.
        app.setNewGameCallback([&recorder, &folder] {
            recorder.finish();
            if (!folder.empty()) recorder.start(folder + "replays");
        });
        code = cocos2d::Application::getInstance()->run();
        recorder.finish();
    }
    cocos2d::Director::destroyInstance();
    cocos2d::UserDefault::destroyInstance();
    GameResources::shutdown();
    return code;
}
