#pragma once

#include <cstdint>
#include <vector>

#include "engine/platform/GL.h"

namespace cocos2d {

/// One GL texture shared by the labels: each label's text image sits in a slot of its own, so that labels
/// drawn one after another share a draw call.
///
/// Scope: shelf allocation in a square page of kSize pixels; a slot is as wide as its image rounded up,
/// so that text of about the same length is written again in place. Each image is written with its edge
/// pixels repeated one pixel outward, as clamping would give, so that filtering never reaches a
/// neighbour. A page belongs to the GL context current when it was made; when another context is current
/// the next instance() makes a new page and slots of the old one are no longer valid. Images larger than a
/// page, or no room left, are the caller's to draw from a texture of their own. There are kPages pages:
/// text that changes every frame keeps to a page of its own, for writing into a texture that drawing
/// queued earlier in the frame still reads makes the driver wait for that drawing. Not covered:
/// compaction.
class LabelPage {
public:
    static constexpr int kSize = 512;
    static constexpr int kPages = 2;
    /// The page of scene labels, and the page of labels whose text changes every frame.
    static constexpr int kScenePage = 0;
    static constexpr int kChangingTextPage = 1;

    /// A place in a page; `generation` tells which page it belongs to (0 for none).
    struct Slot {
        int x = 0, y = 0, width = 0, height = 0;
        unsigned generation = 0;
        int page = 0;
    };

    /// Page `which` (0 to kPages - 1) of the current GL context, made on first use; null without a
    /// current context.
    static LabelPage* instance(int which);
    /// The page that `slot` lies in, when valid().
    static LabelPage* of(const Slot& slot) { return valid(slot) ? instance(slot.page) : nullptr; }
    /// Deletes every page (with its GL texture, when its context is current). The Director calls this.
    static void destroyInstance();
    /// Whether `slot` is a place in the page that exists now.
    static bool valid(const Slot& slot);

    /// Finds a slot for an image of `width` x `height` pixels; false when the page has no room.
    bool allocate(int width, int height, Slot* slot);
    /// Gives the slot back (ignored when it is not valid).
    void release(Slot* slot);
    /// Whether an image of `width` x `height` fits the slot.
    static bool fits(const Slot& slot, int width, int height);
    /// Writes premultiplied RGBA pixels (rows from the top) at the slot's top left.
    void upload(const Slot& slot, const uint8_t* pixels, int width, int height);

    GLuint getName() const { return _name; }

private:
    LabelPage() = default;
    ~LabelPage();
    bool init();

    struct Span {
        int x, width;
    };
    struct Shelf {
        int y, height;
        std::vector<Span> used;  ///< sorted by x
    };

    void* _context = nullptr;
    GLuint _name = 0;
    unsigned _generation = 0;
    int _which = 0;
    int _nextShelfY = 0;
    std::vector<Shelf> _shelves;
    std::vector<uint8_t> _block;
};

}  // namespace cocos2d
