#ifndef BLENDMODE_H
#define BLENDMODE_H

#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <array>
#include <optional>

// How a layer is laid onto what lies below it: the composite-op values of
// OpenRaster, composited as the W3C's Compositing and Blending Level 1
// defines them. The separable and non-separable modes blend the colours and
// then compose source-over; the Porter-Duff operators compose without
// blending; Plus adds (Porter-Duff "lighter"), clamped to white and opaque.
enum class BlendMode {
    SourceOver,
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
    Plus,
    DestinationIn,
    DestinationOut,
    SourceAtop,
    DestinationAtop,
};

inline constexpr int BlendModeCount = int(BlendMode::DestinationAtop) + 1;

// Every mode, in the order above (OpenRaster's).
const std::array<BlendMode, BlendModeCount> &allBlendModes();

// The mode's composite-op value in a stack.xml, "svg:multiply" and so on.
QString blendModeName(BlendMode mode);

// The mode a composite-op value names; none for a value Nibora does not know,
// so that the caller can name it to the painter and keep it on a re-save.
std::optional<BlendMode> blendModeFromName(QStringView name);

// Whether a source that is transparent changes what it is laid on: the
// operators that keep the backdrop only where the source covers it
// (DestinationIn, DestinationAtop) clear it wherever the layer has nothing,
// including outside the layer's bounds. Every other mode leaves the backdrop
// as it was there.
bool blendModeClearsUncovered(BlendMode mode);

// Lays count pixels of src onto dst with the mode, src's alpha scaled by
// opacity (0 to 1; OpenRaster's opacity of the layer). Both rows are
// premultiplied ARGB32 (Raster::LayerFormat); each result is the formula's
// value rounded to the nearest level. The source-over, multiply, screen,
// darken, lighten, difference, exclusion, overlay and hard-light modes, the
// Porter-Duff operators and plus are exact at full opacity; every other case
// is within one level of the exact value. Pixels whose colour exceeds their
// alpha are read as if the colour were the alpha; every pixel written is
// valid premultiplied.
void blendRow(BlendMode mode, quint32 *dst, const quint32 *src, int count, qreal opacity = 1.0);

#endif // BLENDMODE_H
