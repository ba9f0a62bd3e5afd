// make_part_images: draws the images of the ship parts, the cow bullet and the selection marker
// and writes them as PNGs into the folder named by its one argument (normally Resources/):
//   field.png     128 x 128  opaque hull plate, the base sprite of every part; tinted by its group
//   empty.png     128 x 128  fully transparent overlay of a plain block
//   engine.png    128 x 128  overlay of an engine: a nozzle whose mouth opens at the bottom (-y)
//   cowgun.png    128 x 128  overlay of a cannon: a barrel pointing to the top (+y)
//   ammo/cow.png   96 x 96   a cow seen from the side, flying nose first along +x; square, so it
//                            is shown 1 m by 1 m round its 0.2 m (along flight) by 0.8 m body: legs
//                            to horns span about 0.8 m across the flight, like the body
//   selector.png  366 x 366  white corner brackets; red as the pick marker, white as the cursor
// Every part image is shown 24 points (one metre) high, the cow too; the selector is shown at node
// scale 0.065625, which brings its 366 pixels to the same 24 points.
//
// Shapes are signed-distance functions in pixels (negative inside); a pixel's coverage is taken
// from the distance at its centre, which gives one pixel of anti-aliasing on every edge. Colours
// are straight (not premultiplied) RGBA. After writing, every file is loaded back and compared
// with what was drawn, and a few pixels of each are checked for the shape they must show; any
// fault is reported on standard error and the program exits non-zero.
//
// Image coordinates: x to the right, y downward, in pixels; the top of an image is the part's +y.

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

namespace {

// ---------------------------------------------------------------------------------------------
// Geometry: 2-D points and signed distances in pixels.

struct P {
    float x, y;
};

P operator-(P a, P b) {
    return {a.x - b.x, a.y - b.y};
}
P operator+(P a, P b) {
    return {a.x + b.x, a.y + b.y};
}
P operator*(P a, float s) {
    return {a.x * s, a.y * s};
}
float dot(P a, P b) {
    return a.x * b.x + a.y * b.y;
}
float length(P a) {
    return std::sqrt(dot(a, a));
}
float clamp01(float v) {
    return std::min(1.0f, std::max(0.0f, v));
}
float mix(float a, float b, float t) {
    return a + (b - a) * t;
}

// A shape: signed distance from a pixel position to its outline, negative inside.
using Shape = std::function<float(P)>;

Shape circle(P c, float r) {
    return [=](P p) { return length(p - c) - r; };
}

// Axis-aligned rectangle with centre c, half-sizes (hw, hh) and corner radius r.
Shape roundRect(P c, float hw, float hh, float r) {
    return [=](P p) {
        float qx = std::fabs(p.x - c.x) - (hw - r);
        float qy = std::fabs(p.y - c.y) - (hh - r);
        float outside = length({std::max(qx, 0.0f), std::max(qy, 0.0f)});
        return outside + std::min(std::max(qx, qy), 0.0f) - r;
    };
}

// Axis-aligned ellipse with centre c and radii (rx, ry); a close approximation of the distance.
Shape ellipse(P c, float rx, float ry) {
    return [=](P p) {
        P q = p - c;
        float k0 = length({q.x / rx, q.y / ry});
        float k1 = length({q.x / (rx * rx), q.y / (ry * ry)});
        if (k1 == 0.0f) return -std::min(rx, ry);
        return k0 * (k0 - 1.0f) / k1;
    };
}

// Segment from a to b thickened to radius r (rounded ends).
Shape capsule(P a, P b, float r) {
    return [=](P p) {
        P pa = p - a, ba = b - a;
        float h = clamp01(dot(pa, ba) / dot(ba, ba));
        return length(pa - ba * h) - r;
    };
}

// Closed polygon through the given points (either winding).
Shape polygon(std::vector<P> v) {
    return [v](P p) {
        float d = dot(p - v[0], p - v[0]);
        float s = 1.0f;
        for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i, ++i) {
            P e = v[j] - v[i], w = p - v[i];
            P b = w - e * clamp01(dot(w, e) / dot(e, e));
            d = std::min(d, dot(b, b));
            bool c1 = p.y >= v[i].y, c2 = p.y<v[j].y, c3 = e.x * w.y> e.y * w.x;
            if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
        }
        return s * std::sqrt(d);
    };
}

Shape unite(Shape a, Shape b) {
    return [=](P p) { return std::min(a(p), b(p)); };
}
Shape intersect(Shape a, Shape b) {
    return [=](P p) { return std::max(a(p), b(p)); };
}
Shape subtract(Shape a, Shape b) {
    return [=](P p) { return std::max(a(p), -b(p)); };
}
// The shape grown outward by r pixels (negative r shrinks it).
Shape grow(Shape a, float r) {
    return [=](P p) { return a(p) - r; };
}
// A band of half-width r around the outline of a.
Shape outline(Shape a, float r) {
    return [=](P p) { return std::fabs(a(p)) - r; };
}

// ---------------------------------------------------------------------------------------------
// Colour and the canvas.

// Straight-alpha colour, every channel 0..1.
struct Color {
    float r, g, b, a;
};

Color rgb(int r, int g, int b, float a = 1.0f) {
    return {r / 255.0f, g / 255.0f, b / 255.0f, a};
}
Color lerp(Color a, Color b, float t) {
    t = clamp01(t);
    return {mix(a.r, b.r, t), mix(a.g, b.g, t), mix(a.b, b.b, t), mix(a.a, b.a, t)};
}
Color scaled(Color c, float k) {
    return {clamp01(c.r * k), clamp01(c.g * k), clamp01(c.b * k), c.a};
}

// Colour of a fill at a pixel position: flat colours and gradients.
using Paint = std::function<Color(P)>;

Paint flat(Color c) {
    return [=](P) { return c; };
}
// Linear gradient from colour a at point p0 to colour b at point p1.
Paint gradient(P p0, Color a, P p1, Color b) {
    return [=](P p) {
        P d = p1 - p0;
        return lerp(a, b, dot(p - p0, d) / dot(d, d));
    };
}
// Shading of a metal cylinder whose axis is vertical, centred on cx with radius r: lit from the
// upper left, a highlight a third of the way in and a dark rim on the right.
Paint cylinderX(float cx, float r, Color base) {
    return [=](P p) {
        float u = std::max(-1.0f, std::min(1.0f, (p.x - cx) / r));
        float light = 0.72f + 0.45f * std::exp(-(u + 0.35f) * (u + 0.35f) * 6.0f) - 0.25f * u * u;
        return scaled(base, light);
    };
}
// Radial shading of a dome of radius r at c, lit from the upper left.
Paint dome(P c, float r, Color base) {
    return [=](P p) {
        P hl = c + P{-0.35f * r, -0.4f * r};
        float t = clamp01(length(p - hl) / (1.5f * r));
        return scaled(base, 1.18f - 0.55f * t * t);
    };
}

class Canvas {
public:
    Canvas(int width, int height) : w(width), h(height), px(size_t(width) * height, Color{0, 0, 0, 0}) {}

    int width() const { return w; }
    int height() const { return h; }

    // Composites the shape, coloured by paint, over what is drawn already.
    void fill(const Shape& shape, const Paint& paint, float opacity = 1.0f) {
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                P p{x + 0.5f, y + 0.5f};
                float coverage = clamp01(0.5f - shape(p));
                if (coverage <= 0.0f) continue;
                Color s = paint(p);
                over(px[size_t(y) * w + x], s, s.a * coverage * opacity);
            }
        }
    }
    void fill(const Shape& shape, Color c, float opacity = 1.0f) { fill(shape, flat(c), opacity); }

    // A soft dark halo outside the shape, fading out over `radius` pixels.
    void halo(const Shape& shape, float radius, float opacity) {
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                float d = shape({x + 0.5f, y + 0.5f});
                if (d >= radius) continue;
                float t = clamp01(1.0f - d / radius);
                over(px[size_t(y) * w + x], Color{0, 0, 0, 1}, opacity * t * t);
            }
        }
    }

    // 8-bit straight RGBA, rows top to bottom. The colour of transparent pixels next to drawn
    // ones is spread outward from them, so that a filtering sampler that mixes in a transparent
    // neighbour gets the edge's own colour and not a dark fringe.
    std::vector<uint8_t> rgba8() const {
        std::vector<uint8_t> out(size_t(w) * h * 4);
        std::vector<uint8_t> known(size_t(w) * h, 0);
        for (size_t i = 0; i < px.size(); ++i) {
            const Color& c = px[i];
            uint8_t a = uint8_t(std::lround(clamp01(c.a) * 255.0f));
            out[i * 4 + 3] = a;
            if (a == 0) continue;
            out[i * 4 + 0] = uint8_t(std::lround(clamp01(c.r) * 255.0f));
            out[i * 4 + 1] = uint8_t(std::lround(clamp01(c.g) * 255.0f));
            out[i * 4 + 2] = uint8_t(std::lround(clamp01(c.b) * 255.0f));
            known[i] = 1;
        }
        for (int pass = 0; pass < 4; ++pass) {
            std::vector<uint8_t> next = known;
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x) {
                    size_t i = size_t(y) * w + x;
                    if (known[i]) continue;
                    int sum[3] = {0, 0, 0}, n = 0;
                    for (int dy = -1; dy <= 1; ++dy) {
                        for (int dx = -1; dx <= 1; ++dx) {
                            int nx = x + dx, ny = y + dy;
                            if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
                            size_t j = size_t(ny) * w + nx;
                            if (!known[j]) continue;
                            for (int k = 0; k < 3; ++k)
                                sum[k] += out[j * 4 + k];
                            ++n;
                        }
                    }
                    if (n == 0) continue;
                    for (int k = 0; k < 3; ++k)
                        out[i * 4 + k] = uint8_t((sum[k] + n / 2) / n);
                    next[i] = 1;
                }
            }
            known.swap(next);
        }
        return out;
    }

private:
    static void over(Color& d, Color s, float sa) {
        if (sa <= 0.0f) return;
        float outA = sa + d.a * (1.0f - sa);
        float kd = d.a * (1.0f - sa);
        d.r = (s.r * sa + d.r * kd) / outA;
        d.g = (s.g * sa + d.g * kd) / outA;
        d.b = (s.b * sa + d.b * kd) / outA;
        d.a = outA;
    }

    int w, h;
    std::vector<Color> px;
};

// ---------------------------------------------------------------------------------------------
// The images.

constexpr int kPart = 128;  // side of every part image in pixels

// A dome-headed rivet of radius r with its shadow down and to the right.
void rivet(Canvas& c, P at, float r, Color base) {
    c.fill(circle(at + P{0.8f, 1.0f}, r + 0.6f), rgb(0, 0, 0), 0.35f);
    c.fill(circle(at, r), dome(at, r, base));
}

// A groove pressed into the plate: a dark line with a light lip below and to the right of it.
void groove(Canvas& c, P a, P b) {
    c.fill(capsule(a + P{0.9f, 0.9f}, b + P{0.9f, 0.9f}, 1.0f), rgb(255, 255, 255), 0.8f);
    c.fill(capsule(a, b, 1.0f), rgb(112, 116, 124), 0.9f);
}

Canvas drawField() {
    Canvas c(kPart, kPart);
    const float n = kPart;
    const float bevel = 8.0f;
    // Bevel: dark lower-right faces under a light upper-left pair, mitred at the corners.
    c.fill(roundRect({n / 2, n / 2}, n / 2, n / 2, 0), rgb(168, 172, 180));
    c.fill(polygon({{0, 0}, {n, 0}, {n - bevel, bevel}, {bevel, bevel}, {bevel, n - bevel}, {0, n}}),
           rgb(252, 252, 253));
    // The face: a plate lit a little more at the top.
    c.fill(roundRect({n / 2, n / 2}, n / 2 - bevel, n / 2 - bevel, 0),
           gradient({0, bevel}, rgb(242, 243, 245), {0, n - bevel}, rgb(222, 224, 228)));
    // Dark seam round the whole part: neighbouring parts stay apart on screen.
    c.fill(subtract(roundRect({n / 2, n / 2}, n / 2, n / 2, 0),
                    roundRect({n / 2, n / 2}, n / 2 - 2.5f, n / 2 - 2.5f, 0)),
           rgb(96, 100, 108));
    // Four plates meeting in a cross.
    const float in = bevel + 3.0f;
    groove(c, {n / 2, in}, {n / 2, n - in});
    groove(c, {in, n / 2}, {n - in, n / 2});
    // A raised boss where the plates meet.
    c.fill(circle({n / 2 + 1, n / 2 + 1.5f}, 10.5f), rgb(0, 0, 0), 0.25f);
    c.fill(circle({n / 2, n / 2}, 10),
           gradient({n / 2 - 8, n / 2 - 8}, rgb(250, 250, 252), {n / 2 + 8, n / 2 + 8}, rgb(196, 200, 208)));
    c.fill(outline(circle({n / 2, n / 2}, 10), 0.8f), rgb(120, 124, 132), 0.8f);
    // Rivets along the outer rim of each plate.
    const Color steel = rgb(214, 217, 222);
    const float rim = bevel + 9.0f;
    for (float along : {rim, n / 2 - 14.0f, n / 2 + 14.0f, n - rim}) {
        for (float side : {rim, n - rim}) {
            rivet(c, {along, side}, 3.6f, steel);  // top and bottom rims, corners included
            if (along != rim && along != n - rim) rivet(c, {side, along}, 3.6f, steel);  // left, right
        }
    }
    return c;
}

Canvas drawEmpty() {
    return Canvas(kPart, kPart);
}

Canvas drawEngine() {
    Canvas c(kPart, kPart);
    const float cx = kPart / 2.0f;
    const Color steel = rgb(150, 156, 166);
    const Color dark = rgb(70, 74, 82);
    const Color copper = rgb(200, 118, 60);

    // Bell: narrow at the throat, flaring to the mouth near the bottom edge.
    std::vector<P> bell;
    const float top = 60, bottom = 114, throat = 13, mouth = 40;
    for (int i = 0; i <= 16; ++i) {
        float t = i / 16.0f;
        bell.push_back({cx + throat + (mouth - throat) * t * t, top + (bottom - top) * t});
    }
    for (int i = 16; i >= 0; --i) {
        float t = i / 16.0f;
        bell.push_back({cx - throat - (mouth - throat) * t * t, top + (bottom - top) * t});
    }
    Shape bellShape = polygon(bell);
    Shape mouthRim = ellipse({cx, bottom}, mouth + 1, 7);
    Shape chamber = roundRect({cx, 48}, 20, 16, 8);
    Shape mount = roundRect({cx, 24}, 30, 12, 5);
    Shape all = unite(unite(bellShape, mouthRim), unite(chamber, mount));

    c.fill(grow(all, 2.5f), rgb(30, 32, 36), 0.85f);  // outline
    c.fill(mount, gradient({0, 12}, rgb(120, 126, 136), {0, 36}, dark));
    for (float x : {cx - 21, cx + 21})
        rivet(c, {x, 24}, 3.2f, rgb(190, 194, 200));
    c.fill(roundRect({cx, 24}, 11, 4, 2), rgb(40, 42, 48));  // fuel feed
    c.fill(chamber, cylinderX(cx, 20, steel));
    c.fill(roundRect({cx, 42}, 20, 1.3f, 1), rgb(60, 64, 70), 0.7f);  // chamber band
    c.fill(bellShape, cylinderX(cx, 34, copper));
    for (float y : {78.0f, 96.0f}) {  // cooling rings round the bell
        float t = (y - top) / (bottom - top);
        float half = throat + (mouth - throat) * t * t;
        c.fill(intersect(bellShape, roundRect({cx, y}, half + 2, 1.4f, 1)), rgb(120, 62, 28), 0.8f);
    }
    // The mouth, seen a little from below: a rim and the dark, glowing inside.
    c.fill(mouthRim, rgb(92, 50, 24));
    c.fill(ellipse({cx, bottom + 0.5f}, mouth - 3, 5), rgb(24, 16, 12));
    c.fill(ellipse({cx, bottom + 1.5f}, mouth - 14, 3), rgb(255, 150, 50), 0.9f);
    c.fill(ellipse({cx, bottom + 1.8f}, mouth - 26, 1.8f), rgb(255, 235, 170));
    return c;
}

Canvas drawCowgun() {
    Canvas c(kPart, kPart);
    const float cx = kPart / 2.0f;
    const P hub{cx, 80};
    const float turretR = 30;
    const Color steel = rgb(128, 134, 146);

    Shape barrel = roundRect({cx, 44}, 9, 38, 3);
    Shape muzzle = roundRect({cx, 13}, 13, 8, 3);
    Shape turret = circle(hub, turretR);
    Shape all = unite(unite(barrel, muzzle), turret);

    c.fill(grow(all, 2.5f), rgb(30, 32, 36), 0.85f);  // outline
    c.fill(barrel, cylinderX(cx, 9, steel));
    for (float y : {34.0f, 52.0f})
        c.fill(roundRect({cx, y}, 9.5f, 2, 1), rgb(70, 74, 84));
    c.fill(muzzle, cylinderX(cx, 13, rgb(96, 100, 112)));
    c.fill(roundRect({cx, 13}, 13, 1.3f, 1), rgb(40, 42, 48), 0.8f);  // vent slot
    // A turret in cow colours: white dome with black patches.
    c.fill(turret, dome(hub, turretR, rgb(236, 236, 232)));
    Shape patches = unite(unite(ellipse({cx - 14, 72}, 11, 8), ellipse({cx + 16, 92}, 10, 8)),
                          unite(ellipse({cx + 12, 64}, 6, 5), ellipse({cx - 8, 100}, 6, 4)));
    c.fill(intersect(patches, turret), dome(hub, turretR, rgb(40, 40, 44)));
    c.fill(outline(turret, 1.0f), rgb(60, 62, 68), 0.9f);
    // Breech where the barrel enters the turret.
    c.fill(roundRect({cx, hub.y - 10}, 13, 10, 4), cylinderX(cx, 13, rgb(104, 110, 122)));
    c.fill(circle({cx, hub.y - 10}, 3.5f), rgb(50, 52, 58));
    return c;
}

constexpr int kCowW = 96, kCowH = 96;

Canvas drawCow() {
    Canvas c(kCowW, kCowH);
    const Color hide = rgb(248, 247, 242);
    const Color shade = rgb(214, 214, 210);  // the far legs, a step behind
    const Color spot = rgb(34, 32, 34);
    const Color ink = rgb(24, 22, 24);
    const Color pink = rgb(242, 168, 178);
    const Color hoof = rgb(70, 56, 48);
    const Color horn = rgb(236, 224, 186);

    Shape torso = roundRect({42, 50}, 30, 17, 15);
    Shape nearLegs = unite(capsule({22, 58}, {20, 84}, 5), capsule({52, 58}, {52, 85}, 5));
    Shape farLegs = unite(capsule({33, 58}, {33, 84}, 4.5f), capsule({63, 56}, {65, 83}, 4.5f));
    Shape hooves = roundRect({42, 86}, 40, 6, 0);
    Shape udder = ellipse({44, 68}, 7, 5);
    Shape tail = capsule({13, 42}, {6, 64}, 1.8f);
    Shape tuft = ellipse({6, 66}, 3.5f, 5);
    Shape neck = capsule({62, 46}, {72, 38}, 9);
    Shape head = ellipse({77, 36}, 12, 11);
    Shape snout = roundRect({86, 42}, 8, 8, 6);
    Shape ear = ellipse({63, 30}, 7, 3.5f);
    // Short horns curving outward and up from the top of the head.
    Shape horns = unite(unite(capsule({72, 27}, {68, 21}, 2.4f), capsule({68, 21}, {69, 16}, 2.0f)),
                        unite(capsule({81, 27}, {85, 21}, 2.4f), capsule({85, 21}, {84, 16}, 2.0f)));
    Shape legs = unite(nearLegs, farLegs);
    Shape body = unite(unite(unite(torso, legs), unite(udder, tail)), tuft);
    Shape front = unite(unite(unite(neck, head), snout), unite(ear, horns));
    Shape all = unite(body, front);

    c.fill(grow(all, 2.2f), ink);  // a cartoon's ink line round the whole cow
    c.fill(tail, hide);
    c.fill(tuft, spot);
    c.fill(farLegs, shade);
    c.fill(intersect(farLegs, hooves), hoof);
    c.fill(outline(nearLegs, 1.2f), ink);
    c.fill(nearLegs, hide);
    c.fill(intersect(nearLegs, hooves), hoof);
    c.fill(intersect(nearLegs, ellipse({22, 70}, 6, 6)), spot);
    c.fill(udder, pink);
    c.fill(torso, gradient({0, 33}, hide, {0, 67}, rgb(222, 222, 218)));
    Shape patches = unite(unite(ellipse({26, 44}, 12, 10), ellipse({53, 58}, 10, 8)),
                          unite(ellipse({50, 36}, 7, 5), ellipse({12, 56}, 5, 7)));
    c.fill(intersect(patches, torso), spot);
    c.fill(horns, horn);
    // Head and snout get their own ink line, so that they stand out against the white body.
    Shape face = unite(head, snout);
    c.fill(neck, hide);
    c.fill(grow(face, 1.4f), ink);
    c.fill(face, hide);
    c.fill(intersect(head, ellipse({73, 30}, 7, 6)), spot);  // patch over the eye
    c.fill(snout, pink);
    c.fill(circle({88, 40}, 1.6f), rgb(150, 80, 92));             // nostril
    c.fill(capsule({83, 47}, {88, 47}, 0.8f), rgb(150, 80, 92));  // mouth
    c.fill(grow(ear, 1.4f), ink);
    c.fill(ear, hide);
    c.fill(ellipse({62.5f, 30}, 4.5f, 1.8f), pink);
    c.fill(circle({78, 34}, 3.2f), rgb(255, 255, 255));
    c.fill(circle({79, 34.5f}, 2.2f), rgb(10, 10, 12));
    c.fill(circle({78.3f, 33.6f}, 0.8f), rgb(255, 255, 255));
    return c;
}

constexpr int kSelector = 366;

// The four L-shaped brackets of the selection frame, in pixels of the 366-pixel image.
Shape selectorBrackets() {
    const float mid = kSelector / 2.0f;
    const float halfLine = 15;  // lines 30 px thick: about 2 points at node scale 0.065625
    const float edge = 162;     // half-size of the white outer edge; the rest is for rim and shadow
    const float gap = 62;       // half of the open stretch in the middle of each side
    Shape ring = outline(roundRect({mid, mid}, edge - halfLine, edge - halfLine, 40), halfLine);
    Shape corners = [=](P p) { return std::max(gap - std::fabs(p.x - mid), gap - std::fabs(p.y - mid)); };
    return intersect(ring, corners);
}

Canvas drawSelector() {
    Canvas c(kSelector, kSelector);
    Shape brackets = selectorBrackets();
    // A dark rim and a soft shadow keep the white frame visible on the light hull plates; tinting
    // multiplies, so they stay dark under the red pick marker too.
    c.halo(brackets, 14, 0.45f);
    c.fill(grow(brackets, 7), rgb(16, 16, 20), 0.8f);
    c.fill(brackets, rgb(255, 255, 255));
    return c;
}

// ---------------------------------------------------------------------------------------------
// Writing and checking.

const char* kProgram = "make_part_images";

// One pixel's expected alpha: exactly a value, or a range.
struct AlphaAt {
    int x, y;
    int minAlpha, maxAlpha;
    const char* what;
};
AlphaAt opaque(int x, int y, const char* what) {
    return {x, y, 255, 255, what};
}
AlphaAt solid(int x, int y, const char* what) {
    return {x, y, 200, 255, what};
}
AlphaAt clear(int x, int y, const char* what) {
    return {x, y, 0, 0, what};
}

struct Image {
    std::string file;
    Canvas canvas;
    std::vector<AlphaAt> checks;
    bool allOpaque = false;
    bool allClear = false;
};

bool save(const std::filesystem::path& path, int w, int h, const std::vector<uint8_t>& pixels) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(pixels.data()), w, h, 32, w * 4,
                                                        SDL_PIXELFORMAT_RGBA32);
    if (!s) {
        std::fprintf(stderr, "%s: cannot make a %dx%d surface for '%s': %s\n", kProgram, w, h, path.c_str(),
                     SDL_GetError());
        return false;
    }
    int rc = IMG_SavePNG(s, path.c_str());
    SDL_FreeSurface(s);
    if (rc != 0) {
        std::fprintf(stderr, "%s: cannot write '%s': %s\n", kProgram, path.c_str(), SDL_GetError());
        return false;
    }
    return true;
}

// Loads the file back and checks it against what was drawn; prints one line per fault.
bool verify(const std::filesystem::path& path, const Image& image, const std::vector<uint8_t>& drawn) {
    const int w = image.canvas.width(), h = image.canvas.height();
    SDL_Surface* loaded = IMG_Load(path.c_str());
    if (!loaded) {
        std::fprintf(stderr, "%s: '%s' does not load back: %s\n", kProgram, path.c_str(), IMG_GetError());
        return false;
    }
    bool hasAlpha = loaded->format->Amask != 0;
    SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (!s) {
        std::fprintf(stderr, "%s: '%s' cannot be read as RGBA: %s\n", kProgram, path.c_str(), SDL_GetError());
        return false;
    }
    bool ok = true;
    auto fault = [&](const std::string& msg) {
        std::fprintf(stderr, "%s: '%s': %s\n", kProgram, path.c_str(), msg.c_str());
        ok = false;
    };
    if (!hasAlpha) fault("has no alpha channel");
    if (s->w != w || s->h != h) {
        fault("is " + std::to_string(s->w) + "x" + std::to_string(s->h) + ", expected " + std::to_string(w) +
              "x" + std::to_string(h));
        SDL_FreeSurface(s);
        return false;
    }
    auto pixel = [&](int x, int y) { return static_cast<const uint8_t*>(s->pixels) + y * s->pitch + x * 4; };

    int differing = 0, firstX = -1, firstY = -1;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const uint8_t* got = pixel(x, y);
            const uint8_t* want = &drawn[(size_t(y) * w + x) * 4];
            bool same = got[3] == want[3] && (want[3] == 0 || std::equal(want, want + 3, got));
            if (same) continue;
            if (differing++ == 0) firstX = x, firstY = y;
        }
    }
    if (differing > 0)
        fault(std::to_string(differing) + " pixels differ from what was drawn, the first at (" +
              std::to_string(firstX) + ", " + std::to_string(firstY) + ")");

    if (image.allOpaque || image.allClear) {
        int wrong = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                wrong += pixel(x, y)[3] != (image.allOpaque ? 255 : 0);
        if (wrong > 0)
            fault(std::to_string(wrong) + " pixels are not " + (image.allOpaque ? "opaque" : "transparent"));
    }
    for (const AlphaAt& c : image.checks) {
        int a = pixel(c.x, c.y)[3];
        if (a < c.minAlpha || a > c.maxAlpha)
            fault("alpha " + std::to_string(a) + " at (" + std::to_string(c.x) + ", " + std::to_string(c.y) +
                  ") (" + c.what + "), expected " + std::to_string(c.minAlpha) + ".." +
                  std::to_string(c.maxAlpha));
    }
    SDL_FreeSurface(s);
    return ok;
}

std::vector<Image> allImages() {
    const int n = kPart, m = kPart / 2;
    const int sm = kSelector / 2, se = kSelector - 1;
    std::vector<Image> images;
    images.push_back(
        {"field.png", drawField(), {opaque(0, 0, "corner"), opaque(m, m, "centre")}, true, false});
    images.push_back({"empty.png", drawEmpty(), {clear(m, m, "centre")}, false, true});
    images.push_back({"engine.png",
                      drawEngine(),
                      {clear(0, 0, "top-left corner"), clear(n - 1, n - 1, "bottom-right corner"),
                       solid(m, 48, "combustion chamber"), solid(m, 112, "nozzle mouth"),
                       solid(m + 34, 110, "wide end of the bell, near the bottom"),
                       clear(m + 34, 62, "beside the narrow end of the bell, near the top")},
                      false,
                      false});
    images.push_back({"cowgun.png",
                      drawCowgun(),
                      {clear(0, 0, "top-left corner"), clear(n - 1, 0, "top-right corner"),
                       solid(m, 6, "muzzle at the top"), solid(m, 80, "turret"),
                       clear(m, n - 4, "below the turret, at the bottom")},
                      false,
                      false});
    images.push_back({"ammo/cow.png",
                      drawCow(),
                      {clear(0, 0, "top-left corner"), clear(kCowW - 1, kCowH - 1, "bottom-right corner"),
                       solid(42, 50, "body"), solid(78, 38, "head, on the right"),
                       solid(69, 18, "a horn, up on the right"),
                       clear(kCowW - 1 - 69, 18, "mirror of the horn on the left: the cow faces +x"),
                       solid(33, 82, "a leg below the body"), clear(42, 94, "under the feet")},
                      false,
                      false});
    images.push_back(
        {"selector.png",
         drawSelector(),
         {clear(sm, sm, "centre"), clear(sm, 28, "middle of the top side, between brackets"),
          clear(28, sm, "middle of the left side"), solid(sm - 100, 28, "top-left bracket, top arm"),
          solid(28, sm + 100, "bottom-left bracket, left arm"), clear(0, 0, "corner of the image"),
          clear(se, se, "opposite corner")},
         false,
         false});
    return images;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 || argv[1][0] == '\0') {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER (normally Resources/)\n", kProgram);
        return 2;
    }
    const std::filesystem::path out = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(out / "ammo", ec);
    if (ec || !std::filesystem::is_directory(out / "ammo")) {
        std::fprintf(stderr, "%s: cannot use output folder '%s': %s\n", kProgram, out.c_str(),
                     ec ? ec.message().c_str() : "not a folder");
        return 1;
    }

    bool ok = true;
    for (const Image& image : allImages()) {
        const std::filesystem::path path = out / image.file;
        std::vector<uint8_t> pixels = image.canvas.rgba8();
        if (!save(path, image.canvas.width(), image.canvas.height(), pixels) ||
            !verify(path, image, pixels)) {
            ok = false;
            continue;
        }
        std::printf("wrote %s (%dx%d)\n", path.c_str(), image.canvas.width(), image.canvas.height());
    }
    IMG_Quit();
    SDL_Quit();
    return ok ? 0 : 1;
}
