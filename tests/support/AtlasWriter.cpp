/*
 * Lays the trimmed frames out in a single row, paints them into one PNG and then describes them in
 * a property list. The first loop checks and places every frame before anything is written, so a
 * frame the format cannot hold leaves no files behind. The resulting Placed entries then feed both
 * the painter and the property list, which keeps the pixels and the rectangles in agreement. The
 * small string helpers build the XML pieces from the inside out.
 */
#include "tests/support/AtlasWriter.h"

#include <algorithm>
#include <sstream>

namespace testsupport {

namespace {

// `layout` points into the caller's frames, so it is valid only during the writeAtlas call.
struct Placed {
    const AtlasFrameLayout* layout;
    int x, y, w, h;  ///< the trimmed frame's own size; stored turned when rotated
};

// Streaming prints 12 as "12" and 2.5 as "2.5", where std::to_string would pad both with zeros.
std::string pair(double a, double b) {
    std::ostringstream out;
    out << "{" << a << "," << b << "}";
    return out.str();
}

std::string rect(double x, double y, double w, double h) {
    return "{" + pair(x, y) + "," + pair(w, h) + "}";
}

std::string key(const std::string& name, const std::string& value) {
    return "<key>" + name + "</key>" + value;
}

std::string str(const std::string& s) {
    return "<string>" + s + "</string>";
}

std::string num(double v) {
    std::ostringstream out;
    out << "<real>" << v << "</real>";
    return out.str();
}

}  // namespace

bool writeAtlas(const ResourceFolder& folder, const std::string& plist, const std::string& image, int format,
                const std::vector<AtlasFrameLayout>& frames) {
    std::vector<Placed> placed;
    // Starting at 1 leaves a transparent border on the left. Frames 10 and 20 pixels across land
    // at x = 1 and 13, and the image becomes 35 wide. With no frames it is 1 x 1.
    int x = 1, height = 1;
    for (const AtlasFrameLayout& layout : frames) {
        if (layout.rotated && format < 2) return false;
        if (!layout.aliases.empty() && format != 3) return false;
        const int w = layout.width - layout.trim[0] - layout.trim[2];
        const int h = layout.height - layout.trim[1] - layout.trim[3];
        // A trim that leaves no pixels is refused as well.
        if (w <= 0 || h <= 0) return false;
        placed.push_back({&layout, x, 1, w, h});
        // A turned frame swaps its sides in the image, while w and h keep the unturned size that
        // the property list needs.
        const int across = layout.rotated ? h : w;
        const int down = layout.rotated ? w : h;
        x += across + 2;
        height = std::max(height, down + 2);
    }
    const int width = x;
    const Painter paint = [&placed](int px, int py) {
        for (const Placed& p : placed) {
            const int across = p.layout->rotated ? p.h : p.w;
            const int down = p.layout->rotated ? p.w : p.h;
            // Frames never overlap, so the first one containing the pixel decides. Pixels in the
            // gaps match none and become transparent.
            if (px < p.x || py < p.y || px >= p.x + across || py >= p.y + down) continue;
            const int sx = px - p.x, sy = py - p.y;
            // Turned a quarter clockwise: the frame's pixel (fx, fy) is stored at (h - 1 - fy, fx).
            const int fx = p.layout->rotated ? sy : sx;
            // For a turned 4 x 2 frame, stored pixel (1, 3) gives fx = 3 and fy = 2 - 1 - 1 = 0,
            // its top-right corner.
            const int fy = p.layout->rotated ? p.h - 1 - sx : sy;
            // Adding the trim gives the painter coordinates in the original, untrimmed image.
            return p.layout->paint(fx + p.layout->trim[0], fy + p.layout->trim[1]);
        }
        return cocos2d::Color4B(0, 0, 0, 0);
    };
    if (!folder.writePng(image, width, height, paint)) return false;

    const size_t slash = plist.find_last_of('/');
    const std::string folderOfPlist = slash == std::string::npos ? "" : plist.substr(0, slash + 1);
    // "a/x.plist" with "a/x.png" gives "x.png". An image outside the atlas's folder keeps its full
    // name, and an atlas without a folder has an empty prefix, which changes nothing.
    const std::string imageName = image.compare(0, folderOfPlist.size(), folderOfPlist) == 0
                                      ? image.substr(folderOfPlist.size())
                                      : image;

    std::string body;
    for (const Placed& p : placed) {
        const AtlasFrameLayout& s = *p.layout;
        // The trimmed rectangle's centre from the original's, y up.
        const double ox = (s.trim[0] - s.trim[2]) / 2.0, oy = (s.trim[3] - s.trim[1]) / 2.0;
        std::string d;
        if (format == 0) {
            d = key("x", num(p.x)) + key("y", num(p.y)) + key("width", num(p.w)) + key("height", num(p.h)) +
                key("offsetX", num(ox)) + key("offsetY", num(oy)) + key("originalWidth", num(s.width)) +
                key("originalHeight", num(s.height));
        } else if (format < 3) {
            // Formats 1 and 2 differ only in the "rotated" key. The frame rectangle keeps the
            // unturned width and height even for a turned frame.
            d = key("frame", str(rect(p.x, p.y, p.w, p.h))) + key("offset", str(pair(ox, oy))) +
                (format == 2 ? key("rotated", s.rotated ? "<true/>" : "<false/>") : "") +
                key("sourceColorRect", str(rect(s.trim[0], s.trim[1], p.w, p.h))) +
                key("sourceSize", str(pair(s.width, s.height)));
        } else {
            std::string aliases;
            for (const std::string& alias : s.aliases)
                aliases += str(alias);
            d = key("aliases", "<array>" + aliases + "</array>") + key("spriteOffset", str(pair(ox, oy))) +
                key("spriteSize", str(pair(p.w, p.h))) +
                key("spriteSourceSize", str(pair(s.width, s.height))) +
                key("textureRect", str(rect(p.x, p.y, p.w, p.h))) +
                key("textureRotated", s.rotated ? "<true/>" : "<false/>");
        }
        body += key(s.name, "<dict>" + d + "</dict>");
    }
    const std::string metadata = key("format", "<integer>" + std::to_string(format) + "</integer>") +
                                 key("textureFileName", str(imageName)) +
                                 key("size", str(pair(width, height)));
    // The image is already on disk here, so a failure leaves the PNG without its atlas.
    return folder.writeText(plist,
                            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" +
                                key("frames", "<dict>" + body + "</dict>") +
                                key("metadata", "<dict>" + metadata + "</dict>") + "</dict></plist>\n");
}

}  // namespace testsupport
