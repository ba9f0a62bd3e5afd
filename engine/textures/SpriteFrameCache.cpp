/*
 * Loads texture atlases into sprite frames and looks them up by name. Loading runs in a fixed
 * order: read the list, parse it, load the image, check the frames against it, and only then fill
 * the maps. Each name of a loaded atlas goes into two of them, the atlas's own map in _atlases and
 * the shared _frames, and each entry holds its own reference. removeSpriteFrames, which the
 * destructor also calls, gives them all back together.
 */
#include "engine/textures/SpriteFrameCache.h"

#include <cstdio>
#include <vector>

#include "engine/platform/FileUtils.h"
#include "engine/scene/Director.h"
#include "engine/textures/SpriteFrame.h"
#include "engine/textures/Texture2D.h"
#include "engine/textures/TextureAtlasReader.h"
#include "engine/textures/TextureCache.h"

namespace cocos2d {

namespace {
SpriteFrameCache* g_instance = nullptr;

void releaseAll(std::unordered_map<std::string, SpriteFrame*>* frames) {
    for (auto& entry : *frames)
        entry.second->release();
    frames->clear();
}
}  // namespace

SpriteFrameCache* SpriteFrameCache::getInstance() {
    if (!g_instance) g_instance = new SpriteFrameCache();
    return g_instance;
}

void SpriteFrameCache::destroyInstance() {
    // The destructor gives back the frames' references; a later getInstance starts with an empty
    // cache, and pointers to the old one are dangling.
    delete g_instance;
    g_instance = nullptr;
}

SpriteFrameCache::~SpriteFrameCache() {
    removeSpriteFrames();
}

bool SpriteFrameCache::isSpriteFramesWithFileLoaded(const std::string& plist) const {
    return _atlases.count(plist) != 0;
}

bool SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist) {
    return addSpriteFramesWithFile(plist, std::string());
}

bool SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist, const std::string& textureFile) {
    // The key is the plist path alone, so a repeat call with a different textureFile returns true
    // and keeps the first image.
    if (isSpriteFramesWithFileLoaded(plist)) return true;
    auto fail = [&plist](const std::string& why) {
        std::fprintf(stderr, "texture atlas '%s': %s\n", FileUtils::printable(plist).c_str(),
                     FileUtils::printable(why).c_str());
        return false;
    };
    std::vector<unsigned char> bytes;
    if (!FileUtils::getInstance()->getContents(plist, &bytes))
        return fail("cannot be read (not found in the resource folders)");
    AtlasData atlas;
    std::string error;
    if (!TextureAtlasReader::parse(reinterpret_cast<const char*>(bytes.data()), bytes.size(), plist, &atlas,
                                   &error))
        return fail(error);
    const std::string imagePath = textureFile.empty() ? atlas.imagePath : textureFile;
    Director* director = Director::peekInstance();
    TextureCache* textures = director ? director->getTextureCache() : nullptr;
    if (!textures) return fail("no texture cache to load its image '" + imagePath + "' into");
    if (!FileUtils::getInstance()->isFileExist(imagePath))
        return fail("its image '" + imagePath + "' is missing");
    // The texture cache names the image on standard error when it cannot decode it.
    Texture2D* texture = textures->addImage(imagePath);
    if (!texture) return false;
    if (!TextureAtlasReader::checkAgainstImage(atlas, texture->getContentSize(), &error)) return fail(error);

    // The entry is created only now, after the last check, because its mere presence marks the
    // atlas as loaded; a failed attempt can thus be repeated.
    Frames& own = _atlases[plist];
    for (const AtlasFrameData& data : atlas.frames) {
        SpriteFrame* frame =
            SpriteFrame::create(texture, data.rect, data.rotated, data.offset, data.originalSize);
        std::vector<std::string> names{data.name};
        names.insert(names.end(), data.aliases.begin(), data.aliases.end());
        for (const std::string& name : names) {
            // One reference per map entry: a frame with one alias ends up with four, two names in
            // two maps. The reference from create is autoreleased and does not count.
            frame->retain();
            auto [it, added] = own.emplace(name, frame);
            if (!added) {
                it->second->release();
                it->second = frame;
            }
            addSpriteFrame(frame, name);
        }
    }
    return true;
}

void SpriteFrameCache::addSpriteFrame(SpriteFrame* frame, const std::string& name) {
    if (!frame) return;
    // Retained before the old entry is released, so that adding the same frame again under its
    // name cannot destroy it in between.
    frame->retain();
    auto [it, added] = _frames.emplace(name, frame);
    if (!added) {
        it->second->release();
        it->second = frame;
    }
}

SpriteFrame* SpriteFrameCache::getSpriteFrameByName(const std::string& name) const {
    auto it = _frames.find(name);
    return it == _frames.end() ? nullptr : it->second;
}

SpriteFrame* SpriteFrameCache::getSpriteFrame(const std::string& plist, const std::string& name) const {
    auto atlas = _atlases.find(plist);
    if (atlas == _atlases.end()) return nullptr;
    auto it = atlas->second.find(name);
    return it == atlas->second.end() ? nullptr : it->second;
}

void SpriteFrameCache::removeSpriteFrames() {
    releaseAll(&_frames);
    for (auto& atlas : _atlases)
        releaseAll(&atlas.second);
    _atlases.clear();
}

}  // namespace cocos2d
