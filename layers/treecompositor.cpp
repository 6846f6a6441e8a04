#include "layers/treecompositor.h"

#include <QPainter>
#include <QRegion>

#include <algorithm>
#include <cmath>

namespace {

// The modes drawn with QPainter, whose integer arithmetic is the W3C
// formula for these: each result is linear in the source.
struct PainterMode
{
    const char *name;
    QPainter::CompositionMode mode;
};

constexpr PainterMode PainterModes[] = {
        {"svg:src-over", QPainter::CompositionMode_SourceOver},
        {"svg:dst-out", QPainter::CompositionMode_DestinationOut},
        {"svg:src-atop", QPainter::CompositionMode_SourceAtop},
        // QPainter's opacity mixes a mode's result with the target; for these
        // three that is not the source's pixels faded, so they are faded
        // first. Plus clamps its sum.
        {"svg:plus", QPainter::CompositionMode_Plus},
        // These two keep nothing of the target where the source has no
        // alpha: the target is cleared around the source's rectangle too.
        {"svg:dst-in", QPainter::CompositionMode_DestinationIn},
        {"svg:dst-atop", QPainter::CompositionMode_DestinationAtop},
};

enum class Blend {
    Multiply,
    Screen,
    Overlay,
    Darken,
    Lighten,
    ColorDodge,
    ColorBurn,
    HardLight,
    SoftLight,
    Difference,
    Exclusion,
    Hue,
    Saturation,
    Color,
    Luminosity,
};

struct BlendName
{
    const char *name;
    Blend blend;
};

constexpr BlendName BlendNames[] = {
        {"svg:multiply", Blend::Multiply},     {"svg:screen", Blend::Screen},
        {"svg:overlay", Blend::Overlay},       {"svg:darken", Blend::Darken},
        {"svg:lighten", Blend::Lighten},       {"svg:color-dodge", Blend::ColorDodge},
        {"svg:color-burn", Blend::ColorBurn},  {"svg:hard-light", Blend::HardLight},
        {"svg:soft-light", Blend::SoftLight},  {"svg:difference", Blend::Difference},
        {"svg:exclusion", Blend::Exclusion},   {"svg:hue", Blend::Hue},
        {"svg:saturation", Blend::Saturation}, {"svg:color", Blend::Color},
        {"svg:luminosity", Blend::Luminosity},
};

const PainterMode *painterModeNamed(const QString &name)
{
    for (const PainterMode &mode : PainterModes) {
        if (name == QLatin1String(mode.name))
            return &mode;
    }
    return nullptr;
}

const BlendName *blendNamed(const QString &name)
{
    for (const BlendName &blend : BlendNames) {
        if (name == QLatin1String(blend.name))
            return &blend;
    }
    return nullptr;
}

struct Rgb
{
    double r, g, b;
};

// The W3C compositing formulas, on straight colour channels in 0..1.
double hardLight(double cb, double cs)
{
    return cs <= 0.5 ? cb * 2 * cs : cb + (2 * cs - 1) - cb * (2 * cs - 1);
}

double separable(Blend blend, double cb, double cs)
{
    switch (blend) {
    case Blend::Multiply:
        return cb * cs;
    case Blend::Screen:
        return cb + cs - cb * cs;
    case Blend::Overlay:
        return hardLight(cs, cb);
    case Blend::Darken:
        return std::min(cb, cs);
    case Blend::Lighten:
        return std::max(cb, cs);
    case Blend::ColorDodge:
        if (cb == 0)
            return 0;
        return cs >= 1 ? 1 : std::min(1.0, cb / (1 - cs));
    case Blend::ColorBurn:
        if (cb >= 1)
            return 1;
        return cs <= 0 ? 0 : 1 - std::min(1.0, (1 - cb) / cs);
    case Blend::HardLight:
        return hardLight(cb, cs);
    case Blend::SoftLight: {
        if (cs <= 0.5)
            return cb - (1 - 2 * cs) * cb * (1 - cb);
        const double d = cb <= 0.25 ? ((16 * cb - 12) * cb + 4) * cb : std::sqrt(cb);
        return cb + (2 * cs - 1) * (d - cb);
    }
    case Blend::Difference:
        return std::abs(cb - cs);
    case Blend::Exclusion:
        return cb + cs - 2 * cb * cs;
    default:
        return cs;
    }
}

double lum(const Rgb &c)
{
    return 0.3 * c.r + 0.59 * c.g + 0.11 * c.b;
}

Rgb clipColor(Rgb c)
{
    const double l = lum(c);
    const double n = std::min({c.r, c.g, c.b});
    const double x = std::max({c.r, c.g, c.b});
    if (n < 0) {
        c = {l + (c.r - l) * l / (l - n), l + (c.g - l) * l / (l - n), l + (c.b - l) * l / (l - n)};
    }
    if (x > 1) {
        c = {l + (c.r - l) * (1 - l) / (x - l), l + (c.g - l) * (1 - l) / (x - l),
             l + (c.b - l) * (1 - l) / (x - l)};
    }
    return c;
}

Rgb setLum(const Rgb &c, double l)
{
    const double d = l - lum(c);
    return clipColor({c.r + d, c.g + d, c.b + d});
}

double sat(const Rgb &c)
{
    return std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b});
}

Rgb setSat(Rgb c, double s)
{
    double *channels[3] = {&c.r, &c.g, &c.b};
    std::sort(channels, channels + 3, [](const double *a, const double *b) { return *a < *b; });
    double &low = *channels[0];
    double &mid = *channels[1];
    double &high = *channels[2];
    if (high > low) {
        mid = (mid - low) * s / (high - low);
        high = s;
    } else {
        mid = high = 0;
    }
    low = 0;
    return c;
}

Rgb blendColor(Blend blend, const Rgb &cb, const Rgb &cs)
{
    switch (blend) {
    case Blend::Hue:
        return setLum(setSat(cs, sat(cb)), lum(cb));
    case Blend::Saturation:
        return setLum(setSat(cb, sat(cs)), lum(cb));
    case Blend::Color:
        return setLum(cs, lum(cb));
    case Blend::Luminosity:
        return setLum(cb, lum(cs));
    default:
        return {separable(blend, cb.r, cs.r), separable(blend, cb.g, cs.g),
                separable(blend, cb.b, cs.b)};
    }
}

int toByte(double value)
{
    return int(std::lround(std::clamp(value, 0.0, 1.0) * 255));
}

// One pixel of the source over one of the backdrop, both premultiplied:
// co = cs (1 - ab) + cb (1 - as) + as ab B(Cb, Cs), ao = as + ab (1 - as).
QRgb blendPixel(Blend blend, QRgb backdrop, QRgb source, double opacity)
{
    const double as = qAlpha(source) / 255.0 * opacity;
    if (as <= 0)
        return backdrop;
    const double ab = qAlpha(backdrop) / 255.0;
    const double k = opacity / 255.0;
    const Rgb cs{qRed(source) * k, qGreen(source) * k, qBlue(source) * k};
    const Rgb cb{qRed(backdrop) / 255.0, qGreen(backdrop) / 255.0, qBlue(backdrop) / 255.0};
    Rgb mixed = cs;
    if (ab > 0) {
        const Rgb straightS{cs.r / as, cs.g / as, cs.b / as};
        const Rgb straightB{cb.r / ab, cb.g / ab, cb.b / ab};
        mixed = blendColor(blend, straightB, straightS);
    }
    const double ao = as + ab * (1 - as);
    const auto channel = [&](double s, double b, double m) {
        return std::min(toByte(s * (1 - ab) + b * (1 - as) + as * ab * m), toByte(ao));
    };
    return qRgba(channel(cs.r, cb.r, mixed.r), channel(cs.g, cb.g, mixed.g),
                 channel(cs.b, cb.b, mixed.b), toByte(ao));
}

void blendRows(QImage *target, const QImage &source, const QPoint &position, double opacity,
               Blend blend)
{
    const QRect area = QRect(position, source.size()).intersected(target->rect());
    for (int y = area.top(); y <= area.bottom(); ++y) {
        auto *to = reinterpret_cast<QRgb *>(target->scanLine(y));
        const auto *from = reinterpret_cast<const QRgb *>(source.constScanLine(y - position.y()));
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb pixel = from[x - position.x()];
            if (qAlpha(pixel) != 0)
                to[x] = blendPixel(blend, to[x], pixel, opacity);
        }
    }
}

int depthBelow(const LayerNode &group)
{
    int deepest = 0;
    for (const LayerNode &child : group.children) {
        if (child.isGroup() && child.visible)
            deepest = std::max(deepest, depthBelow(child) + (child.composesIsolated() ? 1 : 0));
    }
    return deepest;
}

} // namespace

bool TreeCompositor::knowsBlendMode(const QString &compositeOp)
{
    return compositeOp.isEmpty() || painterModeNamed(compositeOp) || blendNamed(compositeOp);
}

void TreeCompositor::blend(QImage *target, const QImage &source, const QPoint &position,
                           qreal opacity, const QString &compositeOp)
{
    if (opacity <= 0 && compositeOp != QLatin1String("svg:dst-in")
        && compositeOp != QLatin1String("svg:dst-atop"))
        return;
    const QImage pixels = source.format() == QImage::Format_ARGB32_Premultiplied
            ? source
            : source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (const BlendName *named = blendNamed(compositeOp)) {
        blendRows(target, pixels, position, opacity, named->blend);
        return;
    }
    const PainterMode *mode = painterModeNamed(compositeOp);
    const QPainter::CompositionMode painterMode
            = mode ? mode->mode : QPainter::CompositionMode_SourceOver;
    const bool clearsAround = painterMode == QPainter::CompositionMode_DestinationIn
            || painterMode == QPainter::CompositionMode_DestinationAtop;
    QPainter painter(target);
    if (clearsAround || painterMode == QPainter::CompositionMode_Plus) {
        QImage faded = pixels;
        if (opacity < 1) {
            faded = QImage(pixels.size(), QImage::Format_ARGB32_Premultiplied);
            faded.fill(Qt::transparent);
            QPainter fade(&faded);
            fade.setOpacity(opacity);
            fade.drawImage(0, 0, pixels);
        }
        painter.setCompositionMode(painterMode);
        painter.drawImage(position, faded);
        if (!clearsAround)
            return;
        painter.setCompositionMode(QPainter::CompositionMode_Clear);
        QRegion around(target->rect());
        around -= QRect(position, pixels.size());
        for (const QRect &rect : around)
            painter.fillRect(rect, Qt::transparent);
        return;
    }
    painter.setCompositionMode(painterMode);
    painter.setOpacity(opacity);
    painter.drawImage(position, pixels);
}

bool TreeCompositor::compose(const std::vector<const LayerNode *> &bottomFirst, QImage *target,
                             const QPoint &origin)
{
    for (const LayerNode *node : bottomFirst) {
        if (!node->visible)
            continue;
        if (!node->isGroup()) {
            blend(target, node->image, node->position - origin, node->opacity, node->blendMode());
            continue;
        }
        // Its layers' positions are from its own corner.
        const QPoint inner = origin - node->position;
        if (!node->composesIsolated()) {
            // Pass-through: its layers meet the backdrop themselves.
            if (!composeChildren(*node, target, inner))
                return false;
            continue;
        }
        QImage buffer(target->size(), QImage::Format_ARGB32_Premultiplied);
        if (buffer.isNull())
            return false;
        buffer.fill(Qt::transparent);
        if (!composeChildren(*node, &buffer, inner))
            return false;
        blend(target, buffer, QPoint(0, 0), node->opacity, node->blendMode());
    }
    return true;
}

bool TreeCompositor::composeChildren(const LayerNode &group, QImage *target, const QPoint &origin)
{
    std::vector<const LayerNode *> bottomFirst;
    bottomFirst.reserve(group.children.size());
    for (auto it = group.children.rbegin(); it != group.children.rend(); ++it)
        bottomFirst.push_back(&*it);
    return compose(bottomFirst, target, origin);
}

QImage TreeCompositor::flattened(const LayerTree &tree, const QColor &background)
{
    QImage result(tree.size, QImage::Format_ARGB32_Premultiplied);
    if (result.isNull())
        return result;
    result.fill(Qt::transparent);
    // The root stack is the picture itself: its layers over transparency,
    // then its opacity.
    if (!composeChildren(tree.root, &result, -tree.root.position))
        return QImage();
    if (tree.root.opacity < 1 || background.alpha() != 0) {
        QImage over(tree.size, QImage::Format_ARGB32_Premultiplied);
        if (over.isNull())
            return QImage();
        over.fill(background);
        blend(&over, result, QPoint(0, 0), tree.root.visible ? tree.root.opacity : 0,
              QStringLiteral("svg:src-over"));
        return over;
    }
    return result;
}

int TreeCompositor::bufferDepth(const LayerTree &tree)
{
    return depthBelow(tree.root);
}
