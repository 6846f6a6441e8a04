/*
 * Queues named byte arrays and builds one zip archive from them in memory. add() only stores the
 * entry; finish() opens an archive over a growable buffer, adds a source for each entry, closes
 * the archive, which is when libzip compresses and writes, and reads the buffer back. The queue is
 * not emptied, so a second finish() builds from the same entries again. On failure the caller's
 * array stays empty and error holds the reason.
 */
#include "io/ziparchivewriter.h"

#include <zip.h>

void ZipArchiveWriter::add(const QString &name, const QByteArray &data, Compression compression)
{
    entries.append({name, data, compression});
}

bool ZipArchiveWriter::finish(QByteArray *archiveBytes)
{
    archiveBytes->clear();
    zip_error_t zipError;
    zip_error_init(&zipError);
    // The message is formatted before zip_error_fini(), because the error object owns the text
    // that zip_error_strerror() returns.
    const auto fail = [&](const char *what) {
        error = tr("Could not build the archive: %1 (%2).")
                        .arg(QLatin1String(what), QString::fromUtf8(zip_error_strerror(&zipError)));
        zip_error_fini(&zipError);
        return false;
    };

    // The archive is written into this buffer source, kept past zip_close()
    // to be read back.
    zip_source_t *target = zip_source_buffer_create(nullptr, 0, 0, &zipError);
    if (!target)
        return fail("buffer");
    zip_t *archive = zip_open_from_source(target, ZIP_TRUNCATE, &zipError);
    if (!archive) {
        zip_source_free(target);
        return fail("open");
    }
    // zip_close() and zip_discard() drop the archive's own reference; this second one is why each
    // exit below frees target itself.
    zip_source_keep(target);

    for (const Entry &entry : entries) {
        // The data stays in entries, alive until zip_close() has read it.
        zip_source_t *source = zip_source_buffer(archive, entry.data.constData(),
                                                 zip_uint64_t(entry.data.size()), 0);
        // With ZIP_FL_OVERWRITE a name queued twice gives one entry, holding the data added last.
        const zip_int64_t index = source ? zip_file_add(archive, entry.name.toUtf8().constData(),
                                                        source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE)
                                         : -1;
        if (index < 0) {
            // zip_file_add() takes over the source only when it succeeds.
            if (source)
                zip_source_free(source);
            // The error is copied out first, since zip_discard() frees the archive that holds it.
            zip_error_set(&zipError, zip_error_code_zip(zip_get_error(archive)),
                          zip_error_code_system(zip_get_error(archive)));
            zip_discard(archive);
            zip_source_free(target);
            return fail("add");
        }
        zip_set_file_compression(archive, zip_uint64_t(index),
                                 entry.compression == Stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
    }
    if (zip_close(archive) != 0) {
        zip_error_set(&zipError, zip_error_code_zip(zip_get_error(archive)),
                      zip_error_code_system(zip_get_error(archive)));
        // A failed zip_close() leaves the archive allocated, so it still has to be discarded.
        zip_discard(archive);
        zip_source_free(target);
        return fail("close");
    }

    zip_stat_t stat;
    zip_stat_init(&stat);
    bool ok = zip_source_stat(target, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE)
            && zip_source_open(target) == 0;
    if (ok) {
        QByteArray bytes(qsizetype(stat.size), Qt::Uninitialized);
        ok = zip_source_read(target, bytes.data(), stat.size) == zip_int64_t(stat.size);
        zip_source_close(target);
        if (ok)
            *archiveBytes = std::move(bytes);
    }
    if (!ok)
        zip_error_set(&zipError, zip_error_code_zip(zip_source_error(target)), 0);
    zip_source_free(target);
    if (!ok)
        return fail("read back");
    zip_error_fini(&zipError);
    return true;
}
