/*
 * Turns encoded image bytes into Texture2D objects, keeping one per key so that repeated requests
 * share it. A request goes through the key lookup, the header check, decoding by SDL_image,
 * conversion to premultiplied RGBA and placement on a texture page, and is entered under its key
 * only at the end. A failure at any of these steps prints one line on standard error, returns null
 * and records nothing, so the next request for that key tries again. The cache holds one reference
 * to each texture and one to each shared page until removeAllTextures.
 */
#include "engine/textures/TextureCache.h"

#include <SDL.h>
#include <SDL_image.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/platform/FileUtils.h"
#include "engine/platform/QuietStderr.h"
#include "engine/textures/ImageHeader.h"
#include "engine/textures/Texture2D.h"
#include "engine/textures/TexturePage.h"

namespace cocos2d {

namespace {

static_assert(TextureCache::kMaxPackedHeight + 2 * TexturePage::kExtrude + TexturePage::kGap ==
                  TextureCache::kPageHeight,
              "the tallest packed image fills a page's height with its border");

/// Images claiming more than this on either side are refused before decoding: the game's largest is a
/// screen wide, and a decoder would allocate what a hostile header claims (gigabytes) before finding
/// the pixel data missing.
constexpr uint32_t kMaxImageSide = 8192;

}  // namespace

TextureCache::TextureCache() = default;

TextureCache::~TextureCache() {
    removeAllTextures();
}

// Looks only at what is already loaded. The pointer is borrowed: the cache keeps its reference, so
// a caller that needs the texture beyond removeAllTextures must retain it.
Texture2D* TextureCache::getTextureForKey(const std::string& key) const {
    auto it = _textures.find(key);
    return it == _textures.end() ? nullptr : it->second;
}

Texture2D* TextureCache::addImage(const std::string& path) {
    if (Texture2D* known = getTextureForKey(path)) return known;
    std::vector<unsigned char> bytes;
    if (!FileUtils::getInstance()->getContents(path, &bytes)) {
        std::fprintf(stderr, "TextureCache: cannot load image \"%s\": no such file in the resource folders\n",
                     path.c_str());
        return nullptr;
    }
    return addImageFromMemory(path, bytes.data(), bytes.size());
}

// The key alone decides a hit: when it is already filed, the earlier texture is returned and the
// new bytes are not looked at.
Texture2D* TextureCache::addImageFromMemory(const std::string& key, const void* bytes, size_t size) {
    if (Texture2D* known = getTextureForKey(key)) return known;
    if (!bytes || size == 0) {
        std::fprintf(stderr, "TextureCache: cannot decode image \"%s\": the file is empty\n", key.c_str());
        return nullptr;
    }
    // SDL reads memory through an int-sized window; no image the game can draw comes near that.
    if (size > static_cast<size_t>(INT_MAX)) {
        std::fprintf(stderr, "TextureCache: cannot decode image \"%s\": the file is larger than 2 GiB\n",
                     key.c_str());
        return nullptr;
    }
    // The header first: a decoder allocates what the header claims before it finds the data missing.
    ImageHeader::Info info;
    std::string why;
    if (!ImageHeader::read(static_cast<const unsigned char*>(bytes), size, &info, &why)) {
        std::fprintf(stderr, "TextureCache: cannot decode image \"%s\": %s\n", key.c_str(), why.c_str());
        return nullptr;
    }
    if (info.width > kMaxImageSide || info.height > kMaxImageSide) {
        std::fprintf(stderr,
                     "TextureCache: cannot use image \"%s\": it claims %u x %u pixels, more than %u a side\n",
                     key.c_str(), static_cast<unsigned>(info.width), static_cast<unsigned>(info.height),
                     static_cast<unsigned>(kMaxImageSide));
        return nullptr;
    }
    SDL_Surface* surface = nullptr;
    {
        // The inner block ends this object's lifetime before the failure report below writes to
        // standard error.
        QuietStderr quiet;
        if (SDL_RWops* rw = SDL_RWFromConstMem(bytes, static_cast<int>(size))) {
            surface = info.format == ImageHeader::Format::PNG ? IMG_LoadPNG_RW(rw) : IMG_LoadTIF_RW(rw);
            // The image loaders leave the stream open, so it is closed here whether or not
            // decoding worked. Closing it does not free the caller's bytes.
            SDL_RWclose(rw);
        }
    }
    if (!surface) {
        std::fprintf(stderr, "TextureCache: cannot decode image \"%s\": %s\n", key.c_str(), IMG_GetError());
        return nullptr;
    }
    Texture2D* texture = addDecoded(key, surface);
    SDL_FreeSurface(surface);
    return texture;
}

// Takes the pixels of `surface` (not its ownership), premultiplies them and files them under `key`.
Texture2D* TextureCache::addDecoded(const std::string& key, SDL_Surface* surface) {
    // RGBA32 means the bytes lie in memory as R, G, B, A on either byte order, which the alpha
    // index 3 below relies on.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
    if (!rgba) {
        std::fprintf(stderr, "TextureCache: cannot convert image \"%s\" to RGBA: %s\n", key.c_str(),
                     SDL_GetError());
        return nullptr;
    }
    const int w = rgba->w;
    const int h = rgba->h;
    if (w <= 0 || h <= 0) {
        SDL_FreeSurface(rgba);
        std::fprintf(stderr, "TextureCache: cannot use image \"%s\": it has no pixels\n", key.c_str());
        return nullptr;
    }
    std::vector<uint8_t> pixels(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    SDL_LockSurface(rgba);
    for (int y = 0; y < h; ++y) {
        // Rows are stepped by pitch because SDL may pad them; the output is packed tightly at four
        // bytes a pixel.
        const auto* row = static_cast<const uint8_t*>(rgba->pixels) + static_cast<size_t>(y) * rgba->pitch;
        uint8_t* out = &pixels[static_cast<size_t>(y) * w * 4];
        for (int x = 0; x < w; ++x) {
            const unsigned a = row[x * 4 + 3];
            // Adding 127 before dividing rounds to nearest: 200 at alpha 128 gives 25727 / 255 =
            // 100, at alpha 255 it stays 200, and at alpha 0 it becomes 0.
            for (int c = 0; c < 3; ++c)
                out[x * 4 + c] = static_cast<uint8_t>((row[x * 4 + c] * a + 127) / 255);
            out[x * 4 + 3] = static_cast<uint8_t>(a);
        }
    }
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);

    TexturePage* page = nullptr;
    int px = 0, py = 0;
    // Both sides must fit for packing. Otherwise px and py stay 0, as the image starts at the
    // corner of its own page.
    if (w <= kMaxPackedWidth && h <= kMaxPackedHeight) {
        for (TexturePage* candidate : _pages) {
            if (candidate->pack(pixels.data(), w, h, &px, &py)) {
                page = candidate;
                break;
            }
        }
        if (!page) {
            TexturePage* fresh = TexturePage::createShared(kPageWidth, kPageHeight);
            if (fresh && fresh->pack(pixels.data(), w, h, &px, &py)) {
                _pages.push_back(fresh);  // the cache keeps the creation reference
                page = fresh;
            } else if (fresh) {
                // A new page that could not take the image was never listed, so its only reference
                // is dropped here.
                fresh->release();
            }
        }
        // A shared page is thus held by the list and by each of its textures. An exclusive page is
        // not listed, and its creation reference passes straight to the texture.
        if (page) page->retain();  // the texture's own reference
    } else {
        page = TexturePage::createExclusive(pixels.data(), w, h);
    }
    if (!page) {
        std::fprintf(stderr,
                     "TextureCache: cannot make a GL texture for image \"%s\": no current GL context\n",
                     key.c_str());
        return nullptr;
    }

    auto* texture = new Texture2D();
    texture->_page = page;
    texture->_path = key;
    texture->_pixelsWide = w;
    texture->_pixelsHigh = h;
    texture->_contentSize = Size(static_cast<float>(w), static_cast<float>(h));
    const auto pw = static_cast<float>(page->getWidth());
    const auto ph = static_cast<float>(page->getHeight());
    // Pixel edges become fractions of the page: an image 128 wide at px 64 on a page 1024 wide
    // spans u 0.0625 to 0.1875.
    texture->_u0 = static_cast<float>(px) / pw;
    texture->_v0 = static_cast<float>(py) / ph;
    texture->_u1 = static_cast<float>(px + w) / pw;
    texture->_v1 = static_cast<float>(py + h) / ph;
    _textures[key] = texture;  // the cache keeps the creation reference
    return texture;
}

// Drops only the cache's references. A texture retained elsewhere lives on along with its page,
// but a later request for its key loads a new one.
void TextureCache::removeAllTextures() {
    for (auto& entry : _textures)
        entry.second->release();
    _textures.clear();
    for (TexturePage* page : _pages)
        page->release();
    _pages.clear();
}

}  // namespace cocos2d
