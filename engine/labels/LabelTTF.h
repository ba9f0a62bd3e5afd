#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/Size.h"
#include "engine/base/TextAlignment.h"
#include "engine/base/VertexTypes.h"
#include "engine/labels/LabelPage.h"
#include "engine/renderer/QuadCommand.h"
#include "engine/scene/Node.h"

namespace cocos2d {

class Texture2D;

/// A node that shows a line or block of text rendered with a TrueType font.
///
/// Scope: the font is named by family ("Helvetica") or font file and found by FontResolver; size in points;
/// text wraps into `dimensions` when that is not Size::ZERO, otherwise the label is as large as its text. The
/// text is rendered only when it changes, into a slot of the labels' shared page (or, when it does not fit
/// there, a texture of its own); drawing queues one textured quad, so labels drawn one after another share a
/// draw call. Colour and opacity tint the text; an outline of a few pixels in black (which the tint leaves
/// black) makes it read over anything. Not covered: shadows, outlines in colour, rich text.
class LabelTTF : public Node {
public:
    static LabelTTF* create(const std::string& string, const std::string& fontName, float fontSize,
                            const Size& dimensions = Size::ZERO,
                            TextHAlignment hAlignment = TextHAlignment::CENTER,
                            TextVAlignment vAlignment = TextVAlignment::TOP);

    void setString(const std::string& text);
    const std::string& getString() const { return _string; }
    const std::string& getFontName() const { return _fontName; }
    float getFontSize() const { return _fontSize; }

    void setColor(const Color3B& color) override;
    void setOpacity(GLubyte opacity) override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

    /// Which of the shared label pages the text goes to (LabelPage::kScenePage unless set); text that
    /// changes every frame belongs in a page of its own.
    void setSharedPage(int page);
    int getSharedPage() const { return _page; }

    /// A black outline `pixels` wide (0: none, at most 8) around every glyph; the text and the label's
    /// content size stay where they were, the outline reaching past the box.
    void enableOutline(int pixels);
    int getOutline() const { return _outline; }

    /// Times the text was rendered into the texture (for tests and benchmarks).
    unsigned int getRenderCount() const { return _renderCount; }

    /// When on, a new text is rendered when the label is next drawn rather than in setString(), so
    /// text changed several times between two drawn frames (or while hidden) is rendered once, and the
    /// frame update that changes it does no rendering. The content size then follows the text at that
    /// draw: for labels nothing lays out by their size. Off by default; turning it off renders a text
    /// still waiting.
    void setRenderedWhenDrawn(bool whenDrawn);
    bool isRenderedWhenDrawn() const { return _renderWhenDrawn; }

protected:
    LabelTTF();
    ~LabelTTF() override;
    bool init(const std::string& string, const std::string& fontName, float fontSize, const Size& dimensions,
              TextHAlignment hAlignment, TextVAlignment vAlignment);
    void renderText();
    void updateQuad();
    /// Puts the straight-alpha image into the shared page; false when it has no room for it.
    bool placeInPage(const std::vector<uint8_t>& pixels, int width, int height);
    void releaseSlot();

    std::string _string;
    std::string _fontName;
    float _fontSize = 12.0f;
    Size _dimensions;
    TextHAlignment _hAlignment = TextHAlignment::CENTER;
    TextVAlignment _vAlignment = TextVAlignment::TOP;
    void* _font = nullptr;                  ///< TTF_Font*, borrowed from the FontCache (open until exit)
    Texture2D* _texture = nullptr;          ///< retained; null while the text is empty or lies in the page
    LabelPage::Slot _slot;                  ///< where the text lies in the shared page, when it does
    int _imageWidth = 0, _imageHeight = 0;  ///< pixels of the text image in the slot or its own texture
    int _page = LabelPage::kScenePage;      ///< the shared page the text goes to
    int _outline = 0;                       ///< pixels of outline around the text, 0 for none
    bool _textDirty = true;
    bool _renderWhenDrawn = false;
    unsigned int _renderCount = 0;
    V3F_C4B_T2F_Quad _quad;
    QuadCommand _command;
};

}  // namespace cocos2d
