#ifndef PENPRESETS_H
#define PENPRESETS_H

// The panel's width and opacity presets "w1" to "w5" and "o1" to "o5": the
// divisor of the pressure and the minimum each one sets.
struct PenPreset
{
    int divisor;
    int minimum;
};

inline constexpr int PenPresetCount = 5;
inline constexpr PenPreset WidthPresets[PenPresetCount]
        = {{100, 0}, {50, 1}, {25, 3}, {50, 5}, {50, 12}};
inline constexpr PenPreset OpacityPresets[PenPresetCount]
        = {{1, 0}, {8, 50}, {8, 100}, {25, 50}, {25, 200}};

#endif // PENPRESETS_H
