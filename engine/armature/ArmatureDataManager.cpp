/*
 * Loads armature files into a store keyed by armature name. A file is read, parsed and has its
 * displays resolved to atlas frames or image files before anything is stored, so a refused file
 * adds no armature and is not marked as loaded. Textures are loaded along the way only when the
 * Director has a view; otherwise names and file existence are checked. Entries are shared
 * pointers, so replacing an armature or destroying the manager leaves the data alive for those who
 * hold a share.
 */
#include "engine/armature/ArmatureDataManager.h"

#include <cstdio>
#include <unordered_set>
#include <vector>

#include "engine/armature/ArmatureData.h"
#include "engine/armature/ArmatureFileReader.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Director.h"
#include "engine/textures/SpriteFrameCache.h"
#include "engine/textures/TextureAtlasReader.h"
#include "engine/textures/TextureCache.h"

namespace cocos2d {

namespace {
ArmatureDataManager* g_instance = nullptr;
}  // namespace

// Created at the first call, and anew at the first call after destroyInstance(); a pointer kept
// from before that is no longer valid.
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

namespace {

/// The frame names of each atlas a file names, read without a GL context; false, with one line on
/// standard error, when an atlas cannot be read or parsed or its image is missing.
bool readAtlasFrames(const std::string& file, const std::vector<AtlasRef>& atlases,
                     std::vector<std::unordered_set<std::string>>* names) {
    for (const AtlasRef& ref : atlases) {
        std::vector<unsigned char> bytes;
        if (!FileUtils::getInstance()->getContents(ref.plist, &bytes)) {
            std::fprintf(stderr,
                         "armature file '%s': its texture atlas '%s' cannot be read (not found in the "
                         "resource folders)\n",
                         FileUtils::printable(file).c_str(), FileUtils::printable(ref.plist).c_str());
            return false;
        }
        AtlasData atlas;
        std::string error;
        if (!TextureAtlasReader::parse(reinterpret_cast<const char*>(bytes.data()), bytes.size(), ref.plist,
                                       &atlas, &error)) {
            std::fprintf(stderr, "texture atlas '%s' of armature file '%s': %s\n",
                         FileUtils::printable(ref.plist).c_str(), FileUtils::printable(file).c_str(),
                         FileUtils::printable(error).c_str());
            return false;
        }
        // An image named by the armature file takes precedence over the one the atlas names
        // itself.
        const std::string image = ref.image.empty() ? atlas.imagePath : ref.image;
        if (!FileUtils::getInstance()->isFileExist(image)) {
            std::fprintf(stderr, "texture atlas '%s' of armature file '%s': its image '%s' is missing\n",
                         FileUtils::printable(ref.plist).c_str(), FileUtils::printable(file).c_str(),
                         FileUtils::printable(image).c_str());
            return false;
        }
        // Aliases count as frame names, so a display may refer to a frame by either.
        std::unordered_set<std::string> own;
        for (const AtlasFrameData& frame : atlas.frames) {
            own.insert(frame.name);
            own.insert(frame.aliases.begin(), frame.aliases.end());
        }
        // One set is added per atlas, in atlas order: resolveDisplays() relies on `frameNames[i]`
        // belonging to `atlases[i]`.
        names->push_back(std::move(own));
    }
    return true;
}

}  // namespace

// Each display is the frame of its name in the first of the file's atlases that has one, else the image
// file of its name. With a view, the atlases and images are loaded now, so that a broken one is found
// before any armature of the file is offered.
bool ArmatureDataManager::resolveDisplays(const std::string& file,
                                          std::vector<ArmatureData>* armatures) const {
    if (armatures->empty()) return true;
    // The first armature's list serves for all, because the reader gives every armature of a file
    // the same atlases. The reference stays valid below, where only displays are changed.
    const std::vector<AtlasRef>& atlases = armatures->front().atlases;
    std::vector<std::unordered_set<std::string>> frameNames;
    if (!readAtlasFrames(file, atlases, &frameNames)) return false;
    Director* director = Director::peekInstance();
    // Null without a view, in which case the image files are only checked for existence and
    // nothing is decoded.
    TextureCache* textures = director && director->getOpenGLView() ? director->getTextureCache() : nullptr;
    if (textures)
        for (const AtlasRef& atlas : atlases)
            if (!SpriteFrameCache::getInstance()->addSpriteFramesWithFile(atlas.plist, atlas.image))
                return false;

    for (ArmatureData& armature : *armatures)
        for (BoneData& bone : armature.bones)
            for (DisplayData& display : bone.displays) {
                // The reader leaves the path empty for a display of an unsupported type or without
                // a name. Such a slot shows nothing and is no error.
                if (display.imagePath.empty()) continue;
                // The loop ends at the first hit: a frame found in both atlas 0 and atlas 2 gets
                // the property list of atlas 0.
                for (size_t i = 0; i < atlases.size() && display.atlasPath.empty(); ++i)
                    if (frameNames[i].count(display.name)) display.atlasPath = atlases[i].plist;
                if (!display.atlasPath.empty()) continue;
                if (FileUtils::getInstance()->isFileExist(display.imagePath)) {
                    if (!textures) continue;
                    // The cache names the image on standard error when it cannot decode it.
                    if (textures->addImage(display.imagePath)) continue;
                    return false;
                }
                std::fprintf(
                    stderr,
                    "armature file '%s': display '%s' of bone '%s' is in none of its texture atlases "
                    "and there is no image file '%s'%s\n",
                    FileUtils::printable(file).c_str(), FileUtils::printable(display.name).c_str(),
                    FileUtils::printable(bone.name).c_str(), FileUtils::printable(display.imagePath).c_str(),
                    _missingDisplaysAllowed ? ": it shows nothing" : "");
                if (!_missingDisplaysAllowed) return false;
                // The display is emptied instead of erased because key frames choose displays by
                // position; erasing slot 1 would make index 2 show the wrong image.
                display.imagePath.clear();  // an empty slot, so the display indices still match
            }
    return true;
}

// Returns true for a file already loaded, even if another file has since replaced its armatures. A
// failed file is not remembered, so a later call reads it again.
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
    // Warnings do not refuse the file; they are printed and loading goes on.
    for (const std::string& warning : warnings)
        std::fprintf(stderr, "armature file '%s': %s\n", FileUtils::printable(configFilePath).c_str(),
                     FileUtils::printable(warning).c_str());

    // Must precede the store below, so that a display that cannot be resolved keeps the whole file
    // out.
    if (!resolveDisplays(configFilePath, &armatures)) return false;
    for (ArmatureData& armature : armatures) {
        // The name is copied first because the move on the next line takes the armature's own
        // string.
        const std::string name = armature.name;
        // A new object is made even for a known name. Holders of the old pointer keep the earlier
        // data, which is not overwritten in place.
        _armatures[name] = std::make_shared<ArmatureData>(std::move(armature));
    }
    _loadedFiles.insert(configFilePath);
    return true;
}

// The raw pointer holds no share: it may dangle once the entry is replaced or the manager
// destroyed. Code that keeps the data should use findArmatureData().
const ArmatureData* ArmatureDataManager::getArmatureData(const std::string& name) const {
    auto it = _armatures.find(name);
    return it == _armatures.end() ? nullptr : it->second.get();
}

std::shared_ptr<const ArmatureData> ArmatureDataManager::findArmatureData(const std::string& name) const {
    auto it = _armatures.find(name);
    return it == _armatures.end() ? nullptr : it->second;
}

}  // namespace cocos2d
