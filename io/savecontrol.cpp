/*
 * Adds up the work that the encoders and the file writer report, and turns it into one progress
 * figure.
 */
#include "io/savecontrol.h"

#include <QtGlobal>

namespace {

constexpr qint64 EncodingShare = 800; // of 1000

qint64 share(qint64 done, qint64 planned, qint64 whole)
{
    // With nothing planned the share is 0, which also avoids dividing by zero. For 50 of 200 rows
    // and a whole of 800, it is 50 * 800 / 200 = 200.
    return planned <= 0 ? 0 : qBound<qint64>(0, done * whole / planned, whole);
}

} // namespace

bool SaveControl::encoded(qint64 units)
{
    encodingDone.fetchAndAddRelaxed(units);
    return !stopRequested();
}

bool SaveControl::wrote(qint64 bytes)
{
    writingDone.fetchAndAddRelaxed(bytes);
    return !stopRequested();
}

int SaveControl::permille() const
{
    const qint64 writing = writingPlanned.loadRelaxed();
    // Once writing has begun, encoding is over, planned or not.
    const qint64 encoding = writing > 0
            ? EncodingShare
            : share(encodingDone.loadRelaxed(), encodingPlanned.loadRelaxed(), EncodingShare);
    return int(encoding + share(writingDone.loadRelaxed(), writing, 1000 - EncodingShare));
}
