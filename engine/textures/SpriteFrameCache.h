#pragma once

#include <string>
#include <unordered_map>

namespace cocos2d {

class SpriteFrame;

/// The sprite frames of the texture atlases loaded so far, by name.
///
/// Scope: one cache for the process, emptied when the Director goes (its frames hold the Director's
/// textures). Adding an atlas reads its property list (TextureAtlasReader), loads its image through the
/// Director's texture cache and checks that every frame lies inside it; adding it again does nothing. A
/// file that cannot be read, parsed or checked, or whose image cannot be loaded, is reported with one
/// line on standard error naming it, and none of its frames is added. Frames are found by name in every
/// atlas (a later atlas's frame replaces an earlier one of the same name) or within one atlas. Not
/// covered: removing single atlases, asynchronous loading.
class SpriteFrameCache {
public:
    static SpriteFrameCache* getInstance();
    static void destroyInstance();

    /// Loads the atlas at resource path `plist`, its image being the one the file names; true when it
    /// is loaded (now or before).
    bool addSpriteFramesWithFile(const std::string& plist);
    /// The same with the image at resource path `textureFile` instead of the one the file names.
    bool addSpriteFramesWithFile(const std::string& plist, const std::string& textureFile);
    bool isSpriteFramesWithFileLoaded(const std::string& plist) const;

    /// The frame (or alias) called `name` in any loaded atlas; null when none has it.
    SpriteFrame* getSpriteFrameByName(const std::string& name) const;
    /// The frame called `name` of the atlas `plist`; null when that atlas is not loaded or lacks it.
    SpriteFrame* getSpriteFrame(const std::string& plist, const std::string& name) const;
    /// Adds `frame` under `name` (retained), replacing any frame of that name.
    void addSpriteFrame(SpriteFrame* frame, const std::string& name);
    size_t getSpriteFrameCount() const { return _frames.size(); }
    /// Forgets every frame and atlas.
    void removeSpriteFrames();

private:
    SpriteFrameCache() = default;
    ~SpriteFrameCache();

    using Frames = std::unordered_map<std::string, SpriteFrame*>;  ///< each retained
    Frames _frames;
    /// The frames of each loaded atlas by its resource path.
    std::unordered_map<std::string, Frames> _atlases;
};

}  // namespace cocos2d
