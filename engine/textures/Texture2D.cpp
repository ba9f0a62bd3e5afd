/*
 * Makes textures from straight-alpha pixels, each on a page of its own, and lets their pixels be
 * replaced. Both paths premultiply a copy of the input first and then hand it to the TexturePage,
 * which supplies the GL name and page size. The texture owns one reference to its page and gives
 * it up in the destructor.
 */
#include "engine/textures/Texture2D.h"

#include <cstdint>
#include <vector>

#include "engine/textures/TexturePage.h"

namespace cocos2d {

namespace {

/// Straight-alpha RGBA to premultiplied, rounding to nearest.
std::vector<uint8_t> premultiplied(const void* pixels, int width, int height) {
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    std::vector<uint8_t> out(count * 4);
    const auto* in = static_cast<const uint8_t*>(pixels);
    for (size_t i = 0; i < count; ++i) {
        const unsigned a = in[i * 4 + 3];
        // Alpha stays as it is; only the colours are scaled. Colour 150 at alpha 100 gives 15127 /
        // 255 = 59, where plain truncation of 15000 / 255 would give 58.
        for (int c = 0; c < 3; ++c)
            out[i * 4 + c] = static_cast<uint8_t>((in[i * 4 + c] * a + 127) / 255);
        out[i * 4 + 3] = static_cast<uint8_t>(a);
    }
    return out;
}

}  // namespace

Texture2D* Texture2D::createWithRGBA(const void* pixels, int width, int height) {
    if (width < 0 || height < 0 || (width * height > 0 && !pixels)) return nullptr;
    const std::vector<uint8_t> data = premultiplied(pixels, width, height);
    TexturePage* page = TexturePage::createExclusive(data.empty() ? nullptr : data.data(), width, height);
    if (!page) return nullptr;
    auto* texture = new Texture2D();
    texture->_page = page;  // the page's creation reference becomes the texture's
    texture->_pixelsWide = width;
    texture->_pixelsHigh = height;
    texture->_contentSize = Size(static_cast<float>(width), static_cast<float>(height));
    texture->autorelease();
    return texture;
}

void Texture2D::updateWithRGBA(const void* pixels, int width, int height) {
    // A shared page also carries other images, which replacing its pixels would destroy.
    if (!_page || _page->isShared() || width < 0 || height < 0) return;
    if (width * height > 0 && !pixels) return;
    const std::vector<uint8_t> data = premultiplied(pixels, width, height);
    _page->replace(data.empty() ? nullptr : data.data(), width, height);
    _pixelsWide = width;
    _pixelsHigh = height;
    _contentSize = Size(static_cast<float>(width), static_cast<float>(height));
    // The new image fills its exclusive page, whatever its size.
    _u0 = _v0 = 0.0f;
    _u1 = _v1 = 1.0f;
}

GLuint Texture2D::getName() const {
    return _page ? _page->getName() : 0;
}

int Texture2D::getPageWide() const {
    return _page ? _page->getWidth() : 0;
}

int Texture2D::getPageHigh() const {
    return _page ? _page->getHeight() : 0;
}

Texture2D::~Texture2D() {
    if (_page) _page->release();
}

}  // namespace cocos2d
