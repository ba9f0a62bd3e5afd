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
/// Scope: decodes PNG and TIFF files found through FileUtils (with SDL2_image), packs images of up to
/// kMaxPackedWidth x kMaxPackedHeight pixels into shared pages of kPageWidth x kPageHeight, and gives
/// larger ones a texture of their own, up to 8192 pixels a side; an image whose header claims more is refused
/// before it is decoded. A path that cannot be found or decoded gives null and one line on standard error
/// naming the file. Not covered: other image formats, asynchronous loading, unloading single images.
class TextureCache : public Ref {
public:
    /// A shared page, in pixels. Every image of the game (about 280,000 pixels, none taller than 366) fits
    /// in one with room to spare, so its sprites share one texture and batch. A page is uploaded whole when
    /// it is made, at start-up: 4 MiB of zeros for this one, against 16 MiB for a square of the same width,
    /// whose upload was an eighth of the game's start-up. Both sides stay powers of two.
    static constexpr int kPageWidth = 2048;
    static constexpr int kPageHeight = 512;
    /// The largest image packed into a shared page: as tall as a page holds with the image's extruded
    /// border and gap (TexturePage).
    static constexpr int kMaxPackedWidth = 512;
    static constexpr int kMaxPackedHeight = 509;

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
