#ifndef PENKINDS_H
#define PENKINDS_H

// The tools a stroke is drawn with and the kinds of device that draw it, as
// the canvas's compositionMode and deviceKind hold them.
struct PenKinds
{
    // QPainter's composition modes source-over, clear and source.
    enum Tool { PencilTool = 0, EraserTool = 2, BrushTool = 3 };
    // In the tablet-device numbering of Qt before 6: 0 none, 1 puck, 2 stylus,
    // 3 airbrush, 4 four-D mouse, 5 the stylus's eraser end, 6 rotation
    // stylus. Qt 6 reports no four-D mouse (a puck to it) and no rotation
    // stylus (a stylus that reports rotation), so 4 and 6 never occur.
    enum DeviceKind {
        NoDevice = 0,
        PuckDevice = 1,
        StylusDevice = 2,
        AirbrushDevice = 3,
        EraserDevice = 5
    };
};

#endif // PENKINDS_H
