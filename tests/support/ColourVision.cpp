/*
 * Measures how far apart two colours look. An 8-bit colour passes through seenWith, which
 * simulates a vision, then labOf, and the Lab overload of deltaE2000 turns two such results into
 * one number; the last overload chains all three. Channels stay unrounded doubles on the 0..255
 * scale between steps. Nothing keeps state, so calls may come in any order.
 */
#include "tests/support/ColourVision.h"

#include <algorithm>
#include <cmath>

namespace testsupport {

namespace {

constexpr double kPi = 3.14159265358979323846;

double radians(double degrees) {
    return degrees * kPi / 180.0;
}
double degrees(double radians) {
    return radians * 180.0 / kPi;
}

// The matrices and the XYZ sums hold only for linear light, so channels are decoded first: 128
// becomes about 0.216, not 0.5.
double toLinear(double channel) {
    const double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// Matrix results can leave 0..1: pure red under kTritanopia gives 1.2555 in the first row, which
// the clamp brings back to 255.
double toEncoded(double linear) {
    const double l = std::clamp(linear, 0.0, 1.0);
    return 255.0 * (l <= 0.0031308 ? 12.92 * l : 1.055 * std::pow(l, 1.0 / 2.4) - 0.055);
}

// Severity 1.0 of the 2009 model, rows for R, G, B.
constexpr double kDeuteranopia[3][3] = {
    {0.367322, 0.860646, -0.227968}, {0.280085, 0.672501, 0.047413}, {-0.011820, 0.042940, 0.968881}};
// Each row of the three matrices sums to 1 within rounding, which keeps greys grey; an edited
// entry must preserve that.
constexpr double kProtanopia[3][3] = {
    {0.152286, 1.052583, -0.204868}, {0.114503, 0.786281, 0.099216}, {-0.003882, -0.048116, 1.051998}};
constexpr double kTritanopia[3][3] = {
    {1.255528, -0.076749, -0.178779}, {-0.078411, 0.930809, 0.147602}, {0.004733, 0.691367, 0.303900}};

}  // namespace

const char* nameOf(Vision vision) {
    switch (vision) {
        case Vision::Deuteranopia:
            return "deuteranopia";
        case Vision::Protanopia:
            return "protanopia";
        case Vision::Tritanopia:
            return "tritanopia";
        default:
            return "normal vision";
    }
}

Rgb seenWith(const cocos2d::Color3B& colour, Vision vision) {
    const double in[3] = {static_cast<double>(colour.r), static_cast<double>(colour.g),
                          static_cast<double>(colour.b)};
    const double(*m)[3] = vision == Vision::Deuteranopia ? kDeuteranopia
                          : vision == Vision::Protanopia ? kProtanopia
                          : vision == Vision::Tritanopia ? kTritanopia
                                                         : nullptr;
    // Normal vision skips the decoding and encoding, so its channels come back exactly.
    if (!m) return {in[0], in[1], in[2]};
    const double linear[3] = {toLinear(in[0]), toLinear(in[1]), toLinear(in[2])};
    double out[3];
    for (int i = 0; i < 3; ++i)
        out[i] = toEncoded(m[i][0] * linear[0] + m[i][1] * linear[1] + m[i][2] * linear[2]);
    return {out[0], out[1], out[2]};
}

Lab labOf(const Rgb& colour) {
    const double r = toLinear(colour.r), g = toLinear(colour.g), b = toLinear(colour.b);
    // Dividing by the white point makes white x = y = z = 1, hence L 100 with a and b near 0.
    const double x = (0.4124564 * r + 0.3575761 * g + 0.1804375 * b) / 0.95047;
    const double y = 0.2126729 * r + 0.7151522 * g + 0.0721750 * b;
    const double z = (0.0193339 * r + 0.1191920 * g + 0.9503041 * b) / 1.08883;
    auto f = [](double t) {
        constexpr double d = 6.0 / 29.0;
        // The straight piece meets the cube root at d cubed, where both give 6/29, and makes black
        // exactly L 0.
        return t > d * d * d ? std::cbrt(t) : t / (3 * d * d) + 4.0 / 29.0;
    };
    const double fx = f(x), fy = f(y), fz = f(z);
    return {116.0 * fy - 16.0, 500.0 * (fx - fy), 200.0 * (fy - fz)};
}

double deltaE2000(const Lab& p, const Lab& q) {
    const double c1 = std::hypot(p.a, p.b), c2 = std::hypot(q.a, q.b);
    const double cMean7 = std::pow((c1 + c2) / 2.0, 7.0);
    // Near 0.5 for greyish pairs and near 0 for vivid ones, so a is stretched by up to half; hue
    // and chroma must then be taken from a1 and a2.
    const double g = 0.5 * (1.0 - std::sqrt(cMean7 / (cMean7 + std::pow(25.0, 7.0))));
    const double a1 = (1.0 + g) * p.a, a2 = (1.0 + g) * q.a;
    const double c1p = std::hypot(a1, p.b), c2p = std::hypot(a2, q.b);
    auto hueOf = [](double b, double a) {
        if (a == 0.0 && b == 0.0) return 0.0;
        const double h = degrees(std::atan2(b, a));
        return h < 0.0 ? h + 360.0 : h;
    };
    const double h1 = hueOf(p.b, a1), h2 = hueOf(q.b, a2);

    const double dL = q.L - p.L, dC = c2p - c1p;
    double dh = 0.0;
    if (c1p * c2p != 0.0) {
        dh = h2 - h1;
        // Takes the shorter way round: hues 350 and 10 give -340, which becomes 20.
        if (dh > 180.0) dh -= 360.0;
        if (dh < -180.0) dh += 360.0;
    }
    const double dH = 2.0 * std::sqrt(c1p * c2p) * std::sin(radians(dh / 2.0));

    const double lMean = (p.L + q.L) / 2.0, cMean = (c1p + c2p) / 2.0;
    // A colour without chroma has hue 0, so the plain sum is the other colour's hue.
    double hMean = h1 + h2;
    if (c1p * c2p != 0.0) {
        if (std::fabs(h1 - h2) <= 180.0)
            hMean = (h1 + h2) / 2.0;
        else
            hMean = h1 + h2 < 360.0 ? (h1 + h2 + 360.0) / 2.0 : (h1 + h2 - 360.0) / 2.0;
    }
    const double t = 1.0 - 0.17 * std::cos(radians(hMean - 30.0)) + 0.24 * std::cos(radians(2.0 * hMean)) +
                     0.32 * std::cos(radians(3.0 * hMean + 6.0)) -
                     0.20 * std::cos(radians(4.0 * hMean - 63.0));
    const double dTheta = 30.0 * std::exp(-std::pow((hMean - 275.0) / 25.0, 2.0));
    const double cMeanP7 = std::pow(cMean, 7.0);
    const double rC = 2.0 * std::sqrt(cMeanP7 / (cMeanP7 + std::pow(25.0, 7.0)));
    const double sL =
        1.0 + 0.015 * (lMean - 50.0) * (lMean - 50.0) / std::sqrt(20.0 + (lMean - 50.0) * (lMean - 50.0));
    const double sC = 1.0 + 0.045 * cMean;
    const double sH = 1.0 + 0.015 * cMean * t;
    // Couples chroma and hue differences around hue 275, so dC and dH must keep their signs.
    const double rT = -std::sin(radians(2.0 * dTheta)) * rC;
    const double l = dL / sL, c = dC / sC, h = dH / sH;
    return std::sqrt(l * l + c * c + h * h + rT * c * h);
}

double deltaE2000(const cocos2d::Color3B& a, const cocos2d::Color3B& b, Vision vision) {
    return deltaE2000(labOf(seenWith(a, vision)), labOf(seenWith(b, vision)));
}

}  // namespace testsupport
