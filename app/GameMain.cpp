#include "app/GameMain.h"

#include "app/AppDelegate.h"
#include "app/GameResources.h"
#include "app/SessionRecorder.h"
#include "engine/audio/AudioEngine.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/UserDefault.h"
#include "engine/scene/Director.h"

int runGame() {
    int code;
    {
        AppDelegate app;
        // Sound where the machine has it; silence where it has none.
        cocos2d::AudioEngine::getInstance()->open(cocos2d::AudioEngine::Output::Device);
        // Before the launch: the level's set-up reads the pads.
        SessionRecorder recorder;
        const std::string folder = cocos2d::FileUtils::getWritablePath(GameResources::kUserFolder);
        if (!folder.empty()) {
            recorder.start(folder + "replays");
            // Full screen and mute as the player left them.
            cocos2d::UserDefault::getInstance()->load(folder + "settings.txt");
        }
        code = cocos2d::Application::getInstance()->run();
        recorder.finish();
    }
    cocos2d::Director::destroyInstance();
    cocos2d::UserDefault::destroyInstance();
    GameResources::shutdown();
    return code;
}
