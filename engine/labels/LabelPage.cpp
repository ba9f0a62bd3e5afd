#include "engine/labels/LabelPage.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/platform/GLContext.h"
#include "engine/renderer/GLStateCache.h"

namespace cocos2d {

namespace {

LabelPage* g_pages[LabelPage::kPages] = {};
unsigned g_generations = 0;

/// Slots are this many pixels wide at least and grow in these steps, so that a slightly longer text
/// still fits its slot.
constexpr int kWidthStep = 32;
/// Shelves are this many pixels high at least and grow in these steps.
constexpr int kHeightStep = 4;
/// A shelf takes images up to this much lower than itself.
constexpr int kHeightSlack = 8;
/// The repeated edge around each image.
constexpr int kExtrude = 1;
static_assert(kExtrude == 1, "upload() repeats exactly one edge pixel");

int roundUp(int v, int step) {
    return (v + step - 1) / step * step;
}

}  // namespace

LabelPage* LabelPage::instance(int which) {
    if (which < 0 || which >= kPages) return nullptr;
    void* context = GLContext::current();
    if (!context) return nullptr;
    LabelPage*& page = g_pages[which];
    if (page && page->_context != context) {
        delete page;
        page = nullptr;
    }
    if (!page) {
        auto* fresh = new LabelPage();
        fresh->_which = which;
        if (!fresh->init()) {
            delete fresh;
            return nullptr;
        }
        page = fresh;
    }
    return page;
}

void LabelPage::destroyInstance() {
    for (LabelPage*& page : g_pages) {
        delete page;
        page = nullptr;
    }
}

bool LabelPage::valid(const Slot& slot) {
    if (slot.generation == 0 || slot.page < 0 || slot.page >= kPages) return false;
    const LabelPage* page = g_pages[slot.page];
    return page && slot.generation == page->_generation && page->_context == GLContext::current();
}

LabelPage::~LabelPage() {
    if (_name && _context && GLContext::current() == _context) {
        // The state cache must not believe a deleted name is still bound.
        GL::bindTexture2D(0);
        glDeleteTextures(1, &_name);
    }
}

bool LabelPage::init() {
    _context = GLContext::current();
    if (!_context) return false;
    _generation = ++g_generations;
    glGenTextures(1, &_name);
    GL::bindTexture2D(_name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Transparent from the start: the driver draws from storage it was given pixels for at full speed,
    // and calloc's pages come zeroed from the system.
    void* zeros = std::calloc(static_cast<size_t>(kSize) * kSize, 4);
    if (!zeros) return false;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kSize, kSize, 0, GL_RGBA, GL_UNSIGNED_BYTE, zeros);
    std::free(zeros);
    return true;
}

bool LabelPage::fits(const Slot& slot, int width, int height) {
    return width + 2 * kExtrude <= slot.width && height + 2 * kExtrude <= slot.height;
}

bool LabelPage::allocate(int width, int height, Slot* slot) {
    const int w = roundUp(width + 2 * kExtrude, kWidthStep);
    const int h = roundUp(height + 2 * kExtrude, kHeightStep);
    if (width <= 0 || height <= 0 || w > kSize || h > kSize) return false;
    auto take = [&](Shelf& shelf, size_t at, int x) {
        shelf.used.insert(shelf.used.begin() + static_cast<std::ptrdiff_t>(at), Span{x, w});
        *slot = Slot{x, shelf.y, w, shelf.height, _generation, _which};
        return true;
    };
    for (Shelf& shelf : _shelves) {
        if (shelf.height < h || shelf.height > h + kHeightSlack) continue;
        // The first gap wide enough, left to right.
        int x = 0;
        for (size_t i = 0; i <= shelf.used.size(); ++i) {
            const int end = i < shelf.used.size() ? shelf.used[i].x : kSize;
            if (end - x >= w) return take(shelf, i, x);
            if (i < shelf.used.size()) x = shelf.used[i].x + shelf.used[i].width;
        }
    }
    if (_nextShelfY + h > kSize) return false;
    _shelves.push_back(Shelf{_nextShelfY, h, {}});
    _nextShelfY += h;
    return take(_shelves.back(), 0, 0);
}

void LabelPage::release(Slot* slot) {
    if (slot->generation != _generation) return;
    for (Shelf& shelf : _shelves) {
        if (shelf.y != slot->y) continue;
        for (size_t i = 0; i < shelf.used.size(); ++i)
            if (shelf.used[i].x == slot->x) {
                shelf.used.erase(shelf.used.begin() + static_cast<std::ptrdiff_t>(i));
                break;
            }
    }
    *slot = Slot();
}

void LabelPage::upload(const Slot& slot, const uint8_t* pixels, int width, int height) {
    if (!valid(slot) || !fits(slot, width, height)) return;
    // The image with its edge pixels repeated outward on every side.
    const int bw = width + 2 * kExtrude;
    const int bh = height + 2 * kExtrude;
    _block.resize(static_cast<size_t>(bw) * static_cast<size_t>(bh) * 4);
    for (int by = 0; by < bh; ++by) {
        const int sy = std::clamp(by - kExtrude, 0, height - 1);
        const uint8_t* row = pixels + static_cast<size_t>(sy) * width * 4;
        uint8_t* out = &_block[static_cast<size_t>(by) * bw * 4];
        std::memcpy(out, row, 4);
        std::memcpy(out + kExtrude * 4, row, static_cast<size_t>(width) * 4);
        std::memcpy(out + (bw - 1) * 4, row + (width - 1) * 4, 4);
    }
    GL::bindTexture2D(_name);
    GLPlatform::setTightUnpacking();
    glTexSubImage2D(GL_TEXTURE_2D, 0, slot.x, slot.y, bw, bh, GL_RGBA, GL_UNSIGNED_BYTE, _block.data());
}

}  // namespace cocos2d
