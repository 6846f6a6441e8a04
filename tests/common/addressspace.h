#ifndef ADDRESSSPACE_H
#define ADDRESSSPACE_H

#include <QFile>
#include <QtGlobal>

#include <sys/resource.h>
#include <unistd.h>

// Whether the test runs under AddressSanitizer, which reserves more address
// space than any limit of a test leaves.
inline bool underAddressSanitizer()
{
#if defined(__SANITIZE_ADDRESS__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return true;
#endif
#endif
    return false;
}

// Limits the process's address space to what it uses now and extraMiB more,
// so that a large allocation fails as it does on a machine out of memory.
inline bool limitAddressSpace(qint64 extraMiB)
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return false;
    const qint64 pages = statm.readAll().split(' ').value(0).toLongLong();
    const rlim_t limit = rlim_t(pages * sysconf(_SC_PAGESIZE) + extraMiB * (qint64(1) << 20));
    const rlimit space = {limit, limit};
    return setrlimit(RLIMIT_AS, &space) == 0;
}

#endif // ADDRESSSPACE_H
