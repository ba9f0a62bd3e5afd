#pragma once

namespace cocos2d {

/// Horizontal placement of text lines inside a label's box.
enum class TextHAlignment { LEFT, CENTER, RIGHT };

/// Vertical placement of a label's text block inside its box.
enum class TextVAlignment { TOP, CENTER, BOTTOM };

}  // namespace cocos2d
