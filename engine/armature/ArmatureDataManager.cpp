#include "engine/armature/ArmatureDataManager.h"

#include <cstdio>
#include <vector>

#include "engine/armature/ArmatureData.h"
#include "engine/armature/ArmatureFileReader.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Director.h"
#include "engine/textures/TextureCache.h"

namespace cocos2d {

namespace {
ArmatureDataManager* g_instance = nullptr;
}  // namespace

ArmatureDataManager* ArmatureDataManager::getInstance() {
    if (!g_instance) g_instance = new ArmatureDataManager();
    return g_instance;
}

void ArmatureDataManager::destroyInstance() {
    delete g_instance;
    g_instance = nullptr;
}

ArmatureDataManager::ArmatureDataManager() = default;
ArmatureDataManager::~ArmatureDataManager() = default;

bool ArmatureDataManager::addArmatureFileInfo(const std::string& configFilePath) {
    // The game adds the same file once per asteroid: every call after the first is a set look-up.
    if (_loadedFiles.count(configFilePath)) return true;

    std::vector<unsigned char> bytes;
    if (!FileUtils::getInstance()->getContents(configFilePath, &bytes)) {
        std::fprintf(stderr, "armature file '%s' cannot be read (not found in the resource folders)\n",
                     FileUtils::printable(configFilePath).c_str());
        return false;
    }
    std::vector<ArmatureData> armatures;
    std::string error;
    std::vector<std::string> warnings;
    if (!ArmatureFileReader::parse(std::string(bytes.begin(), bytes.end()), configFilePath, &armatures,
                                   &error, &warnings)) {
        std::fprintf(stderr, "armature file '%s': %s\n", FileUtils::printable(configFilePath).c_str(),
                     FileUtils::printable(error).c_str());
        return false;
    }
    for (const std::string& warning : warnings)
        std::fprintf(stderr, "armature file '%s': %s\n", FileUtils::printable(configFilePath).c_str(),
                     FileUtils::printable(warning).c_str());

    // Every image must be there before any armature of the file is offered.
    Director* director = Director::peekInstance();
    TextureCache* textures = director && director->getOpenGLView() ? director->getTextureCache() : nullptr;
    for (const ArmatureData& armature : armatures)
        for (const BoneData& bone : armature.bones)
            for (const DisplayData& display : bone.displays) {
                if (display.imagePath.empty()) continue;
                if (textures) {
                    // The cache names the image on standard error when it cannot load it.
                    if (!textures->addImage(display.imagePath)) return false;
                } else if (!FileUtils::getInstance()->isFileExist(display.imagePath)) {
                    std::fprintf(stderr, "armature file '%s': image '%s' of bone '%s' is missing\n",
                                 FileUtils::printable(configFilePath).c_str(), display.imagePath.c_str(),
                                 FileUtils::printable(bone.name).c_str());
                    return false;
                }
            }

    for (ArmatureData& armature : armatures) {
        const std::string name = armature.name;
        _armatures[name] = std::make_shared<ArmatureData>(std::move(armature));
    }
    _loadedFiles.insert(configFilePath);
    return true;
}

const ArmatureData* ArmatureDataManager::getArmatureData(const std::string& name) const {
    auto it = _armatures.find(name);
    return it == _armatures.end() ? nullptr : it->second.get();
}

std::shared_ptr<const ArmatureData> ArmatureDataManager::findArmatureData(const std::string& name) const {
    auto it = _armatures.find(name);
    return it == _armatures.end() ? nullptr : it->second;
}

}  // namespace cocos2d
