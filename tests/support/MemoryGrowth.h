#pragma once
// What a piece of work cost in memory while a watch lives: how far the
// process's peak resident size rose above its size at the start (the
// kernel resets the peak on request), and, where the sanitizer's hooks tell
// it, the largest heap block asked for (AllocationWatch).

#include "AllocationWatch.h"

#include <QByteArray>
#include <QFile>

#include <gtest/gtest.h>

#include <cstddef>

namespace testsupport {

class MemoryGrowth {
public:
    MemoryGrowth()
    {
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        reset_ = clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
        clear.close();
        before_ = reset_ ? statusBytes("VmRSS:") : statusBytes("VmHWM:");
    }

    // How far the peak rose, in bytes; -1 when /proc does not tell.
    qint64 peak() const
    {
        const qint64 now = statusBytes("VmHWM:");
        return now < 0 || before_ < 0 ? -1 : now - before_;
    }
    // The largest heap block asked for meanwhile; 0 where it cannot be watched.
    size_t largestBlock() const { return watch_.largest(); }
    // Whether the peak rose by less than bound and no block as large was asked for.
    ::testing::AssertionResult under(qint64 bound) const
    {
        const qint64 rose = peak();
        if (rose < 0) return ::testing::AssertionFailure() << "/proc/self/status tells no peak";
        if (rose >= bound || largestBlock() >= size_t(bound))
            return ::testing::AssertionFailure() << "the peak rose by " << rose << " bytes, the largest block "
                                                 << largestBlock() << " bytes (bound " << bound << ")";
        return ::testing::AssertionSuccess();
    }

private:
    // A field of /proc/self/status (given in KiB), in bytes.
    static qint64 statusBytes(const char* field)
    {
        QFile status(QStringLiteral("/proc/self/status"));
        if (!status.open(QIODevice::ReadOnly)) return -1;
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith(field))
                return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toLongLong() * 1024;
        return -1;
    }

    AllocationWatch watch_;
    bool reset_ = false;
    qint64 before_ = -1;
};

}  // namespace testsupport
