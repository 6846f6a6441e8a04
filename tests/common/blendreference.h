/*
 * Computes the pixel that a blend mode should give for one source pixel over one backdrop pixel.
 * composite() unpacks both into alpha and straight colour, then either weights them with a pair of
 * Porter-Duff factors or mixes in the result of blend(). The hue, saturation, colour and
 * luminosity modes treat the three channels together through setSat() and setLum(), while the
 * others go channel by channel through separable(). Values stay in double until toPixel() rounds
 * them once, and the functions share no state.
 */
#ifndef BLENDREFERENCE_H
#define BLENDREFERENCE_H

#include "raster/blendmode.h"

#include <QtGlobal>

#include <algorithm>
#include <cmath>

// The W3C compositing formulas in double precision, written from their
// definitions on unpremultiplied colours (independently of the premultiplied
// forms the blender uses), for one premultiplied ARGB32 pixel of a layer
// with an opacity laid on one of the backdrop.
namespace BlendReference {

struct Rgb
{
    double r, g, b;
};

inline double channel(quint32 pixel, int shift)
{
    return double((pixel >> shift) & 0xff) / 255.0;
}

// Divides the alpha out, so 0x80400000 gives a red of 64 / 128 = 0.5. A fully transparent pixel
// has no colour to recover and becomes black, which avoids dividing by zero.
inline Rgb colourOf(quint32 pixel)
{
    const double a = channel(pixel, 24);
    if (a <= 0.0)
        return {0.0, 0.0, 0.0};
    return {channel(pixel, 16) / a, channel(pixel, 8) / a, channel(pixel, 0) / a};
}

inline double lum(const Rgb &c)
{
    return 0.3 * c.r + 0.59 * c.g + 0.11 * c.b;
}

// Scales the channels about the luminosity, which stays the same because the weights in lum() sum
// to 1. Red (1, 0, 0) set to luminosity 0.5 arrives as (1.2, 0.2, 0.2) and leaves as about (1,
// 0.286, 0.286).
inline Rgb clipColor(Rgb c)
{
    const double l = lum(c);
    const double n = std::min({c.r, c.g, c.b});
    const double x = std::max({c.r, c.g, c.b});
    if (n < 0.0 && l > n) {
        c.r = l + (c.r - l) * l / (l - n);
        c.g = l + (c.g - l) * l / (l - n);
        c.b = l + (c.b - l) * l / (l - n);
    }
    if (x > 1.0 && x > l) {
        c.r = l + (c.r - l) * (1.0 - l) / (x - l);
        c.g = l + (c.g - l) * (1.0 - l) / (x - l);
        c.b = l + (c.b - l) * (1.0 - l) / (x - l);
    }
    return c;
}

inline Rgb setLum(const Rgb &c, double l)
{
    const double d = l - lum(c);
    return clipColor({c.r + d, c.g + d, c.b + d});
}

inline double sat(const Rgb &c)
{
    return std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b});
}

// SetSat of the W3C compositing formulas: the largest channel becomes s, the smallest
// 0, the middle one (Cmid - Cmin) * s / (Cmax - Cmin).
inline Rgb setSat(Rgb c, double s)
{
    double *channels[3] = {&c.r, &c.g, &c.b};
    // Sorting pointers instead of values lets the writes below land in the right channels of c.
    std::sort(channels, channels + 3, [](double *x, double *y) { return *x < *y; });
    double &cmin = *channels[0], &cmid = *channels[1], &cmax = *channels[2];
    if (cmax > cmin) {
        // The middle channel comes first, since it needs the old cmax and cmin: (0.2, 0.6, 1.0)
        // with s = 0.4 becomes (0, 0.2, 0.4).
        cmid = (cmid - cmin) * s / (cmax - cmin);
        cmax = s;
    } else {
        cmid = cmax = 0.0;
    }
    cmin = 0.0;
    return c;
}

inline double hardLight(double cb, double cs)
{
    if (cs <= 0.5)
        return cb * 2.0 * cs;
    const double s = 2.0 * cs - 1.0;
    return cb + s - cb * s;
}

inline double separable(BlendMode mode, double cb, double cs)
{
    switch (mode) {
    case BlendMode::Multiply:
        return cb * cs;
    case BlendMode::Screen:
        return cb + cs - cb * cs;
    case BlendMode::Overlay:
        // Hard light with the arguments swapped, so the backdrop picks the branch.
        return hardLight(cs, cb);
    case BlendMode::Darken:
        return std::min(cb, cs);
    case BlendMode::Lighten:
        return std::max(cb, cs);
    case BlendMode::ColorDodge:
        // The order of the tests matters: a black backdrop stays 0 even under a source of 1, and
        // only then does cs == 1 guard the division.
        return cb == 0.0 ? 0.0 : cs == 1.0 ? 1.0 : std::min(1.0, cb / (1.0 - cs));
    case BlendMode::ColorBurn:
        return cb == 1.0 ? 1.0 : cs == 0.0 ? 0.0 : 1.0 - std::min(1.0, (1.0 - cb) / cs);
    case BlendMode::HardLight:
        return hardLight(cb, cs);
    case BlendMode::SoftLight: {
        if (cs <= 0.5)
            return cb - (1.0 - 2.0 * cs) * cb * (1.0 - cb);
        // Both branches give 0.5 at cb = 0.25, so the curve has no jump there.
        const double d = cb <= 0.25 ? ((16.0 * cb - 12.0) * cb + 4.0) * cb : std::sqrt(cb);
        return cb + (2.0 * cs - 1.0) * (d - cb);
    }
    case BlendMode::Difference:
        return std::abs(cb - cs);
    case BlendMode::Exclusion:
        return cb + cs - 2.0 * cb * cs;
    default:
        return cs;
    }
}

inline Rgb blend(BlendMode mode, const Rgb &cb, const Rgb &cs)
{
    switch (mode) {
    case BlendMode::Hue:
        // setLum() has to come last, because setSat() changes the luminosity.
        return setLum(setSat(cs, sat(cb)), lum(cb));
    case BlendMode::Saturation:
        return setLum(setSat(cb, sat(cs)), lum(cb));
    case BlendMode::Color:
        return setLum(cs, lum(cb));
    case BlendMode::Luminosity:
        return setLum(cb, lum(cs));
    default:
        return {separable(mode, cb.r, cs.r), separable(mode, cb.g, cs.g),
                separable(mode, cb.b, cs.b)};
    }
}

// The premultiplied result as a pixel, each channel rounded to the nearest
// level.
inline quint32 toPixel(double a, const Rgb &premultiplied)
{
    const auto level = [](double v) { return quint32(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
    return level(a) << 24 | level(premultiplied.r) << 16 | level(premultiplied.g) << 8
            | level(premultiplied.b);
}

inline quint32 composite(BlendMode mode, quint32 backdrop, quint32 source, double opacity)
{
    const double ab = channel(backdrop, 24);
    // Opacity scales the alpha alone; the source colour is taken from the unscaled pixel.
    const double as = channel(source, 24) * std::clamp(opacity, 0.0, 1.0);
    const Rgb cb = colourOf(backdrop);
    const Rgb cs = colourOf(source);
    // The Porter-Duff operators: co = as Fa Cs + ab Fb Cb, ao = as Fa + ab Fb.
    double fa = -1.0, fb = 0.0;
    switch (mode) {
    case BlendMode::SourceOver:
        fa = 1.0, fb = 1.0 - as;
        break;
    case BlendMode::Plus:
        fa = 1.0, fb = 1.0;
        break;
    case BlendMode::DestinationIn:
        fa = 0.0, fb = as;
        break;
    case BlendMode::DestinationOut:
        fa = 0.0, fb = 1.0 - as;
        break;
    case BlendMode::SourceAtop:
        fa = ab, fb = 1.0 - as;
        break;
    case BlendMode::DestinationAtop:
        fa = 1.0 - ab, fb = as;
        break;
    default:
        break;
    }
    // A negative fa means that no operator matched. Zero is a real factor, as in DestinationIn, so
    // the test must include it.
    if (fa >= 0.0) {
        // The cap matters for Plus, where opaque channels of 0.8 and 0.6 sum to 1.4.
        const auto mix
                = [&](double s, double b) { return std::min(1.0, as * fa * s + ab * fb * b); };
        return toPixel(std::min(1.0, as * fa + ab * fb),
                       {mix(cs.r, cb.r), mix(cs.g, cb.g), mix(cs.b, cb.b)});
    }
    // Blending, then source-over: Cs' = (1 - ab) Cs + ab B(Cb, Cs),
    // co = as Cs' + ab Cb (1 - as).
    const Rgb b = blend(mode, cb, cs);
    // Multiply of 0.5 on 0.5, both opaque, at opacity 0.5 gives 0.5 * 0.25 + 0.5 * 0.5 = 0.375.
    const auto mix = [&](double s, double backdropColour, double blended) {
        return as * ((1.0 - ab) * s + ab * blended) + ab * backdropColour * (1.0 - as);
    };
    return toPixel(as + ab * (1.0 - as),
                   {mix(cs.r, cb.r, b.r), mix(cs.g, cb.g, b.g), mix(cs.b, cb.b, b.b)});
}

} // namespace BlendReference

#endif // BLENDREFERENCE_H
