#pragma once

#include <memory>
#include <string>

#include "engine/base/Color.h"
#include "engine/base/VertexTypes.h"
#include "engine/platform/GL.h"

namespace cocos2d {

class Texture2D;

/// Chosen glyphs of one TrueType font and size, rasterised once into a texture of their own, and lines of
/// text laid out as one textured quad per glyph.
///
/// Scope: for text that changes often (figures): laying text out writes quads and nothing else, so it
/// neither rasterises, uploads nor allocates. Each glyph is rendered as SDL_ttf renders it alone (white,
/// blended), in a cell of the font's height whose top is the line's top; glyphs are placed where
/// SDL_ttf's own layout puts them, at the pen position rounded down with advances in 64ths of a pixel
/// (measured once, when the atlas is made), so a line looks as the same text rendered whole by a
/// LabelTTF: to the pixel, but for pairs that the font kerns, which stand up to a pixel apart. Characters
/// that are not in the atlas are skipped. Not covered: glyphs outside printable ASCII, wrapping, alignment,
/// several lines per call.
class GlyphAtlas {
public:
    static constexpr char kFirst = ' ';
    static constexpr char kLast = '~';

    /// The atlas of the printable ASCII `characters` of `fontName` (as LabelTTF resolves it) at
    /// `fontSize` points; null, with one line on standard error, when the font cannot be used or there is
    /// no current GL context.
    static std::unique_ptr<GlyphAtlas> create(const std::string& fontName, float fontSize,
                                              const char* characters);
    ~GlyphAtlas();
    GlyphAtlas(const GlyphAtlas&) = delete;
    GlyphAtlas& operator=(const GlyphAtlas&) = delete;

    /// Writes the quads of `text` (up to `capacity` of them) with the line's top-left corner at (`left`,
    /// `top`) in points, y up, tinted by `color` (premultiplied); returns the quads written.
    int layOut(const char* text, float left, float top, const Color4B& color, V3F_C4B_T2F_Quad* quads,
               int capacity) const;
    /// The width of `text` laid out, in points.
    float widthOf(const char* text) const;
    /// The height of a line as a LabelTTF's box has it (the font's line skip), in points; the glyphs fill
    /// its top rows.
    float lineHeight() const { return static_cast<float>(_lineSkip); }
    /// Whether `c` has a glyph in the atlas.
    bool has(char c) const;

    /// The GL texture holding the glyphs.
    GLuint getName() const;

private:
    GlyphAtlas() = default;
    bool init(void* font, const char* characters);
    void measureAdvances();
    static constexpr int kGlyphs = kLast - kFirst + 1;

    struct Glyph {
        bool present = false;
        int x = 0, y = 0;   ///< the cell's top-left pixel in the texture
        int width = 0;      ///< the cell's width in pixels (its height is the font's)
        int offset = 0;     ///< where the cell starts from the pen position (negative overhang)
        int advance = 0;    ///< whole pixels the pen moves after the glyph, rounded up
        int advance64 = 0;  ///< the same in 64ths of a pixel, as SDL_ttf's layout moves it
    };

    void* _font = nullptr;          ///< TTF_Font*, borrowed from the FontCache
    Texture2D* _texture = nullptr;  ///< retained
    int _height = 0;                ///< the font's height: the glyph cells' height
    int _lineSkip = 0;              ///< the font's line skip
    int _textureWidth = 0, _textureHeight = 0;
    Glyph _glyphs[kGlyphs];
};

}  // namespace cocos2d
