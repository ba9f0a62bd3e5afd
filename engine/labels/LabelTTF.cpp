#include "engine/labels/LabelTTF.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/labels/FontCache.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/Renderer.h"
#include "engine/textures/Texture2D.h"

namespace cocos2d {

namespace {

int wrappedAlign(TextHAlignment h) {
    switch (h) {
        case TextHAlignment::LEFT:
            return TTF_WRAPPED_ALIGN_LEFT;
        case TextHAlignment::RIGHT:
            return TTF_WRAPPED_ALIGN_RIGHT;
        case TextHAlignment::CENTER:
            break;
    }
    return TTF_WRAPPED_ALIGN_CENTER;
}

/// Where a block of `inner` pixels starts in a span of `outer` pixels (negative: it is clipped).
int placeIn(int outer, int inner, int align /* 0 start, 1 middle, 2 end */) {
    if (align == 0) return 0;
    if (align == 2) return outer - inner;
    return (outer - inner) / 2;
}

/// The straight-alpha image `pixels` of w x h, grown by `r` on every side with the white text laid over a
/// black outline: each pixel's outline is the most text alpha within `r` pixels of it.
std::vector<uint8_t> outlined(const std::vector<uint8_t>& pixels, int w, int h, int r) {
    const int ow = w + 2 * r, oh = h + 2 * r;
    std::vector<uint8_t> out(static_cast<size_t>(ow) * static_cast<size_t>(oh) * 4, 0);
    // The rim is the largest alpha within the disc dx^2 + dy^2 <= r^2 + r around each pixel. Row by row
    // the disc is a run of half-width reach[dy]: the largest alpha of each run, taken once per row and
    // half-width over the padded image, then the largest of the disc's rows, give the same maximum as
    // every tap of the disc, at a fraction of the taps.
    std::vector<int> reach(static_cast<size_t>(2 * r + 1));
    for (int dy = -r; dy <= r; ++dy) {
        int k = 0;
        while (k + 1 <= r && (k + 1) * (k + 1) + dy * dy <= r * r + r)
            ++k;
        reach[static_cast<size_t>(dy + r)] = k;
    }
    // alpha of the image padded by r on every side, then for each half-width k in 0..r the largest over
    // [x - k, x + k] of each padded row.
    const size_t plane = static_cast<size_t>(ow) * static_cast<size_t>(oh);
    std::vector<uint8_t> alpha(plane, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            alpha[static_cast<size_t>(y + r) * ow + (x + r)] =
                pixels[(static_cast<size_t>(y) * w + x) * 4 + 3];
    std::vector<uint8_t> runs(plane * static_cast<size_t>(r + 1), 0);
    std::copy(alpha.begin(), alpha.end(), runs.begin());
    for (int k = 1; k <= r; ++k) {
        const uint8_t* narrower = &runs[plane * static_cast<size_t>(k - 1)];
        uint8_t* wider = &runs[plane * static_cast<size_t>(k)];
        for (int y = 0; y < oh; ++y)
            for (int x = 0; x < ow; ++x) {
                const size_t i = static_cast<size_t>(y) * ow + x;
                uint8_t m = narrower[i];
                if (x - k >= 0) m = std::max(m, alpha[i - static_cast<size_t>(k)]);
                if (x + k < ow) m = std::max(m, alpha[i + static_cast<size_t>(k)]);
                wider[i] = m;
            }
    }
    for (int y = 0; y < oh; ++y) {
        for (int x = 0; x < ow; ++x) {
            unsigned rim = 0;
            for (int dy = -r; dy <= r; ++dy) {
                const int sy = y + dy;
                if (sy < 0 || sy >= oh) continue;
                const uint8_t* run = &runs[plane * static_cast<size_t>(reach[static_cast<size_t>(dy + r)])];
                rim = std::max<unsigned>(rim, run[static_cast<size_t>(sy) * ow + x]);
            }
            const unsigned a = alpha[static_cast<size_t>(y) * ow + x];
            // White text over the black rim, both straight alpha 0..255.
            const unsigned all = a + rim * (255 - a) / 255;
            uint8_t* o = &out[(static_cast<size_t>(y) * ow + x) * 4];
            const auto grey = static_cast<uint8_t>(all ? (255 * a + all / 2) / all : 0);
            o[0] = o[1] = o[2] = grey;
            o[3] = static_cast<uint8_t>(all);
        }
    }
    return out;
}

}  // namespace

LabelTTF::LabelTTF() {
    _anchorPoint = Vec2(0.5f, 0.5f);
}

LabelTTF::~LabelTTF() {
    if (_texture) _texture->release();
    releaseSlot();
}

void LabelTTF::releaseSlot() {
    if (LabelPage* page = LabelPage::of(_slot)) page->release(&_slot);
    _slot = LabelPage::Slot();
}

bool LabelTTF::placeInPage(const std::vector<uint8_t>& pixels, int width, int height) {
    LabelPage* page = LabelPage::instance(_page);
    if (!page) return false;
    if (LabelPage::of(_slot) != page || !LabelPage::fits(_slot, width, height)) {
        releaseSlot();
        if (!page->allocate(width, height, &_slot)) return false;
    }
    // Premultiplied, rounding to nearest, as every texture of the engine is.
    std::vector<uint8_t> premultiplied(pixels.size());
    for (size_t i = 0; i + 3 < pixels.size(); i += 4) {
        const unsigned a = pixels[i + 3];
        for (size_t c = 0; c < 3; ++c)
            premultiplied[i + c] = static_cast<uint8_t>((pixels[i + c] * a + 127) / 255);
        premultiplied[i + 3] = static_cast<uint8_t>(a);
    }
    page->upload(_slot, premultiplied.data(), width, height);
    _imageWidth = width;
    _imageHeight = height;
    return true;
}

LabelTTF* LabelTTF::create(const std::string& string, const std::string& fontName, float fontSize,
                           const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment) {
    auto* label = new LabelTTF();
    if (!label->init(string, fontName, fontSize, dimensions, hAlignment, vAlignment)) {
        delete label;
        return nullptr;
    }
    label->autorelease();
    return label;
}

bool LabelTTF::init(const std::string& string, const std::string& fontName, float fontSize,
                    const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment) {
    if (!Node::init()) return false;
    std::string why;
    TTF_Font* font = FontCache::getInstance()->openNamed(fontName, fontSize, &why);
    if (!font) {
        std::fprintf(stderr, "LabelTTF: %s\n", why.c_str());
        return false;
    }
    _font = font;
    _fontName = fontName;
    _fontSize = fontSize;
    _dimensions = Size(std::max(0.0f, dimensions.width), std::max(0.0f, dimensions.height));
    _hAlignment = hAlignment;
    _vAlignment = vAlignment;
    _string = string;
    renderText();
    return true;
}

void LabelTTF::setString(const std::string& text) {
    if (text == _string) return;
    _string = text;
    _textDirty = true;
    if (!_renderWhenDrawn) renderText();
}

void LabelTTF::setRenderedWhenDrawn(bool whenDrawn) {
    _renderWhenDrawn = whenDrawn;
    if (!whenDrawn && _textDirty) renderText();
}

void LabelTTF::setSharedPage(int page) {
    if (page == _page || page < 0 || page >= LabelPage::kPages) return;
    _page = page;
    if (LabelPage::valid(_slot)) renderText();
}

void LabelTTF::enableOutline(int pixels) {
    const int outline = std::clamp(pixels, 0, 8);
    if (outline == _outline) return;
    _outline = outline;
    renderText();
}

void LabelTTF::setColor(const Color3B& color) {
    Node::setColor(color);
    updateQuad();
}

void LabelTTF::setOpacity(GLubyte opacity) {
    Node::setOpacity(opacity);
    updateQuad();
}

// Renders the text in white into the label's own texture (colour and opacity tint it when drawn) and
// sizes the label: the box of `_dimensions` where given, the text's own extent otherwise.
void LabelTTF::renderText() {
    _textDirty = false;
    const int boxW = static_cast<int>(std::ceil(_dimensions.width));
    const int boxH = static_cast<int>(std::ceil(_dimensions.height));
    if (_string.empty() || !_font) {
        if (_texture) {
            _texture->release();
            _texture = nullptr;
        }
        releaseSlot();
        setContentSize(Size(static_cast<float>(boxW), static_cast<float>(boxH)));
        updateQuad();
        return;
    }

    auto* font = static_cast<TTF_Font*>(_font);
    // The font is shared by every label of this file and size: set its line alignment for this text.
    TTF_SetFontWrappedAlign(font, wrappedAlign(_hAlignment));
    const SDL_Color white = {255, 255, 255, 255};
    SDL_Surface* rendered =
        TTF_RenderUTF8_Blended_Wrapped(font, _string.c_str(), white, static_cast<Uint32>(boxW));
    SDL_Surface* text = rendered ? SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_RGBA32, 0) : nullptr;
    if (rendered) SDL_FreeSurface(rendered);
    if (!text) {
        std::fprintf(stderr, "LabelTTF: cannot render \"%s\" in font \"%s\": %s\n", _string.c_str(),
                     _fontName.c_str(), TTF_GetError());
        return;
    }
    ++_renderCount;

    const int w = boxW > 0 ? boxW : text->w;
    const int h = boxH > 0 ? boxH : text->h;
    const int hAlign = _hAlignment == TextHAlignment::LEFT ? 0 : _hAlignment == TextHAlignment::RIGHT ? 2 : 1;
    const int vAlign = _vAlignment == TextVAlignment::TOP ? 0 : _vAlignment == TextVAlignment::BOTTOM ? 2 : 1;
    const int ox = placeIn(w, text->w, hAlign);
    const int oy = placeIn(h, text->h, vAlign);

    // The text block placed in the box, rows from the top, clipped to the box.
    std::vector<uint8_t> pixels(static_cast<size_t>(w) * static_cast<size_t>(h) * 4, 0);
    SDL_LockSurface(text);
    for (int y = 0; y < text->h; ++y) {
        const int by = y + oy;
        if (by < 0 || by >= h) continue;
        const int x0 = std::max(0, -ox);
        const int x1 = std::min(text->w, w - ox);
        if (x1 <= x0) continue;
        const auto* row = static_cast<const uint8_t*>(text->pixels) + static_cast<size_t>(y) * text->pitch;
        std::memcpy(&pixels[(static_cast<size_t>(by) * w + (x0 + ox)) * 4], row + x0 * 4,
                    static_cast<size_t>(x1 - x0) * 4);
    }
    SDL_UnlockSurface(text);
    SDL_FreeSurface(text);
    const int iw = w + 2 * _outline, ih = h + 2 * _outline;
    if (_outline > 0) pixels = outlined(pixels, w, h, _outline);

    if (placeInPage(pixels, iw, ih)) {
        if (_texture) {
            _texture->release();
            _texture = nullptr;
        }
    } else {
        // A texture of its own, with sides of powers of two as every other texture of the game has (a
        // software GL driver compiles a drawing variant of its own for other lengths, tens of milliseconds
        // at a first start); the text at its top left, the rest transparent.
        int tw = 1, th = 1;
        while (tw < iw)
            tw *= 2;
        while (th < ih)
            th *= 2;
        std::vector<uint8_t> padded(static_cast<size_t>(tw) * static_cast<size_t>(th) * 4, 0);
        for (int y = 0; y < ih; ++y)
            std::memcpy(&padded[static_cast<size_t>(y) * tw * 4], &pixels[static_cast<size_t>(y) * iw * 4],
                        static_cast<size_t>(iw) * 4);
        _imageWidth = iw;
        _imageHeight = ih;
        releaseSlot();
        if (_texture) {
            _texture->updateWithRGBA(padded.data(), tw, th);
        } else {
            _texture = Texture2D::createWithRGBA(padded.data(), tw, th);
            if (_texture) {
                _texture->retain();
            } else {
                std::fprintf(stderr, "LabelTTF: cannot make a texture for \"%s\": no current GL context\n",
                             _string.c_str());
            }
        }
    }
    setContentSize(Size(static_cast<float>(w), static_cast<float>(h)));
    updateQuad();
}

void LabelTTF::updateQuad() {
    // The outline reaches past the content box by its width on every side.
    const float r = static_cast<float>(_outline);
    const float w = _contentSize.width + r;
    const float h = _contentSize.height + r;
    _quad.bl.vertices = {-r, -r, 0.0f};
    _quad.br.vertices = {w, -r, 0.0f};
    _quad.tl.vertices = {-r, h, 0.0f};
    _quad.tr.vertices = {w, h, 0.0f};
    // Row 0 of the text image is its top row, at v = 0 (at the slot's first row in the shared page).
    float u0 = 0.0f, v0 = 0.0f, u1 = 1.0f, v1 = 1.0f;
    if (LabelPage::valid(_slot)) {
        const float size = static_cast<float>(LabelPage::kSize);
        u0 = static_cast<float>(_slot.x + 1) / size;
        v0 = static_cast<float>(_slot.y + 1) / size;
        u1 = static_cast<float>(_slot.x + 1 + _imageWidth) / size;
        v1 = static_cast<float>(_slot.y + 1 + _imageHeight) / size;
    } else if (_texture && _texture->getPixelsWide() > 0 && _texture->getPixelsHigh() > 0) {
        u1 = static_cast<float>(_imageWidth) / static_cast<float>(_texture->getPixelsWide());
        v1 = static_cast<float>(_imageHeight) / static_cast<float>(_texture->getPixelsHigh());
    }
    _quad.tl.texCoords = {u0, v0};
    _quad.bl.texCoords = {u0, v1};
    _quad.tr.texCoords = {u1, v0};
    _quad.br.texCoords = {u1, v1};
    // Premultiplied by opacity, as the texture is.
    const unsigned o = _opacity;
    const Color4B c(static_cast<GLubyte>(_color.r * o / 255), static_cast<GLubyte>(_color.g * o / 255),
                    static_cast<GLubyte>(_color.b * o / 255), static_cast<GLubyte>(o));
    _quad.bl.colors = _quad.br.colors = _quad.tl.colors = _quad.tr.colors = c;
}

void LabelTTF::draw(Renderer* renderer, const Mat4& transform, uint32_t /*flags*/) {
    if (!_visible || _opacity == 0 || !renderer) return;
    // A text set since the last render (rendered when drawn), or a slot of a page made for another
    // context, which is gone: the text goes into the page of this one.
    if (_textDirty || (!_texture && _slot.generation != 0 && !LabelPage::valid(_slot))) renderText();
    const bool inPage = LabelPage::valid(_slot);
    if (!_texture && !inPage) return;
    GLProgram* program =
        GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR);
    if (!program) return;
    const GLuint name = inPage ? LabelPage::of(_slot)->getName() : _texture->getName();
    _command.init(_globalZOrder, name, program, BlendFunc::ALPHA_PREMULTIPLIED, &_quad, 1, transform);
    renderer->addCommand(&_command);
}

}  // namespace cocos2d
