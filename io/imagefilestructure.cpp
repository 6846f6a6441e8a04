#include "io/imagefilestructure.h"

#include <cerrno>
#include <cstdint>
#include <unistd.h>

namespace {

// Bytes of a descriptor from its start, read in blocks; -1 past the end.
class ByteReader
{
public:
    explicit ByteReader(int fd) : fd(fd) { }

    int next()
    {
        if (index == filled) {
            if (ended)
                return -1;
            ssize_t got;
            do
                got = pread(fd, block, sizeof block, offset);
            while (got < 0 && errno == EINTR);
            if (got <= 0) {
                ended = true;
                return -1;
            }
            offset += got;
            filled = int(got);
            index = 0;
        }
        return block[index++];
    }

    // Skips count bytes; false when the file ends first.
    bool skip(long count)
    {
        for (; count > 0; --count) {
            if (next() < 0)
                return false;
        }
        return true;
    }

    // A little-endian 16-bit value, or -1.
    int word16le()
    {
        const int low = next(), high = next();
        return low < 0 || high < 0 ? -1 : low | high << 8;
    }

private:
    int fd;
    uint8_t block[65536];
    off_t offset = 0;
    int filled = 0;
    int index = 0;
    bool ended = false;
};

// GIF data sub-blocks: a size byte, that many bytes, until a size of 0.
bool skipSubBlocks(ByteReader &in)
{
    for (;;) {
        const int size = in.next();
        if (size < 0)
            return false;
        if (size == 0)
            return true;
        if (!in.skip(size))
            return false;
    }
}

} // namespace

bool ImageFileStructure::gifFirstFrameComplete(int fd)
{
    ByteReader in(fd);
    char signature[6];
    for (char &c : signature) {
        const int byte = in.next();
        if (byte < 0)
            return false;
        c = char(byte);
    }
    if (signature[0] != 'G' || signature[1] != 'I' || signature[2] != 'F')
        return true;
    // Logical screen descriptor: width, height, flags, background, aspect.
    if (in.word16le() < 0 || in.word16le() < 0)
        return false;
    const int screenFlags = in.next();
    if (screenFlags < 0 || !in.skip(2))
        return false;
    if ((screenFlags & 0x80) && !in.skip(3L << ((screenFlags & 7) + 1)))
        return false;

    for (;;) {
        switch (in.next()) {
        case -1:
            return false;
        case 0x21: // extension: a label, then sub-blocks
            if (in.next() < 0 || !skipSubBlocks(in))
                return false;
            break;
        case 0x2c: { // image: position, size, flags, colour table, LZW code size, data
            if (!in.skip(8))
                return false;
            const int imageFlags = in.next();
            if (imageFlags < 0)
                return false;
            if ((imageFlags & 0x80) && !in.skip(3L << ((imageFlags & 7) + 1)))
                return false;
            return in.next() >= 0 && skipSubBlocks(in);
        }
        default: // the trailer before any image, or a block this does not know
            return true;
        }
    }
}

int ImageFileStructure::jpegScanCount(int fd, int stopAfter)
{
    ByteReader in(fd);
    if (in.next() != 0xff || in.next() != 0xd8)
        return 0;
    int scans = 0;
    int marker = -1;
    while (scans <= stopAfter) {
        if (marker < 0) {
            if (in.next() != 0xff)
                return scans; // not a marker where one belongs: for the decoder to judge
            do
                marker = in.next();
            while (marker == 0xff);
        }
        if (marker < 0 || marker == 0xd9) // the end of the file or of the image
            return scans;
        if ((marker >= 0xd0 && marker <= 0xd7) || marker == 0x01) { // no length
            marker = -1;
            continue;
        }
        const int high = in.next(), low = in.next();
        if (low < 0 || !in.skip((high << 8 | low) - 2L))
            return scans;
        if (marker != 0xda) {
            marker = -1;
            continue;
        }
        ++scans;
        // The entropy-coded data runs to the next marker other than a
        // restart; 0xff 0x00 is a stuffed data byte.
        marker = -1;
        for (int byte = in.next(); byte >= 0 && marker < 0;) {
            if (byte != 0xff) {
                byte = in.next();
                continue;
            }
            byte = in.next();
            while (byte == 0xff)
                byte = in.next();
            if (byte > 0 && !(byte >= 0xd0 && byte <= 0xd7))
                marker = byte;
            else if (byte >= 0)
                byte = in.next();
        }
        if (marker < 0)
            return scans;
    }
    return scans;
}
