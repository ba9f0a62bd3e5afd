#include "engine/textures/TexturePage.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/platform/GLContext.h"
#include "engine/renderer/GLStateCache.h"

namespace cocos2d {

namespace {

void setSampling() {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

}  // namespace

TexturePage* TexturePage::createShared(int width, int height) {
    auto* page = new TexturePage();
    page->_shared = true;
    page->_width = width;
    page->_height = height;
    if (!page->makeTexture()) {
        page->release();
        return nullptr;
    }
    // Start transparent: the gaps between images must not hold whatever the driver left there, and the
    // driver draws from storage it was given pixels for at full speed. calloc hands out pages already
    // zeroed by the system, so the megabytes cost no filling of our own.
    void* zeros = std::calloc(static_cast<size_t>(width) * static_cast<size_t>(height), 4);
    if (!zeros) {
        page->release();
        return nullptr;
    }
    GLPlatform::setTightUnpacking();
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, zeros);
    std::free(zeros);
    page->_skyline.push_back({0, 0, width});
    return page;
}

TexturePage* TexturePage::createExclusive(const uint8_t* pixels, int width, int height) {
    auto* page = new TexturePage();
    if (!page->makeTexture()) {
        page->release();
        return nullptr;
    }
    page->replace(pixels, width, height);
    return page;
}

bool TexturePage::makeTexture() {
    _context = GLContext::current();
    // The caller reports the failure, naming what the texture was for.
    if (!_context) return false;
    glGenTextures(1, &_name);
    GL::bindTexture2D(_name);
    setSampling();
    return true;
}

TexturePage::~TexturePage() {
    if (_name && _context && GLContext::current() == _context) {
        // The state cache must not believe a deleted name is still bound.
        GL::bindTexture2D(0);
        glDeleteTextures(1, &_name);
    }
}

void TexturePage::replace(const uint8_t* pixels, int width, int height) {
    if (_shared || !_name) return;
    _width = std::max(width, 1);
    _height = std::max(height, 1);
    GL::bindTexture2D(_name);
    GLPlatform::setTightUnpacking();
    if (width > 0 && height > 0 && pixels) {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    } else {
        const uint8_t clear[4] = {0, 0, 0, 0};
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, clear);
    }
}

int TexturePage::fitAt(size_t i, int w) const {
    const int left = _skyline[i].x;
    if (left + w > _width) return -1;
    int y = 0;
    int remaining = w;
    for (size_t j = i; remaining > 0 && j < _skyline.size(); ++j) {
        y = std::max(y, _skyline[j].y);
        remaining -= _skyline[j].width;
    }
    return y;
}

void TexturePage::addSkyline(size_t i, int x, int y, int w, int h) {
    _skyline.insert(_skyline.begin() + static_cast<std::ptrdiff_t>(i), Segment{x, y + h, w});
    // Cut the segments now shadowed by the new one.
    for (size_t j = i + 1; j < _skyline.size();) {
        Segment& s = _skyline[j];
        const int end = x + w;
        if (s.x >= end) break;
        const int cut = end - s.x;
        if (cut >= s.width) {
            _skyline.erase(_skyline.begin() + static_cast<std::ptrdiff_t>(j));
            continue;
        }
        s.x += cut;
        s.width -= cut;
        break;
    }
    // Join neighbours of equal height.
    for (size_t j = 0; j + 1 < _skyline.size();) {
        if (_skyline[j].y == _skyline[j + 1].y) {
            _skyline[j].width += _skyline[j + 1].width;
            _skyline.erase(_skyline.begin() + static_cast<std::ptrdiff_t>(j + 1));
        } else {
            ++j;
        }
    }
}

bool TexturePage::pack(const uint8_t* pixels, int width, int height, int* outX, int* outY) {
    if (!_shared || !_name || width <= 0 || height <= 0) return false;
    const int slotW = width + 2 * kExtrude + kGap;
    const int slotH = height + 2 * kExtrude + kGap;

    // Skyline, lowest bottom edge first (rows counted from the top), then leftmost.
    size_t best = _skyline.size();
    int bestY = 0;
    for (size_t i = 0; i < _skyline.size(); ++i) {
        const int y = fitAt(i, slotW);
        if (y < 0 || y + slotH > _height) continue;
        if (best == _skyline.size() || y < bestY) {
            best = i;
            bestY = y;
        }
    }
    if (best == _skyline.size()) return false;
    const int slotX = _skyline[best].x;
    addSkyline(best, slotX, bestY, slotW, slotH);

    // The image with its edge pixels repeated outward by kExtrude on every side, and the transparent gap
    // along the slot's right and bottom edges.
    const int bw = width + 2 * kExtrude;
    const int bh = height + 2 * kExtrude;
    std::vector<uint8_t> block(static_cast<size_t>(slotW) * static_cast<size_t>(slotH) * 4, 0);
    for (int by = 0; by < bh; ++by) {
        const int sy = std::clamp(by - kExtrude, 0, height - 1);
        for (int bx = 0; bx < bw; ++bx) {
            const int sx = std::clamp(bx - kExtrude, 0, width - 1);
            std::memcpy(&block[(static_cast<size_t>(by) * slotW + bx) * 4],
                        &pixels[(static_cast<size_t>(sy) * width + sx) * 4], 4);
        }
    }
    GL::bindTexture2D(_name);
    GLPlatform::setTightUnpacking();
    glTexSubImage2D(GL_TEXTURE_2D, 0, slotX, bestY, slotW, slotH, GL_RGBA, GL_UNSIGNED_BYTE, block.data());
    *outX = slotX + kExtrude;
    *outY = bestY + kExtrude;
    return true;
}

}  // namespace cocos2d
