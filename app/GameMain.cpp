#include "app/GameMain.h"

#include "app/AppDelegate.h"
#include "app/GameResources.h"
#include "engine/scene/Director.h"

int runGame() {
    int code;
    {
        AppDelegate app;
        code = cocos2d::Application::getInstance()->run();
    }
    cocos2d::Director::destroyInstance();
    GameResources::shutdown();
    return code;
}
