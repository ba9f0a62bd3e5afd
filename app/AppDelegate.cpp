#include "app/AppDelegate.h"

#include <cstdio>

#include "app/GameResources.h"
#include "app/HotKeys.h"
#include "engine/labels/LabelTTF.h"
#include "engine/platform/GLViewImpl.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "game/HelloWorld.h"
#include "net/NetGame.h"

using namespace cocos2d;

namespace {

/// With no pad at the start nobody can play: one centred line over the level says why.
void hintWhenNoPad(HelloWorld* layer) {
    if (!layer->players.empty()) return;
    LabelTTF* hint = LabelTTF::create("Connect game pads, then start the game again", "Helvetica", 28);
    if (!hint) return;
    hint->setPosition(Vec2(layer->winSize.width / 2, layer->winSize.height / 2));
    hint->setAnchorPoint(Vec2(0.5f, 0.5f));
    layer->addChild(hint, 1);
}

}  // namespace

AppDelegate::~AppDelegate() = default;

bool AppDelegate::applicationDidFinishLaunching() {
    Director* director = Director::getInstance();
    GLView* glview = director->getOpenGLView();
    if (!glview) {
        glview = GLViewImpl::createWithRect("Glimmerhull!", Rect(0, 0, 1280, 720), 1.0f, true);
        if (!glview) {
            std::fprintf(stderr, "glimmerhull: cannot start: no window or OpenGL context\n");
            return false;
        }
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

    Scene* scene = Scene::create();
    if (netGame_) {
        netGame_->attach(scene);
        director->setFrameGate(netGame_);
        HotKeys::install(scene);
        director->runWithScene(scene);
        return true;
    }
    HelloWorld* layer = HelloWorld::create();
    if (!layer) {
        std::fprintf(stderr, "glimmerhull: cannot start: the game layer could not be set up\n");
        return false;
    }
    layer->addToScene(scene);
    hintWhenNoPad(layer);
    HotKeys::install(scene);
    director->runWithScene(scene);
    return true;
}

void AppDelegate::applicationDidEnterBackground() {
    Director::getInstance()->stopAnimation();
}

void AppDelegate::applicationWillEnterForeground() {
    Director::getInstance()->startAnimation();
}
