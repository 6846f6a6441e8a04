#ifndef IMAGEFILESTRUCTURE_H
#define IMAGEFILESTRUCTURE_H

// Walks the block structure of a GIF or JPEG file, without decoding any
// pixels, to tell what the toolkit's decoders do not: whether a GIF's first
// frame is all there, and how many scans a JPEG makes its decoder run. Reads
// the descriptor with pread(), leaving its file position alone.
class ImageFileStructure
{
public:
    // True when the GIF's first frame ends, with its block terminator, before
    // the file does. Files that are no GIF, or that hold an unexpected block,
    // count as complete: that is for the decoder to judge.
    static bool gifFirstFrameComplete(int fd);

    // The number of start-of-scan markers in the JPEG, counted up to
    // stopAfter + 1 at most.
    static int jpegScanCount(int fd, int stopAfter);
};

#endif // IMAGEFILESTRUCTURE_H
