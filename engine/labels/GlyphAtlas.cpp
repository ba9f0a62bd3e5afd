#include "engine/labels/GlyphAtlas.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/labels/FontCache.h"
#include "engine/textures/Texture2D.h"

namespace cocos2d {

namespace {
/// Width of the texture; rows of cells are added until every glyph has a place.
constexpr int kTextureWidth = 256;
/// Transparent pixels between cells, so that filtering never reaches a neighbour.
constexpr int kGap = 1;
}  // namespace

std::unique_ptr<GlyphAtlas> GlyphAtlas::create(const std::string& fontName, float fontSize,
                                               const char* characters) {
    std::string why;
    TTF_Font* font = FontCache::getInstance()->openNamed(fontName, fontSize, &why);
    if (!font) {
        std::fprintf(stderr, "GlyphAtlas: %s\n", why.c_str());
        return nullptr;
    }
    // std::make_unique cannot reach the private constructor.
    std::unique_ptr<GlyphAtlas> atlas(new GlyphAtlas());
    if (!atlas->init(font, characters ? characters : "")) return nullptr;
    return atlas;
}

GlyphAtlas::~GlyphAtlas() {
    if (_texture) _texture->release();
}

bool GlyphAtlas::has(char c) const {
    // The cast keeps bytes from 128 up positive where char is signed, so they land beyond the 95
    // entries; 'A' is 65 - 32 = entry 33.
    const int i = static_cast<unsigned char>(c) - kFirst;
    return i >= 0 && i < kGlyphs && _glyphs[i].present;
}

bool GlyphAtlas::init(void* fontHandle, const char* characters) {
    auto* font = static_cast<TTF_Font*>(fontHandle);
    _font = font;
    _height = TTF_FontHeight(font);
    _lineSkip = TTF_FontLineSkip(font);
    bool wanted[kGlyphs] = {};
    for (const char* p = characters; *p; ++p) {
        const int i = static_cast<unsigned char>(*p) - kFirst;
        if (i >= 0 && i < kGlyphs) wanted[i] = true;
    }
    const SDL_Color white = {255, 255, 255, 255};

    // Each glyph as SDL_ttf renders it alone, converted to RGBA rows from the top.
    std::vector<SDL_Surface*> cells(kLast - kFirst + 1, nullptr);
    int x = 0, y = 0;
    for (int c = kFirst; c <= kLast; ++c) {
        Glyph& glyph = _glyphs[c - kFirst];
        if (!wanted[c - kFirst]) continue;
        int minX = 0, maxX = 0, minY = 0, maxY = 0, advance = 0;
        if (!TTF_GlyphIsProvided32(font, static_cast<Uint32>(c)) ||
            TTF_GlyphMetrics32(font, static_cast<Uint32>(c), &minX, &maxX, &minY, &maxY, &advance) != 0)
            continue;
        glyph.advance = advance;
        // A glyph reaching left of its origin is rendered from its leftmost pixel.
        glyph.offset = std::min(0, minX);
        glyph.present = true;
        if (c == ' ') continue;  // nothing to draw: only the advance counts
        SDL_Surface* rendered = TTF_RenderGlyph32_Blended(font, static_cast<Uint32>(c), white);
        SDL_Surface* cell =
            rendered ? SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_RGBA32, 0) : nullptr;
        if (rendered) SDL_FreeSurface(rendered);
        if (!cell) continue;
        cells[c - kFirst] = cell;
        glyph.width = std::min(cell->w, kTextureWidth - 2 * kGap);
        if (x + kGap + glyph.width + kGap > kTextureWidth) {
            x = 0;
            y += kGap + _height;
        }
        glyph.x = x + kGap;
        glyph.y = y + kGap;
        x = glyph.x + glyph.width;
    }
    _textureWidth = kTextureWidth;
    // Both sides powers of two, as the sprites' page has: a software GL driver (llvmpipe) compiles a
    // drawing variant of its own for a texture that has a side of another length, a few tens of
    // milliseconds at the first start. The rows past the last glyphs' gap stay transparent.
    _textureHeight = 1;
    while (_textureHeight < y + kGap + _height + kGap)
        _textureHeight *= 2;

    std::vector<uint8_t> pixels(static_cast<size_t>(_textureWidth) * _textureHeight * 4, 0);
    for (int c = kFirst; c <= kLast; ++c) {
        SDL_Surface* cell = cells[c - kFirst];
        if (!cell) continue;
        const Glyph& glyph = _glyphs[c - kFirst];
        SDL_LockSurface(cell);
        const int rows = std::min(cell->h, _height);
        for (int row = 0; row < rows; ++row)
            std::memcpy(&pixels[(static_cast<size_t>(glyph.y + row) * _textureWidth + glyph.x) * 4],
                        static_cast<const uint8_t*>(cell->pixels) + static_cast<size_t>(row) * cell->pitch,
                        static_cast<size_t>(glyph.width) * 4);
        SDL_UnlockSurface(cell);
        SDL_FreeSurface(cell);
    }
    measureAdvances();
    _texture = Texture2D::createWithRGBA(pixels.data(), _textureWidth, _textureHeight);
    if (!_texture) {
        std::fprintf(stderr, "GlyphAtlas: cannot make the glyph texture: no current GL context\n");
        return false;
    }
    _texture->retain();
    return true;
}

// SDL_ttf's own layout moves the pen by fractions of a pixel (26.6 fixed point), which the glyph
// metrics round up: each advance is measured as the width 64 of them add to a line of one glyph.
void GlyphAtlas::measureAdvances() {
    auto* font = static_cast<TTF_Font*>(_font);
    for (int i = 0; i < kGlyphs; ++i) {
        Glyph& glyph = _glyphs[i];
        if (!glyph.present) continue;
        // The fallback, kept when measuring fails or the long line comes out no wider than one
        // glyph.
        glyph.advance64 = glyph.advance * 64;
        char line[66];
        std::memset(line, kFirst + i, 65);
        line[65] = 0;
        int one = 0, many = 0, h = 0;
        // line + 64 is the last character alone. Subtracting its width leaves 64 advances in
        // pixels, which is the same number as one advance in 64ths: 489 - 9 = 480, or 7.5 pixels.
        if (TTF_SizeUTF8(font, line + 64, &one, &h) == 0 && TTF_SizeUTF8(font, line, &many, &h) == 0 &&
            many > one)
            glyph.advance64 = many - one;
    }
}

GLuint GlyphAtlas::getName() const {
    return _texture ? _texture->getName() : 0;
}

float GlyphAtlas::widthOf(const char* text) const {
    int pen = 0;
    for (const char* p = text; *p; ++p) {
        const int c = static_cast<unsigned char>(*p);
        if (c < kFirst || c > kLast || !_glyphs[c - kFirst].present) continue;
        pen += _glyphs[c - kFirst].advance64;
    }
    // Rounds up to whole pixels: 448 gives 7, 449 gives 8.
    return static_cast<float>((pen + 63) / 64);
}

int GlyphAtlas::layOut(const char* text, float left, float top, const Color4B& color, V3F_C4B_T2F_Quad* quads,
                       int capacity) const {
    const float tw = static_cast<float>(_textureWidth), th = static_cast<float>(_textureHeight);
    const float h = static_cast<float>(_height);
    int pen = 0, written = 0;  // the pen in 64ths of a pixel
    for (const char* p = text; *p && written < capacity; ++p) {
        const int c = static_cast<unsigned char>(*p);
        if (c < kFirst || c > kLast || !_glyphs[c - kFirst].present) continue;
        const Glyph& glyph = _glyphs[c - kFirst];
        // A space has width 0 and uses no quad, so the count returned can be less than the
        // characters laid out.
        if (glyph.width > 0) {
            V3F_C4B_T2F_Quad& quad = quads[written++];
            // Only the position drops the fraction; the pen keeps it. With advances of 480, glyphs
            // start at 0, 7, 15 and 22, so rounding errors do not add up.
            const float x0 = left + static_cast<float>(pen / 64 + glyph.offset);
            const float x1 = x0 + static_cast<float>(glyph.width);
            quad.tl.vertices = {x0, top, 0.0f};
            quad.tr.vertices = {x1, top, 0.0f};
            quad.bl.vertices = {x0, top - h, 0.0f};
            quad.br.vertices = {x1, top - h, 0.0f};
            // Rows of the texture run from its top at v = 0.
            const float u0 = static_cast<float>(glyph.x) / tw,
                        u1 = static_cast<float>(glyph.x + glyph.width) / tw;
            // Spans the font's full height to match the quad; rows that a shorter surface left
            // unfilled are transparent.
            const float v0 = static_cast<float>(glyph.y) / th,
                        v1 = static_cast<float>(glyph.y + _height) / th;
            quad.tl.texCoords = {u0, v0};
            quad.tr.texCoords = {u1, v0};
            quad.bl.texCoords = {u0, v1};
            quad.br.texCoords = {u1, v1};
            quad.tl.colors = quad.tr.colors = quad.bl.colors = quad.br.colors = color;
        }
        pen += glyph.advance64;
    }
    return written;
}

}  // namespace cocos2d
