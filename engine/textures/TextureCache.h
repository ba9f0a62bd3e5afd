#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "engine/base/Ref.h"

struct SDL_Surface;

namespace cocos2d {

class Texture2D;
class TexturePage;

/// Images by resource path, each loaded once.
///
/// Scope: decodes PNG and TIFF files found through FileUtils (with SDL2_image), packs images up to
/// 512 x 512 pixels into shared pages of 2048 x 512, and gives larger ones a texture of their own, up to
/// 8192 pixels a side; an image whose header claims more is refused before it is decoded. A path that
/// cannot be found or decoded gives null and one line on standard error naming the file. Not covered:
/// other image formats, asynchronous loading, unloading single images.
class TextureCache : public Ref {
public:
    TextureCache();
    ~TextureCache() override;

    /// The texture of the image at `path` (relative to the resource folder), loading it on first use;
    /// null when it cannot be loaded.
    Texture2D* addImage(const std::string& path);
    /// The texture of an image decoded from `bytes` (an encoded file held in memory, such as a particle
    /// file's embedded image), cached under `key`; null when it cannot be decoded.
    Texture2D* addImageFromMemory(const std::string& key, const void* bytes, size_t size);
    /// The texture cached under `key`, or null.
    Texture2D* getTextureForKey(const std::string& key) const;
    void removeAllTextures();
    /// Number of GL textures holding packed images.
    size_t getPageCount() const { return _pages.size(); }

private:
    Texture2D* addDecoded(const std::string& key, ::SDL_Surface* surface);

    std::unordered_map<std::string, Texture2D*> _textures;
    std::vector<TexturePage*> _pages;
};

}  // namespace cocos2d
