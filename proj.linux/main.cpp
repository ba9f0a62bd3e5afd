// The Linux entry point: the game takes no command line.
#include "app/AppDelegate.h"
#include "app/GameResources.h"
#include "engine/scene/Director.h"

int main(int, char**) {
    int code;
    {
        AppDelegate app;
        code = cocos2d::Application::getInstance()->run();
    }
    cocos2d::Director::destroyInstance();
    GameResources::shutdown();
    return code;
}
