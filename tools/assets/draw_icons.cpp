// draw_icons: makes the game's desktop icon from its own art and writes it at every size a Linux
// desktop asks for:
//   draw_icons RESOURCES OUTPUT NAME SIZE...
// reads field.png, empty.png, engine.png, cowgun.png and ammo/cow.png from RESOURCES (the game's
// Resources/ folder) and writes OUTPUT/<S>x<S>/apps/NAME.png for each SIZE S in pixels (the build asks for
// 16 to 512), the layout of the hicolor icon theme. The build runs it (scripts/make-assets does not): the
// icons follow the art they are made of and are never committed.
//
// The picture: a freshly spawned ship as the game builds it, unrotated, parts one cell apart - the white
// heart, an engine on either side and one below it (tinted as the first group), a cannon above it
// (tinted as the second group) with a cow just fired from it - on a dark disc of space with a few stars,
// so that the white hull shows on light and dark panels alike.
//
// Everything is drawn once on a 1024 x 1024 canvas (the part images scaled bilinearly onto 230-pixel
// cells) in premultiplied RGBA floats, then each size is the area average of that canvas, which keeps
// the small icons free of aliasing. Every file written is loaded back and compared with what was
// drawn, and its centre and corners are checked for the shape they must show; any fault is reported on
// standard error in one line and the program exits non-zero.
//
// Image coordinates: x to the right, y downward, in pixels.

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace {

const char* const kProgram = "draw_icons";
constexpr int kCanvas = 1024;
constexpr float kCell = 230.0f;  // one ship cell on the canvas, in pixels

/// Premultiplied RGBA, every channel 0..1.
struct Pixel {
    float r = 0, g = 0, b = 0, a = 0;
};

/// A square or rectangular picture of premultiplied pixels, rows top to bottom.
struct Picture {
    int w = 0, h = 0;
    std::vector<Pixel> px;

    Picture() = default;
    Picture(int width, int height) : w(width), h(height), px(size_t(width) * height) {}
    Pixel& at(int x, int y) { return px[size_t(y) * w + x]; }
    const Pixel& at(int x, int y) const { return px[size_t(y) * w + x]; }

    /// Bilinear sample at a position in pixels (pixel centres at +0.5); transparent outside.
    Pixel sample(float x, float y) const {
        const float fx = x - 0.5f, fy = y - 0.5f;
        const int x0 = int(std::floor(fx)), y0 = int(std::floor(fy));
        const float tx = fx - x0, ty = fy - y0;
        Pixel out;
        for (int dy = 0; dy <= 1; ++dy) {
            for (int dx = 0; dx <= 1; ++dx) {
                const int sx = x0 + dx, sy = y0 + dy;
                if (sx < 0 || sy < 0 || sx >= w || sy >= h) continue;
                const float k = (dx ? tx : 1 - tx) * (dy ? ty : 1 - ty);
                const Pixel& p = at(sx, sy);
                out.r += p.r * k;
                out.g += p.g * k;
                out.b += p.b * k;
                out.a += p.a * k;
            }
        }
        return out;
    }
};

/// Source over destination, both premultiplied.
void over(Pixel& d, const Pixel& s) {
    const float k = 1.0f - s.a;
    d.r = s.r + d.r * k;
    d.g = s.g + d.g * k;
    d.b = s.b + d.b * k;
    d.a = s.a + d.a * k;
}

/// A PNG of the game's art as a premultiplied picture; false with one line on standard error when it
/// cannot be read.
bool loadArt(const std::filesystem::path& path, Picture* out) {
    SDL_Surface* loaded = IMG_Load(path.c_str());
    if (!loaded) {
        std::fprintf(stderr, "%s: cannot read '%s': %s\n", kProgram, path.c_str(), IMG_GetError());
        return false;
    }
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (!rgba) {
        std::fprintf(stderr, "%s: cannot convert '%s': %s\n", kProgram, path.c_str(), SDL_GetError());
        return false;
    }
    *out = Picture(rgba->w, rgba->h);
    for (int y = 0; y < rgba->h; ++y) {
        const uint8_t* row = static_cast<const uint8_t*>(rgba->pixels) + size_t(y) * rgba->pitch;
        for (int x = 0; x < rgba->w; ++x) {
            const float a = row[x * 4 + 3] / 255.0f;
            out->at(x, y) = {row[x * 4] / 255.0f * a, row[x * 4 + 1] / 255.0f * a,
                             row[x * 4 + 2] / 255.0f * a, a};
        }
    }
    SDL_FreeSurface(rgba);
    return true;
}

/// Draws `art` centred on (cx, cy), `size` pixels across its longer side, turned by `angle` radians
/// (clockwise on screen), its colour multiplied by `tint` (0..255 per channel, as the game tints parts).
void stamp(Picture& canvas, const Picture& art, float cx, float cy, float size, float angle,
           const uint8_t tint[3]) {
    const float scale = std::max(art.w, art.h) / size;  // art pixels per canvas pixel
    const float c = std::cos(angle), s = std::sin(angle);
    const float reach = size * 0.75f;  // half the diagonal, and a little more
    const int x0 = std::max(0, int(cx - reach)), x1 = std::min(canvas.w, int(cx + reach) + 1);
    const int y0 = std::max(0, int(cy - reach)), y1 = std::min(canvas.h, int(cy + reach) + 1);
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const float dx = x + 0.5f - cx, dy = y + 0.5f - cy;
            // Back from the canvas to the art: turn by -angle, then scale.
            const float ax = (c * dx + s * dy) * scale + art.w / 2.0f;
            const float ay = (-s * dx + c * dy) * scale + art.h / 2.0f;
            Pixel p = art.sample(ax, ay);
            if (p.a <= 0.0f) continue;
            p.r *= tint[0] / 255.0f;
            p.g *= tint[1] / 255.0f;
            p.b *= tint[2] / 255.0f;
            over(canvas.at(x, y), p);
        }
    }
}

/// A small hash of two integers to 0..1, for the stars: the same picture on every run.
float hash01(uint32_t a, uint32_t b) {
    uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    return (h & 0xFFFFFF) / float(0x1000000);
}

/// The dark disc of space behind the ship: a radial gradient with a lighter rim and a few stars.
void drawSpace(Picture& canvas) {
    const float centre = kCanvas / 2.0f, radius = kCanvas / 2.0f - 8.0f;
    struct Star {
        float x, y, r;
    };
    std::vector<Star> stars;
    for (uint32_t i = 0; i < 40; ++i) {
        const float angle = hash01(i, 1) * 6.2831853f, along = std::sqrt(hash01(i, 2)) * (radius - 40);
        stars.push_back({centre + std::cos(angle) * along, centre + std::sin(angle) * along,
                         2.0f + 5.0f * hash01(i, 3) * hash01(i, 4)});
    }
    for (int y = 0; y < kCanvas; ++y) {
        for (int x = 0; x < kCanvas; ++x) {
            const float dx = x + 0.5f - centre, dy = y + 0.5f - centre;
            const float d = std::sqrt(dx * dx + dy * dy);
            const float coverage = std::clamp(radius - d + 0.5f, 0.0f, 1.0f);
            if (coverage <= 0.0f) continue;
            const float t = d / radius;
            float r = 0.05f + 0.07f * (1 - t), g = 0.07f + 0.08f * (1 - t), b = 0.16f + 0.14f * (1 - t);
            const float rim = std::clamp(1.0f - (radius - d) / 14.0f, 0.0f, 1.0f);  // a thin light edge
            r += 0.25f * rim;
            g += 0.30f * rim;
            b += 0.40f * rim;
            for (const Star& star : stars) {
                const float sd = std::hypot(x + 0.5f - star.x, y + 0.5f - star.y);
                const float glow = std::clamp(star.r - sd + 0.5f, 0.0f, 1.0f) * 0.85f;
                r += (1 - r) * glow;
                g += (1 - g) * glow;
                b += (1 - b) * glow;
            }
            canvas.at(x, y) = {r * coverage, g * coverage, b * coverage, coverage};
        }
    }
}

struct Art {
    Picture field, empty, engine, cannon, cow;
};

Picture drawIcon(const Art& art) {
    Picture canvas(kCanvas, kCanvas);
    drawSpace(canvas);
    // The game's first two group tints (game/HelloWorld.cpp) and the untinted heart.
    const uint8_t white[3] = {255, 255, 255}, green[3] = {166, 255, 170}, red[3] = {255, 199, 199};
    const float cx = kCanvas / 2.0f, heartY = 590.0f;
    struct Part {
        float col, row;
        const Picture* overlay;
        const uint8_t* tint;
    } parts[] = {
        {0, 0, &art.empty, white},    // the heart
        {-1, 0, &art.engine, green},  // engines left, right and below
        {1, 0, &art.engine, green},   //
        {0, 1, &art.engine, green},   //
        {0, -1, &art.cannon, red},    // the cannon above
    };
    for (const Part& part : parts) {
        const float x = cx + part.col * kCell, y = heartY + part.row * kCell;
        stamp(canvas, art.field, x, y, kCell, 0, part.tint);  // the hull plate carries the tint
        stamp(canvas, *part.overlay, x, y, kCell, 0, white);
    }
    // The cow leaves the cannon's mouth nose first: its picture flies along +x, so turn it to fly up.
    stamp(canvas, art.cow, cx, heartY - 1.95f * kCell, 0.9f * kCell, -1.5707963f, white);
    return canvas;
}

/// The area average of `src` at `size` x `size`: each output pixel is the mean of the source area it
/// covers, with partly covered source pixels weighted by their covered share.
Picture shrink(const Picture& src, int size) {
    const double step = double(src.w) / size;
    // Separable: first the rows to `size` columns, then the columns.
    auto weights = [&](int i, std::vector<std::pair<int, double>>* out) {
        out->clear();
        const double from = i * step, to = (i + 1) * step;
        for (int s = int(std::floor(from)); s < int(std::ceil(to)); ++s) {
            const double k = std::min(to, s + 1.0) - std::max(from, double(s));
            if (k > 0) out->emplace_back(s, k / step);
        }
    };
    Picture rows(size, src.h), out(size, size);
    std::vector<std::pair<int, double>> ws;
    for (int x = 0; x < size; ++x) {
        weights(x, &ws);
        for (int y = 0; y < src.h; ++y) {
            Pixel sum;
            for (const auto& [s, k] : ws) {
                const Pixel& p = src.at(s, y);
                sum.r += p.r * k, sum.g += p.g * k, sum.b += p.b * k, sum.a += p.a * k;
            }
            rows.at(x, y) = sum;
        }
    }
    for (int y = 0; y < size; ++y) {
        weights(y, &ws);
        for (int x = 0; x < size; ++x) {
            Pixel sum;
            for (const auto& [s, k] : ws) {
                const Pixel& p = rows.at(x, s);
                sum.r += p.r * k, sum.g += p.g * k, sum.b += p.b * k, sum.a += p.a * k;
            }
            out.at(x, y) = sum;
        }
    }
    return out;
}

/// 8-bit straight RGBA, as PNG stores it; transparent pixels are black.
std::vector<uint8_t> toRGBA8(const Picture& picture) {
    std::vector<uint8_t> bytes(picture.px.size() * 4);
    for (size_t i = 0; i < picture.px.size(); ++i) {
        const Pixel& p = picture.px[i];
        const float a = std::clamp(p.a, 0.0f, 1.0f);
        const uint8_t a8 = uint8_t(std::lround(a * 255));
        bytes[i * 4 + 3] = a8;
        if (a8 == 0) continue;
        bytes[i * 4 + 0] = uint8_t(std::lround(std::clamp(p.r / a, 0.0f, 1.0f) * 255));
        bytes[i * 4 + 1] = uint8_t(std::lround(std::clamp(p.g / a, 0.0f, 1.0f) * 255));
        bytes[i * 4 + 2] = uint8_t(std::lround(std::clamp(p.b / a, 0.0f, 1.0f) * 255));
    }
    return bytes;
}

bool save(const std::filesystem::path& path, int size, std::vector<uint8_t>& bytes) {
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormatFrom(bytes.data(), size, size, 32, size * 4, SDL_PIXELFORMAT_RGBA32);
    if (!surface) {
        std::fprintf(stderr, "%s: cannot make a %dx%d surface: %s\n", kProgram, size, size, SDL_GetError());
        return false;
    }
    const bool ok = IMG_SavePNG(surface, path.c_str()) == 0;
    if (!ok) std::fprintf(stderr, "%s: cannot write '%s': %s\n", kProgram, path.c_str(), IMG_GetError());
    SDL_FreeSurface(surface);
    return ok;
}

/// Loads the written file back: the same pixels, an opaque centre (the heart) and clear corners (outside
/// the disc). False with one line on standard error otherwise.
bool verify(const std::filesystem::path& path, int size, const std::vector<uint8_t>& drawn) {
    SDL_Surface* loaded = IMG_Load(path.c_str());
    SDL_Surface* rgba = loaded ? SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0) : nullptr;
    SDL_FreeSurface(loaded);
    const char* fault = nullptr;
    if (!rgba) {
        fault = "does not load back";
    } else if (rgba->w != size || rgba->h != size) {
        fault = "loads back at another size";
    } else {
        for (int y = 0; y < size && !fault; ++y)
            if (std::memcmp(static_cast<const uint8_t*>(rgba->pixels) + size_t(y) * rgba->pitch,
                            drawn.data() + size_t(y) * size * 4, size_t(size) * 4) != 0)
                fault = "loads back with other pixels";
        auto alpha = [&](int x, int y) { return drawn[(size_t(y) * size + x) * 4 + 3]; };
        const int heartX = size / 2, heartY = int(590.0f / kCanvas * size);
        if (!fault && alpha(heartX, heartY) != 255) fault = "has no opaque heart at its centre";
        if (!fault && (alpha(0, 0) != 0 || alpha(size - 1, 0) != 0 || alpha(0, size - 1) != 0 ||
                       alpha(size - 1, size - 1) != 0))
            fault = "has corners that are not transparent";
    }
    SDL_FreeSurface(rgba);
    if (fault) std::fprintf(stderr, "%s: '%s' %s\n", kProgram, path.c_str(), fault);
    return fault == nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5 || !*argv[1] || !*argv[2] || !*argv[3]) {
        std::fprintf(stderr,
                     "usage: %s RESOURCES OUTPUT NAME SIZE... (writes OUTPUT/<S>x<S>/apps/NAME.png)\n",
                     kProgram);
        return 2;
    }
    const std::filesystem::path resources = argv[1], out = argv[2];
    const std::string name = argv[3];
    if (name.find('/') != std::string::npos) {
        std::fprintf(stderr, "%s: icon name '%s' must not hold a '/'\n", kProgram, name.c_str());
        return 2;
    }
    std::vector<int> sizes;
    for (int i = 4; i < argc; ++i) {
        char* end = nullptr;
        const long size = std::strtol(argv[i], &end, 10);
        if (end == argv[i] || *end != '\0' || size < 1 || size > kCanvas) {
            std::fprintf(stderr, "%s: icon size '%s' is not a whole number from 1 to %d\n", kProgram, argv[i],
                         kCanvas);
            return 2;
        }
        sizes.push_back(int(size));
    }
    Art art;
    if (!loadArt(resources / "field.png", &art.field) || !loadArt(resources / "empty.png", &art.empty) ||
        !loadArt(resources / "engine.png", &art.engine) || !loadArt(resources / "cowgun.png", &art.cannon) ||
        !loadArt(resources / "ammo/cow.png", &art.cow))
        return 1;
    const Picture icon = drawIcon(art);

    bool ok = true;
    for (const int size : sizes) {
        const std::filesystem::path folder =
            out / (std::to_string(size) + "x" + std::to_string(size)) / "apps";
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        if (ec || !std::filesystem::is_directory(folder)) {
            std::fprintf(stderr, "%s: cannot use output folder '%s': %s\n", kProgram, folder.c_str(),
                         ec ? ec.message().c_str() : "not a folder");
            ok = false;
            break;
        }
        const std::filesystem::path path = folder / (name + ".png");
        std::vector<uint8_t> bytes = toRGBA8(shrink(icon, size));
        if (!save(path, size, bytes) || !verify(path, size, bytes)) ok = false;
    }
    IMG_Quit();
    SDL_Quit();
    return ok ? 0 : 1;
}
