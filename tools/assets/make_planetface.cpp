// make_planetface: draws the asteroid's face armature and writes it into the folder named by its one
// argument (normally Resources/), under animations/planetface/:
//   planetface.ExportJson  the armature "planetface" and its one movement "idle"
//   body.png        242 x 242  a round rocky planet, lit from the upper left, with craters
//   eye_open.png     40 x 40   the white of an eye
//   eye_closed.png   40 x 40   a closed eyelid
//   pupil.png        18 x 18   a pupil with a glint
//   mouth.png        72 x 36   a closed smile
//   mouth_open.png   72 x 48   an open mouth with a tongue
//
// The game shows the armature at node scale 2.2 * radius / 266 on a layer of 24 points per metre, so
// the 242-pixel body covers the asteroid's circle of `radius` metres (242 / 266 * 2.2 ~ 2).
//
// Bones (points in the parent's space, y up): "body" (root, the planet), "face" (child of body, no
// image of its own: it bobs and tilts the features), "eye_l" and "eye_r" (children of face at
// (-34, 22) and (34, 22), showing eye_open or eye_closed), "pupil_l" and "pupil_r" (children of the
// eyes, looking left and right, hidden while the eyes are closed) and "mouth" (child of face at
// (0, -38), showing mouth or mouth_open). The movement "idle" lasts 120 frames (two seconds) and loops:
// the face bobs, the pupils look around, the eyes blink near the end and the mouth stretches and opens
// for a moment. Its first and last key frames agree, so the loop has no seam.
//
// Shapes are signed distances in pixels (negative inside); a pixel's coverage comes from the distance
// at its centre, giving one pixel of anti-aliasing on every edge. Colours are straight RGBA. After
// writing, the armature file is read back and every image it names is loaded and checked (size,
// covered centre, clear corners); any fault is reported on standard error and the program exits
// non-zero.

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <system_error>
#include <vector>

namespace {

const char* const kProgram = "make_planetface";
const char* const kFolder = "animations/planetface";
const char* const kFileName = "planetface.ExportJson";
/// The texture cache packs images up to this size into its shared pages.
constexpr int kMaxImageSide = 512;

using ordered_json = nlohmann::ordered_json;

// ---------------------------------------------------------------------------------------------
// Pixels

struct RGBA {
    float r = 0, g = 0, b = 0, a = 0;  ///< 0..1, straight alpha
};

float clamp01(float v) {
    return std::min(1.0f, std::max(0.0f, v));
}

/// Coverage of a pixel whose centre lies `d` pixels from an edge (negative inside).
float coverage(float d) {
    return clamp01(0.5f - d);
}

/// `top` over `bottom`, straight alpha.
RGBA over(const RGBA& top, const RGBA& bottom) {
    const float a = top.a + bottom.a * (1.0f - top.a);
    if (a <= 0.0f) return {};
    auto ch = [&](float t, float b) { return (t * top.a + b * bottom.a * (1.0f - top.a)) / a; };
    return {ch(top.r, bottom.r), ch(top.g, bottom.g), ch(top.b, bottom.b), a};
}

RGBA rgb(int r, int g, int b, float alpha = 1.0f) {
    return {r / 255.0f, g / 255.0f, b / 255.0f, alpha};
}

RGBA scaled(RGBA c, float k) {
    return {clamp01(c.r * k), clamp01(c.g * k), clamp01(c.b * k), c.a};
}

class Canvas {
public:
    Canvas(int w, int h) : _w(w), _h(h), _px(static_cast<size_t>(w) * h) {}
    int width() const { return _w; }
    int height() const { return _h; }

    /// Paints `paint(x, y)` over every pixel; (x, y) is the pixel centre, y downward.
    void paint(const std::function<RGBA(float x, float y)>& paint) {
        for (int y = 0; y < _h; ++y)
            for (int x = 0; x < _w; ++x) {
                RGBA& p = _px[static_cast<size_t>(y) * _w + x];
                p = over(paint(x + 0.5f, y + 0.5f), p);
            }
    }

    std::vector<uint8_t> rgba8() const {
        std::vector<uint8_t> out;
        out.reserve(_px.size() * 4);
        for (const RGBA& p : _px) {
            // Fully clear pixels keep no colour, so nothing bleeds at the edges when filtered.
            const bool clear = p.a < 0.5f / 255.0f;
            out.push_back(clear ? 0 : static_cast<uint8_t>(std::lround(clamp01(p.r) * 255)));
            out.push_back(clear ? 0 : static_cast<uint8_t>(std::lround(clamp01(p.g) * 255)));
            out.push_back(clear ? 0 : static_cast<uint8_t>(std::lround(clamp01(p.b) * 255)));
            out.push_back(clear ? 0 : static_cast<uint8_t>(std::lround(clamp01(p.a) * 255)));
        }
        return out;
    }

private:
    int _w, _h;
    std::vector<RGBA> _px;
};

// ---------------------------------------------------------------------------------------------
// Shapes and noise

float circleDistance(float x, float y, float cx, float cy, float r) {
    return std::hypot(x - cx, y - cy) - r;
}

/// Approximate distance to an axis-aligned ellipse (exact on the axes, good enough for 1-pixel edges).
float ellipseDistance(float x, float y, float cx, float cy, float rx, float ry) {
    const float nx = (x - cx) / rx, ny = (y - cy) / ry;
    const float k = std::sqrt(nx * nx + ny * ny);
    if (k == 0.0f) return -std::min(rx, ry);
    const float gx = nx / rx, gy = ny / ry;
    return k * (k - 1.0f) / std::sqrt(gx * gx + gy * gy);
}

/// Distance to an arc of the circle (cx, cy, r) between angles a0 and a1 (radians, y downward),
/// `halfWidth` pixels either side of it.
float arcDistance(float x, float y, float cx, float cy, float r, float a0, float a1, float halfWidth) {
    const float angle = std::atan2(y - cy, x - cx);
    if (angle >= a0 && angle <= a1) return std::fabs(std::hypot(x - cx, y - cy) - r) - halfWidth;
    const float e0 = std::hypot(x - (cx + r * std::cos(a0)), y - (cy + r * std::sin(a0)));
    const float e1 = std::hypot(x - (cx + r * std::cos(a1)), y - (cy + r * std::sin(a1)));
    return std::min(e0, e1) - halfWidth;
}

/// A repeatable value in 0..1 for the lattice point (i, j).
float hash2(int i, int j) {
    uint32_t h = static_cast<uint32_t>(i) * 374761393u + static_cast<uint32_t>(j) * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return static_cast<float>(h & 0xFFFFFF) / static_cast<float>(0xFFFFFF);
}

float smooth(float t) {
    return t * t * (3.0f - 2.0f * t);
}

/// Value noise in 0..1 with features about one unit across.
float valueNoise(float x, float y) {
    const int i = static_cast<int>(std::floor(x)), j = static_cast<int>(std::floor(y));
    const float fx = smooth(x - i), fy = smooth(y - j);
    const float top = hash2(i, j) + (hash2(i + 1, j) - hash2(i, j)) * fx;
    const float bottom = hash2(i, j + 1) + (hash2(i + 1, j + 1) - hash2(i, j + 1)) * fx;
    return top + (bottom - top) * fy;
}

/// Four octaves of value noise, 0..1.
float fractalNoise(float x, float y) {
    float sum = 0.0f, amplitude = 0.5f, total = 0.0f;
    for (int octave = 0; octave < 4; ++octave) {
        sum += valueNoise(x, y) * amplitude;
        total += amplitude;
        x *= 2.03f;
        y *= 2.03f;
        amplitude *= 0.5f;
    }
    return sum / total;
}

// ---------------------------------------------------------------------------------------------
// The images

struct Crater {
    float x, y, r;  ///< pixels in the body image, y downward
};

Canvas drawBody() {
    constexpr int kSide = 242;
    constexpr float kCentre = kSide / 2.0f, kRadius = 119.5f;
    Canvas canvas(kSide, kSide);
    // Light from the upper left and a little in front (image y is downward).
    const float lx = -0.55f, ly = -0.60f, lz = 0.58f;
    const RGBA rock = rgb(156, 132, 116);
    // Craters keep to the rim and the cheeks so the face stays readable.
    const std::vector<Crater> craters = {{58, 62, 17},   {182, 52, 12}, {200, 150, 20}, {60, 170, 14},
                                         {120, 208, 11}, {96, 36, 8},   {170, 200, 9},  {30, 118, 9},
                                         {214, 100, 7},  {146, 110, 6}};
    canvas.paint([&](float x, float y) {
        const float d = circleDistance(x, y, kCentre, kCentre, kRadius);
        if (d > 1.0f) return RGBA{};
        const float nx = (x - kCentre) / kRadius, ny = (y - kCentre) / kRadius;
        const float nz = std::sqrt(std::max(0.0f, 1.0f - nx * nx - ny * ny));
        float light = std::max(0.0f, nx * lx + ny * ly + nz * lz);
        float shade = 0.32f + 0.78f * light;
        // Mottled rock: broad patches and fine grain.
        shade *= 0.82f + 0.30f * fractalNoise(x / 22.0f, y / 22.0f);
        shade *= 0.93f + 0.10f * valueNoise(x / 3.0f, y / 3.0f);
        for (const Crater& c : craters) {
            const float cd = std::hypot(x - c.x, y - c.y) / c.r;
            if (cd < 1.0f) {
                // A bowl: its wall facing the light is in shadow, the far wall lit.
                const float wx = (x - c.x) / c.r, wy = (y - c.y) / c.r;
                const float facing = -(wx * lx + wy * ly);
                shade *= 0.78f - 0.22f * facing * cd;
            } else if (cd < 1.25f) {
                // The raised rim catches the light on its near side.
                const float wx = (x - c.x) / c.r, wy = (y - c.y) / c.r;
                const float facing = (wx * lx + wy * ly) / cd;
                shade *= 1.0f + 0.22f * facing * (1.25f - cd) * 4.0f;
            }
        }
        RGBA c = scaled(rock, shade);
        // A faint warm rim light from behind, so the round edge reads on a dark background.
        const float rim = std::pow(1.0f - nz, 3.0f) * 0.35f;
        c = over(rgb(255, 214, 170, rim), c);
        c.a = coverage(d);
        return c;
    });
    return canvas;
}

Canvas drawEyeOpen() {
    Canvas canvas(40, 40);
    canvas.paint([](float x, float y) {
        const float d = circleDistance(x, y, 20, 20, 18);
        RGBA white = rgb(246, 242, 236);
        // Shadow from the brow along the upper edge.
        const float t = clamp01((y - 6.0f) / 28.0f);
        white = scaled(white, 0.80f + 0.20f * t);
        RGBA c = white;
        c.a = coverage(d);
        const RGBA outline = rgb(58, 40, 42, coverage(std::fabs(d + 1.0f) - 1.2f));
        return over(outline, c);
    });
    return canvas;
}

Canvas drawEyeClosed() {
    Canvas canvas(40, 40);
    canvas.paint([](float x, float y) {
        const float d = circleDistance(x, y, 20, 20, 18);
        RGBA lid = scaled(rgb(150, 126, 110), 0.95f + 0.15f * clamp01((y - 2.0f) / 36.0f));
        lid.a = coverage(d);
        const RGBA outline = rgb(58, 40, 42, coverage(std::fabs(d + 1.0f) - 1.2f));
        // The closed lids: a downward curve across the middle.
        const float line = arcDistance(x, y, 20, 8, 16, 0.55f, 2.59f, 1.4f);
        RGBA c = over(outline, lid);
        return over(rgb(48, 30, 34, coverage(line) * lid.a), c);
    });
    return canvas;
}

Canvas drawPupil() {
    Canvas canvas(18, 18);
    canvas.paint([](float x, float y) {
        RGBA c = rgb(34, 24, 36, coverage(circleDistance(x, y, 9, 9, 8)));
        const RGBA glint = rgb(255, 255, 255, 0.9f * coverage(circleDistance(x, y, 6, 6, 2.2f)));
        return over(glint, c);
    });
    return canvas;
}

Canvas drawMouth() {
    Canvas canvas(72, 36);
    canvas.paint([](float x, float y) {
        // A smile: the lower part of a circle centred above the image.
        const float d = arcDistance(x, y, 36, -16, 44, 0.80f, 2.34f, 3.2f);
        return rgb(56, 26, 32, coverage(d));
    });
    return canvas;
}

Canvas drawMouthOpen() {
    Canvas canvas(72, 48);
    canvas.paint([](float x, float y) {
        const float d = ellipseDistance(x, y, 36, 24, 24, 17);
        RGBA inside = rgb(82, 18, 30, coverage(d));
        const float tongue = ellipseDistance(x, y, 36, 35, 14, 8);
        inside = over(rgb(206, 92, 104, coverage(tongue) * inside.a), inside);
        const RGBA lip = rgb(46, 20, 26, coverage(std::fabs(d + 1.5f) - 1.5f));
        return over(lip, inside);
    });
    return canvas;
}

struct Image {
    std::string name;  ///< file name in the armature's folder
    Canvas canvas;
};

std::vector<Image> allImages() {
    std::vector<Image> images;
    images.push_back({"body.png", drawBody()});
    images.push_back({"eye_open.png", drawEyeOpen()});
    images.push_back({"eye_closed.png", drawEyeClosed()});
    images.push_back({"pupil.png", drawPupil()});
    images.push_back({"mouth.png", drawMouth()});
    images.push_back({"mouth_open.png", drawMouthOpen()});
    return images;
}

// ---------------------------------------------------------------------------------------------
// The armature file

ordered_json display(const char* name) {
    return ordered_json{{"name", name},
                        {"displayType", 0},
                        {"skin_data", ordered_json::array({ordered_json{
                                          {"x", 0}, {"y", 0}, {"cX", 1}, {"cY", 1}, {"kX", 0}, {"kY", 0}}})}};
}

ordered_json bone(const char* name, const char* parent, float x, float y, int z,
                  std::vector<ordered_json> displays) {
    return ordered_json{{"name", name}, {"parent", parent}, {"x", x},  {"y", y},  {"z", z},
                        {"cX", 1},      {"cY", 1},          {"kX", 0}, {"kY", 0}, {"display_data", displays}};
}

/// One key frame; `extra` overrides the defaults (no offset, unit scale, no skew, first display).
ordered_json frame(int index, ordered_json extra = ordered_json::object()) {
    ordered_json f{{"fi", index}, {"x", 0},  {"y", 0},  {"cX", 1}, {"cY", 1},
                   {"kX", 0},     {"kY", 0}, {"dI", 0}, {"z", 0},  {"tweenFrame", true}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        f[it.key()] = it.value();
    return f;
}

ordered_json movementBone(const char* name, std::vector<ordered_json> frames) {
    return ordered_json{{"name", name}, {"dl", 0}, {"frame_data", frames}};
}

ordered_json makeArmatureFile(const std::vector<Image>& images) {
    const std::vector<ordered_json> bones = {
        bone("body", "", 0, 0, 0, {display("body.png")}),
        bone("face", "body", 0, 0, 1, {}),
        bone("eye_l", "face", -34, 22, 2, {display("eye_open.png"), display("eye_closed.png")}),
        bone("eye_r", "face", 34, 22, 2, {display("eye_open.png"), display("eye_closed.png")}),
        bone("pupil_l", "eye_l", 0, -2, 3, {display("pupil.png")}),
        bone("pupil_r", "eye_r", 0, -2, 3, {display("pupil.png")}),
        bone("mouth", "face", 0, -38, 2, {display("mouth.png"), display("mouth_open.png")}),
    };

    // The face bobs up and tilts one way, then the other: a turn of r radians clockwise is written
    // kX = r, kY = -r, as the export tools write rotations.
    const std::vector<ordered_json> face = {frame(0), frame(30, {{"y", 3}, {"kX", 0.05}, {"kY", -0.05}}),
                                            frame(60), frame(90, {{"y", 3}, {"kX", -0.05}, {"kY", 0.05}}),
                                            frame(120)};
    // A blink from frame 88 to 94: the lid shows, the pupil hides.
    const std::vector<ordered_json> eye = {frame(0), frame(88, {{"dI", 1}}), frame(94), frame(120)};
    const std::vector<ordered_json> pupil = {frame(0),
                                             frame(20, {{"x", 5}}),
                                             frame(45, {{"x", 5}}),
                                             frame(55, {{"x", -5}, {"y", 1}}),
                                             frame(80, {{"x", -5}, {"y", 1}}),
                                             frame(88, {{"dI", -1}}),
                                             frame(94),
                                             frame(120)};
    // The mouth widens into a grin, opens briefly as if to speak, and settles.
    const std::vector<ordered_json> mouth = {frame(0),
                                             frame(30, {{"cX", 1.12}, {"cY", 1.1}}),
                                             frame(56, {{"cX", 1.0}}),
                                             frame(60, {{"dI", 1}, {"cX", 0.9}, {"cY", 0.75}}),
                                             frame(66, {{"dI", 1}, {"cX", 0.95}, {"cY", 1.05}}),
                                             frame(72, {{"cY", 1.0}}),
                                             frame(120)};
    // The planet's colour breathes very slightly, warmer at the middle of the loop.
    const std::vector<ordered_json> body = {
        frame(0), frame(60, {{"color", {{"a", 255}, {"r", 255}, {"g", 244}, {"b", 236}}}}), frame(120)};

    ordered_json movement{
        {"name", "idle"},
        {"dr", 120},
        {"lp", true},
        {"to", 0},
        {"drTW", 120},
        {"twE", 0},
        {"sc", 1.0},
        {"mov_bone_data",
         {movementBone("body", body), movementBone("face", face), movementBone("eye_l", eye),
          movementBone("eye_r", eye), movementBone("pupil_l", pupil), movementBone("pupil_r", pupil),
          movementBone("mouth", mouth)}}};

    ordered_json textures = ordered_json::array();
    for (const Image& image : images) {
        const std::string stem = image.name.substr(0, image.name.find_last_of('.'));
        textures.push_back({{"name", stem},
                            {"width", image.canvas.width()},
                            {"height", image.canvas.height()},
                            {"pX", 0.5},
                            {"pY", 0.5}});
    }

    return ordered_json{
        {"content_scale", 1.0},
        {"armature_data", {{{"name", "planetface"}, {"strVersion", "1.0"}, {"bone_data", bones}}}},
        {"animation_data", {{{"name", "planetface"}, {"mov_data", {movement}}}}},
        {"texture_data", textures},
        {"config_file_path", ordered_json::array()},
        {"config_png_path", ordered_json::array()}};
}

// ---------------------------------------------------------------------------------------------
// Writing and checking

bool save(const std::filesystem::path& path, const Canvas& canvas) {
    std::vector<uint8_t> pixels = canvas.rgba8();
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), canvas.width(), canvas.height(), 32,
                                                        canvas.width() * 4, SDL_PIXELFORMAT_RGBA32);
    if (!s) {
        std::fprintf(stderr, "%s: cannot make a surface for '%s': %s\n", kProgram, path.c_str(),
                     SDL_GetError());
        return false;
    }
    const int rc = IMG_SavePNG(s, path.c_str());
    SDL_FreeSurface(s);
    if (rc != 0) {
        std::fprintf(stderr, "%s: cannot write '%s': %s\n", kProgram, path.c_str(), SDL_GetError());
        return false;
    }
    return true;
}

/// Alpha of pixel (x, y) of an RGBA32 surface.
int alphaAt(SDL_Surface* s, int x, int y) {
    const auto* row = static_cast<const uint8_t*>(s->pixels) + static_cast<size_t>(y) * s->pitch;
    return row[x * 4 + 3];
}

// Reads the armature file back and checks every image it names; prints one line per fault.
bool verify(const std::filesystem::path& folder, const std::vector<Image>& images) {
    const std::filesystem::path file = folder / kFileName;
    std::ifstream in(file);
    const ordered_json root = ordered_json::parse(in, nullptr, false);
    if (root.is_discarded()) {
        std::fprintf(stderr, "%s: '%s' does not read back as JSON\n", kProgram, file.c_str());
        return false;
    }
    bool ok = true;
    for (const auto& bone : root["armature_data"][0]["bone_data"])
        for (const auto& shown : bone["display_data"]) {
            const std::string name = shown["name"].get<std::string>();
            const auto image =
                std::find_if(images.begin(), images.end(), [&](const Image& i) { return i.name == name; });
            const std::filesystem::path path = folder / name;
            SDL_Surface* loaded = IMG_Load(path.c_str());
            SDL_Surface* s = loaded ? SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0) : nullptr;
            if (loaded) SDL_FreeSurface(loaded);
            if (!s || image == images.end()) {
                std::fprintf(stderr, "%s: display '%s' of bone '%s' does not load: %s\n", kProgram,
                             name.c_str(), bone["name"].get<std::string>().c_str(),
                             s ? "not drawn here" : IMG_GetError());
                if (s) SDL_FreeSurface(s);
                ok = false;
                continue;
            }
            const int w = s->w, h = s->h;
            if (w != image->canvas.width() || h != image->canvas.height() || w > kMaxImageSide ||
                h > kMaxImageSide) {
                std::fprintf(stderr, "%s: '%s' is %dx%d, expected %dx%d (at most %d a side)\n", kProgram,
                             path.c_str(), w, h, image->canvas.width(), image->canvas.height(),
                             kMaxImageSide);
                ok = false;
            }
            // Every image is a centred shape: covered in the middle, clear in the corners. The
            // mouth's middle is its open centre or, for the smile, the curve's lowest point.
            const int midY = name == "mouth.png" ? 28 : h / 2;
            if (alphaAt(s, w / 2, midY) < 200 || alphaAt(s, 0, 0) != 0 || alphaAt(s, w - 1, h - 1) != 0) {
                std::fprintf(stderr, "%s: '%s' is not a centred shape on a clear background\n", kProgram,
                             path.c_str());
                ok = false;
            }
            SDL_FreeSurface(s);
        }
    if (root["animation_data"][0]["mov_data"].empty()) {
        std::fprintf(stderr, "%s: '%s' has no movement\n", kProgram, file.c_str());
        ok = false;
    }
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 || argv[1][0] == '\0') {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER (normally Resources/)\n", kProgram);
        return 2;
    }
    const std::filesystem::path folder = std::filesystem::path(argv[1]) / kFolder;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec || !std::filesystem::is_directory(folder)) {
        std::fprintf(stderr, "%s: cannot use output folder '%s': %s\n", kProgram, folder.c_str(),
                     ec ? ec.message().c_str() : "not a folder");
        return 1;
    }

    const std::vector<Image> images = allImages();
    bool ok = true;
    for (const Image& image : images) {
        if (!save(folder / image.name, image.canvas)) ok = false;
    }
    const std::filesystem::path file = folder / kFileName;
    {
        std::ofstream out(file);
        out << makeArmatureFile(images).dump(1, '\t') << '\n';
        if (!out) {
            std::fprintf(stderr, "%s: cannot write '%s'\n", kProgram, file.c_str());
            ok = false;
        }
    }
    if (ok) ok = verify(folder, images);
    if (ok) std::printf("wrote %s and %zu images\n", file.c_str(), images.size());
    IMG_Quit();
    SDL_Quit();
    return ok ? 0 : 1;
}
