/*
 * Loads the game's resources at start, frees the shared managers at exit and finds the window
 * icon. The loading runs kind by kind, from images to sounds, and stops at the first failure,
 * naming that resource in `failed`, which is left alone on success. What loads stays with the
 * engine's shared managers, so nothing is handed back to the caller.
 */
#include "app/GameResources.h"

#include "engine/armature/Armature.h"
#include "engine/armature/ArmatureDataManager.h"
#include "engine/audio/AudioEngine.h"
#include "engine/labels/LabelTTF.h"
#include "engine/particles/ParticleSystemQuad.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Director.h"
#include "engine/textures/TextureCache.h"
#include "presentation/SoundCues.h"
#include "xinput/XInput.h"

using namespace cocos2d;

namespace GameResources {

bool loadAll(std::string* failed) {
    static const char* const images[] = {"field.png",  "empty.png",    "engine.png",
                                         "cowgun.png", "ammo/cow.png", "selector.png"};
    TextureCache* textures = Director::getInstance()->getTextureCache();
    for (const char* image : images) {
        if (!textures->addImage(image)) {
            *failed = image;
            return false;
        }
    }
    // Made and dropped at once: an emitter that never updates takes no random draws.
    if (!ParticleSystemQuad::create("particles/LavaFlow.plist")) {
        *failed = "particles/LavaFlow.plist";
        return false;
    }
    const char* armatureFile = "animations/planetface/planetface.ExportJson";
    if (!ArmatureDataManager::getInstance()->addArmatureFileInfo(armatureFile)) {
        *failed = armatureFile;
        return false;
    }
    // Reading the file is not enough: it must also define an armature of this name, so one is
    // built as a trial and dropped.
    if (!Armature::create("planetface")) {
        *failed = "planetface (in animations/planetface/planetface.ExportJson)";
        return false;
    }
    if (!LabelTTF::create("", "Helvetica", 20)) {
        *failed = "font Helvetica";
        return false;
    }
    // Sounds load only when there is sound to play, but a missing one is missing on every machine.
    AudioEngine* audio = AudioEngine::getInstance();
    for (int i = 0; i < SoundCues::kFileCount; ++i) {
        const char* sound = SoundCues::kFiles[i];
        // The file check comes first and needs no audio engine; preload runs only with an open
        // one, where a negative result means failure.
        if (!FileUtils::getInstance()->isFileExist(sound) || (audio->isOpen() && audio->preload(sound) < 0)) {
            *failed = sound;
            return false;
        }
    }
    return true;
}

void shutdown() {
    // Textures are not freed here: their cache is reached through the Director, which runGame
    // destroys before this call.
    AudioEngine::end();
    ArmatureDataManager::destroyInstance();
    XInputShutdown();
}

}  // namespace GameResources

std::string GameResources::windowIconPath() {
    cocos2d::FileUtils* files = cocos2d::FileUtils::getInstance();
    // Order matters: the first name that resolves wins.
    for (const char* name : {"icon.png", "../icons/hicolor/64x64/apps/org.glimmerhull.glimmerhull.png"}) {
        const std::string path = files->fullPathForFilename(name);
        if (!path.empty()) return path;
    }
    return std::string();
}
