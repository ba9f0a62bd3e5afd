/*
 * Turns a property list describing a texture atlas into AtlasData, and later tests that data
 * against the real image. parse settles the format number and the image path, then has readFrame
 * pull each frame's fields through a FrameReader. A fault in the content is thrown as a Fault from
 * any depth and caught in parse, which turns it into the error message. The image is not opened
 * here, so checkAgainstImage has to be called separately once its size is known.
 */
#include "engine/textures/TextureAtlasReader.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <unordered_set>

#include "engine/base/PropertyList.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/FloatChars.h"

namespace cocos2d {

namespace {

using Value = PropertyList::Value;

/// A file fault: the message becomes the one line the caller reports.
struct Fault {
    std::string message;
};

std::string quoted(const std::string& name) {
    return "'" + FileUtils::printable(name) + "'";
}

/// The numbers of a "{a,b}" or "{{a,b},{c,d}}" string, in order; false when it is anything else.
bool parseBraces(const std::string& text, std::vector<double>* out) {
    out->clear();
    size_t i = 0;
    int depth = 0;
    // True where a number or an opening brace must come next, so "{1,}" and "{1 2}" are both
    // refused.
    bool expectNumber = true;
    while (i < text.size()) {
        const char c = text[i];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            ++i;
        } else if (c == '{') {
            if (!expectNumber) return false;
            ++depth;
            ++i;
        } else if (c == '}') {
            if (depth == 0 || expectNumber) return false;
            --depth;
            ++i;
        } else if (c == ',') {
            if (expectNumber || depth == 0) return false;
            expectNumber = true;
            ++i;
        } else {
            if (!expectNumber || depth == 0) return false;
            // Locale-independent; from_chars takes no leading plus.
            const char* begin = text.c_str() + i + (c == '+' ? 1 : 0);
            double v = 0.0;
            const auto [end, ec] = cocos2d::fromChars(begin, text.c_str() + text.size(), v);
            if (ec != std::errc() || end == begin || !std::isfinite(v)) return false;
            out->push_back(v);
            i = static_cast<size_t>(end - text.c_str());
            expectNumber = false;
        }
        // No caller wants more than four numbers, so a long list is dropped early instead of
        // filling the vector.
        if (out->size() > 4) return false;
    }
    // Catches an unclosed brace, and also an empty string, since expectNumber is still true when
    // nothing was read.
    return depth == 0 && !expectNumber;
}

// Typed access to one frame's dictionary. A missing key yields a fallback unless it is required,
// but number, braces and flag throw a Fault for a value of the wrong type, so that a bad field is
// not mistaken for an absent one. The reader only refers to the name and dictionary it is given,
// which must outlive it.
class FrameReader {
public:
    FrameReader(const std::string& name, const Value& dict) : _name(name), _dict(dict) {}

    const Value* get(const char* key) const { return _dict.find(key); }

    double number(const char* key, bool required, double fallback = 0.0) const {
        const Value* value = get(key);
        if (!value) {
            if (required) throw Fault{"frame " + quoted(_name) + " has no \"" + key + "\""};
            return fallback;
        }
        double v = 0.0;
        if (!PropertyList::toNumber(*value, &v))
            throw Fault{"frame " + quoted(_name) + ": \"" + key + "\" is not a number"};
        return v;
    }

    /// The numbers of a brace string under `key`: `count` of them, or `fallback` when absent and not
    /// required.
    std::vector<double> braces(const char* key, size_t count, bool required,
                               std::vector<double> fallback = {}) const {
        const Value* value = get(key);
        if (!value) {
            if (required) throw Fault{"frame " + quoted(_name) + " has no \"" + key + "\""};
            return fallback;
        }
        std::vector<double> numbers;
        if (value->kind != Value::Kind::STRING || !parseBraces(value->text, &numbers) ||
            numbers.size() != count)
            throw Fault{"frame " + quoted(_name) + ": \"" + key + "\" is not " +
                        (count == 4 ? "a rectangle {{x,y},{w,h}}" : "a pair {a,b}")};
        return numbers;
    }

    bool flag(const char* key) const {
        const Value* value = get(key);
        if (!value) return false;
        if (value->kind == Value::Kind::BOOLEAN) return value->number != 0.0;
        // 0 and 1 are accepted as numbers too; 2, or a string such as "true", throws.
        if (value->kind == Value::Kind::NUMBER && (value->number == 0.0 || value->number == 1.0))
            return value->number != 0.0;
        throw Fault{"frame " + quoted(_name) + ": \"" + key + "\" is not <true/> or <false/>"};
    }

    const std::string& name() const { return _name; }

private:
    const std::string& _name;
    const Value& _dict;
};

void checkSize(const std::string& name, const char* what, double w, double h) {
    // Phrased as a negated conjunction so that a NaN, for which these comparisons are false, is
    // refused as well.
    if (!(w > 0.0 && h > 0.0 && w <= TextureAtlasReader::kMaxSide && h <= TextureAtlasReader::kMaxSide)) {
        char buffer[160];
        std::snprintf(buffer, sizeof buffer, "%s of %g x %g, not within 1..%g a side", what, w, h,
                      static_cast<double>(TextureAtlasReader::kMaxSide));
        throw Fault{"frame " + quoted(name) + " has a " + buffer};
    }
}

// Reads one frame in the layout of the given format: 0 has a separate key for each number, 1 and 2
// use brace strings, and the last branch uses other key names and adds aliases. The numbers are
// gathered as doubles and range-checked before being narrowed to float.
AtlasFrameData readFrame(const std::string& name, const Value& dict, int format) {
    if (!dict.isDict()) throw Fault{"frame " + quoted(name) + " is not a dictionary"};
    FrameReader r(name, dict);
    AtlasFrameData frame;
    frame.name = name;
    double x = 0, y = 0, w = 0, h = 0, ox = 0, oy = 0, sw = 0, sh = 0;
    if (format == 0) {
        x = r.number("x", true);
        y = r.number("y", true);
        w = r.number("width", true);
        h = r.number("height", true);
        ox = r.number("offsetX", false);
        oy = r.number("offsetY", false);
        // Some packers write the original size negated; only its magnitude means anything.
        sw = std::fabs(r.number("originalWidth", false, w));
        sh = std::fabs(r.number("originalHeight", false, h));
    } else if (format == 1 || format == 2) {
        const std::vector<double> rect = r.braces("frame", 4, true);
        x = rect[0], y = rect[1], w = rect[2], h = rect[3];
        const std::vector<double> offset = r.braces("offset", 2, false, {0.0, 0.0});
        ox = offset[0], oy = offset[1];
        // When absent, the frame counts as untrimmed, with its own size as the original; a present
        // "{0,0}" is not replaced and fails checkSize below.
        const std::vector<double> source = r.braces("sourceSize", 2, false, {w, h});
        sw = source[0], sh = source[1];
        if (format == 2) frame.rotated = r.flag("rotated");
    } else {
        const std::vector<double> rect = r.braces("textureRect", 4, true);
        x = rect[0], y = rect[1], w = rect[2], h = rect[3];
        const std::vector<double> offset = r.braces("spriteOffset", 2, false, {0.0, 0.0});
        ox = offset[0], oy = offset[1];
        const std::vector<double> source = r.braces("spriteSourceSize", 2, false, {w, h});
        sw = source[0], sh = source[1];
        frame.rotated = r.flag("textureRotated");
        if (const Value* aliases = r.get("aliases")) {
            if (!aliases->isArray()) throw Fault{"frame " + quoted(name) + ": \"aliases\" is not a list"};
            for (const Value& alias : aliases->items) {
                // Nested containers and empty strings cannot serve as names. A plain value of
                // another kind passes as long as it has text.
                if (alias.isDict() || alias.isArray() || alias.text.empty())
                    throw Fault{"frame " + quoted(name) + ": an alias is not a name"};
                frame.aliases.push_back(alias.text);
            }
        }
    }
    checkSize(name, "size", w, h);
    checkSize(name, "original size", sw, sh);
    // Only the start is bounded here, as the image's size is not known yet; checkAgainstImage
    // tests the far edges.
    if (!(x >= 0.0 && y >= 0.0 && x <= TextureAtlasReader::kMaxSide && y <= TextureAtlasReader::kMaxSide))
        throw Fault{"frame " + quoted(name) + " starts outside any image it could be in"};
    // Offsets may be negative, hence the magnitude.
    if (!(std::fabs(ox) <= TextureAtlasReader::kMaxSide && std::fabs(oy) <= TextureAtlasReader::kMaxSide))
        throw Fault{"frame " + quoted(name) + " has an offset beyond any image"};
    frame.rect =
        Rect(static_cast<float>(x), static_cast<float>(y), static_cast<float>(w), static_cast<float>(h));
    frame.offset = Vec2(static_cast<float>(ox), static_cast<float>(oy));
    frame.originalSize = Size(static_cast<float>(sw), static_cast<float>(sh));
    return frame;
}

// The image name to assume when the list gives none: the last path component with its extension
// swapped for .png. "ui/menu.v2.plist" gives "menu.v2.png". A dot before the last slash belongs to
// a folder, so "ui.v2/menu" gives "menu.png".
std::string withPngExtension(const std::string& file) {
    const size_t slash = file.find_last_of("/\\");
    const size_t dot = file.find_last_of('.');
    const std::string stem =
        dot != std::string::npos && (slash == std::string::npos || dot > slash) ? file.substr(0, dot) : file;
    const size_t base = stem.find_last_of("/\\");
    // The folder is dropped because parse hands the name to resolveRelative together with the
    // list's own path.
    return (base == std::string::npos ? stem : stem.substr(base + 1)) + ".png";
}

}  // namespace

// Everything is built in a local AtlasData and moved to out at the very end, so on failure out is
// left untouched. error may be null and is written only on failure. Only Fault is caught, so other
// exceptions, such as a failed allocation, pass through.
bool TextureAtlasReader::parse(const char* text, size_t size, const std::string& file, AtlasData* out,
                               std::string* error) {
    PropertyList plist;
    std::string why;
    if (!plist.parse(text, size, &why)) {
        if (error) *error = why;
        return false;
    }
    try {
        const Value& root = plist.root();
        AtlasData atlas;
        std::string imageName;
        if (const Value* metadata = root.find("metadata")) {
            if (!metadata->isDict()) throw Fault{"\"metadata\" is not a dictionary"};
            if (const Value* format = metadata->find("format")) {
                double f = -1.0;
                // A failed conversion, a fraction such as 2.5 and anything outside 0 to 3 are
                // refused, so the cast below is exact.
                if (!PropertyList::toNumber(*format, &f) || f != std::floor(f) || f < 0.0 || f > 3.0)
                    throw Fault{"metadata \"format\" is " + quoted(format->text) +
                                ", not one of the formats 0 to 3"};
                atlas.format = static_cast<int>(f);
            }
            // The order is the priority: the second name is used only when the first is missing or
            // empty. Both are type-checked even so.
            for (const char* key : {"textureFileName", "realTextureFileName"}) {
                const Value* name = metadata->find(key);
                if (!name) continue;
                if (name->kind != Value::Kind::STRING)
                    throw Fault{std::string("metadata \"") + key + "\" is not a name"};
                if (imageName.empty()) imageName = name->text;
            }
            // Treated as a hint: a size that is missing, malformed or out of range leaves
            // declaredSize as it was, without a Fault.
            if (const Value* declared = metadata->find("size");
                declared && declared->kind == Value::Kind::STRING) {
                std::vector<double> numbers;
                if (parseBraces(declared->text, &numbers) && numbers.size() == 2 && numbers[0] > 0 &&
                    numbers[1] > 0 && numbers[0] <= kMaxSide && numbers[1] <= kMaxSide)
                    atlas.declaredSize = Size(static_cast<float>(numbers[0]), static_cast<float>(numbers[1]));
            }
        }
        if (imageName.empty()) imageName = withPngExtension(file);
        // An empty result means refusal, with the reason in why.
        atlas.imagePath = FileUtils::getInstance()->resolveRelative(file, imageName, &why);
        if (atlas.imagePath.empty()) throw Fault{"its image " + quoted(imageName) + " is refused: " + why};

        const Value* frames = root.find("frames");
        if (!frames) throw Fault{"no \"frames\" dictionary"};
        if (!frames->isDict()) throw Fault{"\"frames\" is not a dictionary"};
        if (frames->entries.size() > kMaxFrames)
            throw Fault{"more than " + std::to_string(kMaxFrames) + " frames"};
        for (const auto& entry : frames->entries) {
            if (entry.first.empty()) throw Fault{"a frame has no name"};
            atlas.frames.push_back(readFrame(entry.first, entry.second, atlas.format));
        }
        *out = std::move(atlas);
        return true;
    } catch (const Fault& fault) {
        if (error) *error = fault.message;
        return false;
    }
}

bool TextureAtlasReader::checkAgainstImage(const AtlasData& atlas, const Size& image, std::string* error) {
    for (const AtlasFrameData& frame : atlas.frames) {
        // A rotated frame is stored turned: it covers its height across and its width down.
        const float across = frame.rotated ? frame.rect.size.height : frame.rect.size.width;
        const float down = frame.rotated ? frame.rect.size.width : frame.rect.size.height;
        // Only the far edges need testing, since readFrame already refused a negative x or y. A
        // rotated 40 x 100 frame at (10,0) covers 100 across and 40 down, so it needs an image at
        // least 110 wide and 40 high; ending exactly on the edge still fits.
        if (frame.rect.origin.x + across <= image.width && frame.rect.origin.y + down <= image.height)
            continue;
        if (error) {
            char buffer[200];
            std::snprintf(buffer, sizeof buffer, " (%g,%g %g x %g%s) reaches outside its %g x %g image",
                          frame.rect.origin.x, frame.rect.origin.y, across, down,
                          frame.rotated ? ", rotated" : "", image.width, image.height);
            *error = "frame " + quoted(frame.name) + buffer;
        }
        return false;
    }
    return true;
}

}  // namespace cocos2d
