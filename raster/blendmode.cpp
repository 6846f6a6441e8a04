#include "raster/blendmode.h"

#include <QLatin1String>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

const char *const ModeNames[BlendModeCount] = {
        "svg:src-over",   "svg:multiply",    "svg:screen",     "svg:overlay",    "svg:darken",
        "svg:lighten",    "svg:color-dodge", "svg:color-burn", "svg:hard-light", "svg:soft-light",
        "svg:difference", "svg:exclusion",   "svg:hue",        "svg:saturation", "svg:color",
        "svg:luminosity", "svg:plus",        "svg:dst-in",     "svg:dst-out",    "svg:src-atop",
        "svg:dst-atop",
};

// Rows are blended a chunk at a time, each channel in a plane of its own, so
// that every step is one loop of a fixed length over the chunk, which the
// compiler turns into vector instructions; a row's last, partial chunk is
// padded with transparent pixels.
constexpr int Chunk = 128;

// ---- The modes whose premultiplied form needs no division ----------------
//
// With the source's premultiplied colour cs and alpha as, the backdrop's cb
// and ab, a separable mode's colour is cs (1 - ab) + cb (1 - as) + T, where T
// = as ab B(Cb, Cs) is, for these modes, a polynomial in the premultiplied
// values (with a comparison for the piecewise ones). Each term is written
// once for both number types below: bytes at full opacity, floats otherwise.

struct MultiplyTerm
{
    template<typename T>
    static T term(T cs, T cb, T, T)
    {
        return T(cs * cb);
    }
};
struct ScreenTerm
{
    template<typename T>
    static T term(T cs, T cb, T as, T ab)
    {
        return T(as * cb + ab * cs - cs * cb);
    }
};
struct DarkenTerm
{
    template<typename T>
    static T term(T cs, T cb, T as, T ab)
    {
        using std::min;
        return T(min(cs * ab, cb * as));
    }
};
struct LightenTerm
{
    template<typename T>
    static T term(T cs, T cb, T as, T ab)
    {
        using std::max;
        return T(max(cs * ab, cb * as));
    }
};
struct DifferenceTerm
{
    template<typename T>
    static T term(T cs, T cb, T as, T ab)
    {
        return T(std::max(cs * ab, cb * as) - std::min(cs * ab, cb * as));
    }
};
struct ExclusionTerm
{
    template<typename T>
    static T term(T cs, T cb, T as, T ab)
    {
        return T(as * cb + ab * cs - 2 * cs * cb);
    }
};
// x <= y ? then : otherwise, written so that vector lanes (below) can choose
// too.
template<typename X, typename Y, typename A, typename B>
inline auto ifAtMost(X x, Y y, A then, B otherwise)
{
    return x <= y ? then : otherwise;
}

// Multiply with twice the source where the source is below its middle,
// screen with twice the source less one above it.
struct HardLightTerm
{
    template<typename T>
    static T term(T cs, T cb, T as, T ab)
    {
        return T(ifAtMost(2 * cs, as, 2 * cs * cb, as * ab - 2 * (ab - cb) * (as - cs)));
    }
};
// Hard light with the layers' roles swapped.
struct OverlayTerm
{
    template<typename T>
    static T term(T cs, T cb, T as, T ab)
    {
        return T(ifAtMost(2 * cb, ab, 2 * cs * cb, as * ab - 2 * (ab - cb) * (as - cs)));
    }
};

// ---- Full opacity: exact arithmetic on bytes --------------------------------
//
// With every channel a byte, each formula is 255 times the result, a whole
// number no larger than 65025: one rounded division by 255 gives the nearest
// level exactly. The sums are taken modulo 2^16 (a negative term wraps and
// the total comes back into range), so that the vectoriser can keep eight
// channels in a register.

using Word = std::uint16_t;

struct BytePlanes
{
    Word a[Chunk], r[Chunk], g[Chunk], b[Chunk];
};

// A pixel's channels, each colour clamped to the alpha so that the formulas
// see valid premultiplied values.
void unpackBytes(const quint32 *row, int count, BytePlanes *planes)
{
    if (count < Chunk)
        *planes = {};
    for (int i = 0; i < count; ++i) {
        const quint32 p = row[i];
        const Word a = Word(p >> 24);
        planes->a[i] = a;
        planes->r[i] = std::min(Word((p >> 16) & 0xff), a);
        planes->g[i] = std::min(Word((p >> 8) & 0xff), a);
        planes->b[i] = std::min(Word(p & 0xff), a);
    }
}

void packBytes(const BytePlanes &planes, int count, quint32 *row)
{
    for (int i = 0; i < count; ++i)
        row[i] = quint32(planes.a[i]) << 24 | quint32(planes.r[i]) << 16 | quint32(planes.g[i]) << 8
                | quint32(planes.b[i]);
}

// n / 255 rounded to the nearest whole number, exact for n <= 65025.
inline Word divide255(Word n)
{
    const Word m = Word(n + 128);
    return Word((m + (m >> 8)) >> 8);
}

// The Porter-Duff operators and plus: the same formula for the colours and
// the alpha, on bytes or (with the overload for floats) on floats.
template<typename Operator, typename Planes>
void operatorPlanes(Planes &d, const Planes &s)
{
    using Channel = std::remove_reference_t<decltype(d.a[0])>;
    Channel *const dc[4] = {d.r, d.g, d.b, d.a};
    const Channel *const sc[4] = {s.r, s.g, s.b, s.a};
    for (int k = 0; k < 4; ++k) {
        Channel *const cb = dc[k];
        const Channel *const cs = sc[k];
        for (int i = 0; i < Chunk; ++i)
            cb[i] = Operator::apply(cs[i], cb[i], s.a[i], d.a[i]);
    }
}

struct SourceOver
{
    template<typename T>
    static T apply(T cs, T cb, T as, T)
    {
        return divide255(T(255 * cs + cb * (255 - as)));
    }
    static float apply(float cs, float cb, float as, float) { return cs + cb * (1.0f - as); }
};
struct DestinationIn
{
    template<typename T>
    static T apply(T, T cb, T as, T)
    {
        return divide255(T(cb * as));
    }
    static float apply(float, float cb, float as, float) { return cb * as; }
};
struct DestinationOut
{
    template<typename T>
    static T apply(T, T cb, T as, T)
    {
        return divide255(T(cb * (255 - as)));
    }
    static float apply(float, float cb, float as, float) { return cb * (1.0f - as); }
};
struct SourceAtop
{
    template<typename T>
    static T apply(T cs, T cb, T as, T ab)
    {
        return divide255(T(cs * ab + cb * (255 - as)));
    }
    static float apply(float cs, float cb, float as, float ab)
    {
        return cs * ab + cb * (1.0f - as);
    }
};
struct DestinationAtop
{
    template<typename T>
    static T apply(T cs, T cb, T as, T ab)
    {
        return divide255(T(cs * (255 - ab) + cb * as));
    }
    static float apply(float cs, float cb, float as, float ab)
    {
        return cs * (1.0f - ab) + cb * as;
    }
};
struct Plus
{
    template<typename T>
    static T apply(T cs, T cb, T, T)
    {
        using std::min;
        return min(T(cs + cb), T(255));
    }
    static float apply(float cs, float cb, float, float) { return std::min(cs + cb, 1.0f); }
};

template<void (*step)(BytePlanes &, const BytePlanes &)>
void blendBytes(quint32 *dst, const quint32 *src, int count)
{
    BytePlanes d, s;
    for (int done = 0; done < count; done += Chunk) {
        const int n = std::min(Chunk, count - done);
        unpackBytes(dst + done, n, &d);
        unpackBytes(src + done, n, &s);
        step(d, s);
        packBytes(d, n, dst + done);
    }
}

// The separable modes whose formula is the same for the alpha.
template<typename Term>
struct UniformSeparable
{
    template<typename T>
    static T apply(T cs, T cb, T as, T ab)
    {
        return divide255(T(cs * (255 - ab) + cb * (255 - as) + Term::term(cs, cb, as, ab)));
    }
};

// ---- The same on eight channels at a time --------------------------------
//
// For the modes whose formula is the same for the colours and the alpha
// (the alpha read as a colour equal to itself), two pixels' channels fill
// eight 16-bit lanes of one SSE2 register and the formulas above run on them
// unchanged, modulo 2^16 as on one channel.

#ifdef __SSE2__
struct Lanes
{
    Lanes(__m128i lanes) : v(lanes) { }
    Lanes(int value) : v(_mm_set1_epi16(short(value))) { }
    __m128i v;
};

inline Lanes operator+(Lanes x, Lanes y)
{
    return _mm_add_epi16(x.v, y.v);
}
inline Lanes operator-(Lanes x, Lanes y)
{
    return _mm_sub_epi16(x.v, y.v);
}
inline Lanes operator*(Lanes x, Lanes y)
{
    return _mm_mullo_epi16(x.v, y.v);
}
// Unsigned, from the saturating difference.
inline Lanes min(Lanes x, Lanes y)
{
    return _mm_sub_epi16(x.v, _mm_subs_epu16(x.v, y.v));
}
inline Lanes max(Lanes x, Lanes y)
{
    return _mm_add_epi16(y.v, _mm_subs_epu16(x.v, y.v));
}
// Both sides computed, each lane taking one; x and y at most 510, as twice a
// channel is, so the signed comparison holds.
inline Lanes ifAtMost(Lanes x, Lanes y, Lanes then, Lanes otherwise)
{
    const __m128i above = _mm_cmpgt_epi16(x.v, y.v);
    return _mm_or_si128(_mm_and_si128(above, otherwise.v), _mm_andnot_si128(above, then.v));
}
inline Lanes divide255(Lanes n)
{
    const __m128i m = _mm_add_epi16(n.v, _mm_set1_epi16(128));
    return _mm_srli_epi16(_mm_add_epi16(m, _mm_srli_epi16(m, 8)), 8);
}

// Each pixel's colours no larger than its alpha.
inline __m128i clampedToAlpha(__m128i pixels)
{
    __m128i alpha = _mm_srli_epi32(pixels, 24);
    alpha = _mm_or_si128(alpha, _mm_slli_epi32(alpha, 8));
    alpha = _mm_or_si128(alpha, _mm_slli_epi32(alpha, 16));
    return _mm_min_epu8(pixels, alpha);
}

// Each pixel's alpha in its four lanes.
inline Lanes alphas(Lanes channels)
{
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(channels.v, 0xff), 0xff);
}

// Where a source pixel is opaque, source-over is the source; where it is
// transparent, every mode but the two that clear is the backdrop.
template<typename Formula>
constexpr bool replacedWhereOpaque = std::is_same_v<Formula, SourceOver>;
template<typename Formula>
constexpr bool keptWhereTransparent
        = !std::is_same_v<Formula, DestinationIn> && !std::is_same_v<Formula, DestinationAtop>;

// Blends the row four pixels at a time; returns how many it blended. Four
// pixels the source covers wholly or not at all take the short way, as
// painted layers have mostly.
template<typename Formula>
int blendVectors(quint32 *dst, const quint32 *src, int count)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i opaque = _mm_set1_epi32(255);
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        auto *const to = reinterpret_cast<__m128i *>(dst + i);
        const __m128i s
                = clampedToAlpha(_mm_loadu_si128(reinterpret_cast<const __m128i *>(src + i)));
        const __m128i sourceAlpha = _mm_srli_epi32(s, 24);
        if (replacedWhereOpaque<
                    Formula> && _mm_movemask_epi8(_mm_cmpeq_epi32(sourceAlpha, opaque)) == 0xffff) {
            _mm_storeu_si128(to, s);
            continue;
        }
        const __m128i d = clampedToAlpha(_mm_loadu_si128(to));
        if (keptWhereTransparent<
                    Formula> && _mm_movemask_epi8(_mm_cmpeq_epi32(sourceAlpha, zero)) == 0xffff) {
            _mm_storeu_si128(to, d);
            continue;
        }
        const Lanes csLow = _mm_unpacklo_epi8(s, zero), cbLow = _mm_unpacklo_epi8(d, zero);
        const Lanes csHigh = _mm_unpackhi_epi8(s, zero), cbHigh = _mm_unpackhi_epi8(d, zero);
        const Lanes low = Formula::apply(csLow, cbLow, alphas(csLow), alphas(cbLow));
        const Lanes high = Formula::apply(csHigh, cbHigh, alphas(csHigh), alphas(cbHigh));
        _mm_storeu_si128(to, _mm_packus_epi16(low.v, high.v));
    }
    return i;
}
#endif

// ---- Any opacity, and the modes that divide: single-precision floats -------
//
// Channels in [0, 1], the source's scaled by the opacity. Single precision
// keeps each result within a small fraction of a level of the exact value,
// so rounding it is at most one level off.

struct FloatPlanes
{
    float a[Chunk], r[Chunk], g[Chunk], b[Chunk];
};

void unpackFloats(const quint32 *row, int count, float scale, FloatPlanes *planes)
{
    const float factor = scale / 255.0f;
    if (count < Chunk)
        *planes = {};
    for (int i = 0; i < count; ++i) {
        const quint32 p = row[i];
        const int a = int(p >> 24);
        planes->a[i] = float(a) * factor;
        planes->r[i] = float(std::min(int((p >> 16) & 0xff), a)) * factor;
        planes->g[i] = float(std::min(int((p >> 8) & 0xff), a)) * factor;
        planes->b[i] = float(std::min(int(p & 0xff), a)) * factor;
    }
}

// The smallest positive float: a divisor that is never zero, and so small
// that it changes nothing where the divisor was not.
constexpr float Tiny = std::numeric_limits<float>::min();

// Not a number reads as 0.
inline int toLevel(float value)
{
    return int((value > 0.0f ? std::min(value, 1.0f) : 0.0f) * 255.0f + 0.5f);
}

// Rounded to levels, each colour no more than the alpha.
void packFloats(const FloatPlanes &planes, int count, quint32 *row)
{
    for (int i = 0; i < count; ++i) {
        const int a = toLevel(planes.a[i]);
        row[i] = quint32(a) << 24 | quint32(std::min(toLevel(planes.r[i]), a)) << 16
                | quint32(std::min(toLevel(planes.g[i]), a)) << 8
                | quint32(std::min(toLevel(planes.b[i]), a));
    }
}

// The colour of a premultiplied channel; 0 where the pixel is transparent.
// Without a branch, so that the loops around it vectorise: a transparent
// pixel's colour is 0, and 0 divided by the smallest float is too.
inline float unpremultiplied(float c, float a)
{
    return c / std::max(a, Tiny);
}

// The separable modes of the terms above on bytes (255 times the result,
// then divided) or on floats (the result itself): cs (1 - ab) + cb (1 - as)
// + T for the colours, as + ab - as ab for the alpha.
inline Word settled(Word n)
{
    return divide255(n);
}
inline float settled(float value)
{
    return value;
}

template<typename Term, typename Planes>
void separablePlanes(Planes &d, const Planes &s)
{
    using Channel = std::remove_reference_t<decltype(d.a[0])>;
    const int one = std::is_same_v<Channel, float> ? 1 : 255;
    Channel *const dc[3] = {d.r, d.g, d.b};
    const Channel *const sc[3] = {s.r, s.g, s.b};
    for (int k = 0; k < 3; ++k) {
        Channel *const cb = dc[k];
        const Channel *const cs = sc[k];
        for (int i = 0; i < Chunk; ++i) {
            const Channel as = s.a[i], ab = d.a[i];
            cb[i] = settled(Channel(cs[i] * (one - ab) + cb[i] * (one - as)
                                    + Term::term(cs[i], cb[i], as, ab)));
        }
    }
    for (int i = 0; i < Chunk; ++i)
        d.a[i] = settled(Channel(one * (s.a[i] + d.a[i]) - s.a[i] * d.a[i]));
}

// The blend functions of the separable modes whose premultiplied form
// divides, on the unpremultiplied backdrop Cb and source Cs. Every case is
// computed and the right one chosen, without branches, so that the loops
// vectorise.
struct ColorDodgeFunction
{
    static float blend(float cb, float cs)
    {
        float dodged = std::min(1.0f, cb / std::max(1.0f - cs, Tiny));
        dodged = cs >= 1.0f ? 1.0f : dodged;
        return cb <= 0.0f ? 0.0f : dodged;
    }
};
struct ColorBurnFunction
{
    static float blend(float cb, float cs)
    {
        float burnt = 1.0f - std::min(1.0f, (1.0f - cb) / std::max(cs, Tiny));
        burnt = cs <= 0.0f ? 0.0f : burnt;
        return cb >= 1.0f ? 1.0f : burnt;
    }
};
struct SoftLightFunction
{
    static float blend(float cb, float cs)
    {
        const float darker = cb - (1.0f - 2.0f * cs) * cb * (1.0f - cb);
        const float root = std::sqrt(cb);
        const float cubic = ((16.0f * cb - 12.0f) * cb + 4.0f) * cb;
        const float d = cb <= 0.25f ? cubic : root;
        const float lighter = cb + (2.0f * cs - 1.0f) * (d - cb);
        return cs <= 0.5f ? darker : lighter;
    }
};

// The general formula of the separable modes, composed source-over:
// cs (1 - ab) + cb (1 - as) + as ab B(Cb, Cs).
template<typename Function>
void dividingFloats(FloatPlanes &d, const FloatPlanes &s)
{
    float *const dc[3] = {d.r, d.g, d.b};
    const float *const sc[3] = {s.r, s.g, s.b};
    for (int k = 0; k < 3; ++k) {
        float *const cb = dc[k];
        const float *const cs = sc[k];
        for (int i = 0; i < Chunk; ++i) {
            const float as = s.a[i], ab = d.a[i];
            const float blended
                    = Function::blend(unpremultiplied(cb[i], ab), unpremultiplied(cs[i], as));
            cb[i] = cs[i] * (1.0f - ab) + cb[i] * (1.0f - as) + as * ab * blended;
        }
    }
    for (int i = 0; i < Chunk; ++i)
        d.a[i] = s.a[i] + d.a[i] - s.a[i] * d.a[i];
}

// The non-separable modes, on a colour's three channels at once.
struct Colour
{
    float r, g, b;
};

inline float lum(const Colour &c)
{
    return 0.3f * c.r + 0.59f * c.g + 0.11f * c.b;
}

inline float smallest(const Colour &c)
{
    return std::min(std::min(c.r, c.g), c.b);
}

inline float largest(const Colour &c)
{
    return std::max(std::max(c.r, c.g), c.b);
}

inline float sat(const Colour &c)
{
    return largest(c) - smallest(c);
}

// Brings a colour whose channels left [0, 1] back inside, keeping its
// luminosity. Each of the two steps moves the channels towards l by a
// factor, so both together move them by the product, which is 1 where a
// step does not apply. In exact arithmetic l lies strictly between n and x
// whenever either is outside; rounding can bring them together, where
// nothing needs moving.
inline Colour clipColour(const Colour &c)
{
    const float l = lum(c);
    const float n = smallest(c);
    const float x = largest(c);
    const float raise = n < 0.0f && l > n ? l / std::max(l - n, Tiny) : 1.0f;
    const float lower = x > 1.0f && x > l ? (1.0f - l) / std::max(x - l, Tiny) : 1.0f;
    const float f = raise * lower;
    return {l + (c.r - l) * f, l + (c.g - l) * f, l + (c.b - l) * f};
}

inline Colour setLum(const Colour &c, float l)
{
    const float d = l - lum(c);
    return clipColour({c.r + d, c.g + d, c.b + d});
}

// The colour's channels moved so that its largest is s and its smallest 0,
// the middle one in proportion; black where all three are equal.
inline Colour setSat(const Colour &c, float s)
{
    const float n = smallest(c);
    const float x = largest(c);
    const float f = x > n ? s / std::max(x - n, Tiny) : 0.0f;
    return {(c.r - n) * f, (c.g - n) * f, (c.b - n) * f};
}

struct HueFunction
{
    static Colour blend(const Colour &cb, const Colour &cs)
    {
        return setLum(setSat(cs, sat(cb)), lum(cb));
    }
};
struct SaturationFunction
{
    static Colour blend(const Colour &cb, const Colour &cs)
    {
        return setLum(setSat(cb, sat(cs)), lum(cb));
    }
};
struct ColorFunction
{
    static Colour blend(const Colour &cb, const Colour &cs) { return setLum(cs, lum(cb)); }
};
struct LuminosityFunction
{
    static Colour blend(const Colour &cb, const Colour &cs) { return setLum(cb, lum(cs)); }
};

template<typename Function>
void nonSeparableFloats(FloatPlanes &d, const FloatPlanes &s)
{
    for (int i = 0; i < Chunk; ++i) {
        const float as = s.a[i], ab = d.a[i];
        const Colour cb = {unpremultiplied(d.r[i], ab), unpremultiplied(d.g[i], ab),
                           unpremultiplied(d.b[i], ab)};
        const Colour cs = {unpremultiplied(s.r[i], as), unpremultiplied(s.g[i], as),
                           unpremultiplied(s.b[i], as)};
        const Colour blended = Function::blend(cb, cs);
        const float keepSource = 1.0f - ab, keepBackdrop = 1.0f - as, both = as * ab;
        d.r[i] = s.r[i] * keepSource + d.r[i] * keepBackdrop + both * blended.r;
        d.g[i] = s.g[i] * keepSource + d.g[i] * keepBackdrop + both * blended.g;
        d.b[i] = s.b[i] * keepSource + d.b[i] * keepBackdrop + both * blended.b;
        d.a[i] = as + ab - both;
    }
}

template<void (*step)(FloatPlanes &, const FloatPlanes &)>
void blendFloats(quint32 *dst, const quint32 *src, int count, float opacity)
{
    FloatPlanes d, s;
    for (int done = 0; done < count; done += Chunk) {
        const int n = std::min(Chunk, count - done);
        unpackFloats(dst + done, n, 1.0f, &d);
        unpackFloats(src + done, n, opacity, &s);
        step(d, s);
        packFloats(d, n, dst + done);
    }
}

// Each kind of mode at full opacity (bytes, where exact) and at any other.
template<typename Term>
void termMode(quint32 *dst, const quint32 *src, int count, float opacity)
{
    if (opacity >= 1.0f)
        blendBytes<separablePlanes<Term, BytePlanes>>(dst, src, count);
    else
        blendFloats<separablePlanes<Term, FloatPlanes>>(dst, src, count, opacity);
}

// The modes the vectors can take, at full opacity; the rest of the row, and
// any other opacity, as above.
template<typename Formula, void (*step)(BytePlanes &, const BytePlanes &),
         void (*floatStep)(FloatPlanes &, const FloatPlanes &)>
void uniformMode(quint32 *dst, const quint32 *src, int count, float opacity)
{
    if (opacity < 1.0f)
        return blendFloats<floatStep>(dst, src, count, opacity);
#ifdef __SSE2__
    const int done = blendVectors<Formula>(dst, src, count);
#else
    const int done = 0;
#endif
    blendBytes<step>(dst + done, src + done, count - done);
}

template<typename Operator>
void uniformOperator(quint32 *dst, const quint32 *src, int count, float opacity)
{
    uniformMode<Operator, operatorPlanes<Operator, BytePlanes>,
                operatorPlanes<Operator, FloatPlanes>>(dst, src, count, opacity);
}

template<typename Term>
void uniformTerm(quint32 *dst, const quint32 *src, int count, float opacity)
{
    uniformMode<UniformSeparable<Term>, separablePlanes<Term, BytePlanes>,
                separablePlanes<Term, FloatPlanes>>(dst, src, count, opacity);
}

template<typename Function>
void dividingMode(quint32 *dst, const quint32 *src, int count, float opacity)
{
    blendFloats<dividingFloats<Function>>(dst, src, count, opacity);
}

template<typename Function>
void nonSeparableMode(quint32 *dst, const quint32 *src, int count, float opacity)
{
    blendFloats<nonSeparableFloats<Function>>(dst, src, count, opacity);
}

} // namespace
const std::array<BlendMode, BlendModeCount> &allBlendModes()
{
    static const std::array<BlendMode, BlendModeCount> modes = [] {
        std::array<BlendMode, BlendModeCount> all{};
        for (int i = 0; i < BlendModeCount; ++i)
            all[size_t(i)] = BlendMode(i);
        return all;
    }();
    return modes;
}

QString blendModeName(BlendMode mode)
{
    return QLatin1String(ModeNames[int(mode)]);
}

std::optional<BlendMode> blendModeFromName(QStringView name)
{
    for (int i = 0; i < BlendModeCount; ++i) {
        if (name == QLatin1String(ModeNames[i]))
            return BlendMode(i);
    }
    return std::nullopt;
}

bool blendModeClearsUncovered(BlendMode mode)
{
    return mode == BlendMode::DestinationIn || mode == BlendMode::DestinationAtop;
}

void blendRow(BlendMode mode, quint32 *dst, const quint32 *src, int count, qreal opacity)
{
    if (count <= 0)
        return;
    // Out of range (and not a number) reads as the nearest end.
    const float alpha = opacity >= 1.0 ? 1.0f : opacity > 0.0 ? float(opacity) : 0.0f;
    if (alpha <= 0.0f && !blendModeClearsUncovered(mode))
        return;
    switch (mode) {
    case BlendMode::SourceOver:
        return uniformOperator<SourceOver>(dst, src, count, alpha);
    case BlendMode::Multiply:
        return uniformTerm<MultiplyTerm>(dst, src, count, alpha);
    case BlendMode::Screen:
        return uniformTerm<ScreenTerm>(dst, src, count, alpha);
    case BlendMode::Overlay:
        return uniformTerm<OverlayTerm>(dst, src, count, alpha);
    case BlendMode::Darken:
        return uniformTerm<DarkenTerm>(dst, src, count, alpha);
    case BlendMode::Lighten:
        return uniformTerm<LightenTerm>(dst, src, count, alpha);
    case BlendMode::ColorDodge:
        return dividingMode<ColorDodgeFunction>(dst, src, count, alpha);
    case BlendMode::ColorBurn:
        return dividingMode<ColorBurnFunction>(dst, src, count, alpha);
    case BlendMode::HardLight:
        return uniformTerm<HardLightTerm>(dst, src, count, alpha);
    case BlendMode::SoftLight:
        return dividingMode<SoftLightFunction>(dst, src, count, alpha);
    case BlendMode::Difference:
        return termMode<DifferenceTerm>(dst, src, count, alpha);
    case BlendMode::Exclusion:
        return termMode<ExclusionTerm>(dst, src, count, alpha);
    case BlendMode::Hue:
        return nonSeparableMode<HueFunction>(dst, src, count, alpha);
    case BlendMode::Saturation:
        return nonSeparableMode<SaturationFunction>(dst, src, count, alpha);
    case BlendMode::Color:
        return nonSeparableMode<ColorFunction>(dst, src, count, alpha);
    case BlendMode::Luminosity:
        return nonSeparableMode<LuminosityFunction>(dst, src, count, alpha);
    case BlendMode::Plus:
        return uniformOperator<Plus>(dst, src, count, alpha);
    case BlendMode::DestinationIn:
        return uniformOperator<DestinationIn>(dst, src, count, alpha);
    case BlendMode::DestinationOut:
        return uniformOperator<DestinationOut>(dst, src, count, alpha);
    case BlendMode::SourceAtop:
        return uniformOperator<SourceAtop>(dst, src, count, alpha);
    case BlendMode::DestinationAtop:
        return uniformOperator<DestinationAtop>(dst, src, count, alpha);
    }
}
