#include "app/GameMain.h"

#include "app/AppDelegate.h"
#include "app/GameResources.h"
#include "app/SessionRecorder.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Director.h"

int runGame() {
    int code;
    {
        AppDelegate app;
        // Before the launch: the level's set-up reads the pads.
        SessionRecorder recorder;
        const std::string folder = cocos2d::FileUtils::getWritablePath(GameResources::kUserFolder);
        if (!folder.empty()) recorder.start(folder + "replays");
        code = cocos2d::Application::getInstance()->run();
        recorder.finish();
    }
    cocos2d::Director::destroyInstance();
    GameResources::shutdown();
    return code;
}
