// The Windows entry point (built only on Windows): the GUI entry ignores its arguments.
#include <windows.h>

#include "app/AppDelegate.h"
#include "app/GameResources.h"
#include "engine/scene/Director.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    int code;
    {
        AppDelegate app;
        code = cocos2d::Application::getInstance()->run();
    }
    cocos2d::Director::destroyInstance();
    GameResources::shutdown();
    return code;
}
