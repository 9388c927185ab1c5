#pragma once
// What the data control's tests share: the Error numbers a control raised,
// each answered quietly (no message box), and record-source limits set for
// one test.

#include "platform/Events.h"
#include "platform/controls/DataControl.h"
#include "platform/data/Engine.h"
#include "platform/data/Recordset.h"

#include <QList>
#include <QString>

#include <algorithm>
#include <cstdint>

namespace datacontroltest {

struct HeardErrors {
    explicit HeardErrors(pw::controls::DataControl& data)
    {
        data.eventSource().connect([this](const QString& event, pw::Args& args) {
            if (event != QLatin1String("Error")) return;
            numbers.push_back(args[0].toInteger());
            args[1] = pw::Variant(int16_t(0));
        });
    }
    QList<int> numbers;
};

// The limits for the test's length; the defaults come back after.
class ScopedLimits {
public:
    explicit ScopedLimits(const pw::data::RecordSourceLimits& limits) { pw::data::setRecordSourceLimits(limits); }
    ~ScopedLimits() { pw::data::setRecordSourceLimits(before_); }
    ScopedLimits(const ScopedLimits&) = delete;
    ScopedLimits& operator=(const ScopedLimits&) = delete;

private:
    pw::data::RecordSourceLimits before_ = pw::data::recordSourceLimits();
};

// A recursive source without end: 1, 2, 3 …
inline const QString kEndless =
    QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT x FROM c");

// Moves the record set on count records from the value n in its first
// field, checking each: the most rows it held meanwhile, or -1 at the
// first record out of order.
inline qsizetype mostHeldMovingOn(pw::data::Recordset& rows, int64_t n, int count)
{
    qsizetype most = rows.rowsHeld();
    for (int i = 0; i < count; ++i, ++n) {
        if (rows.value(0).toDouble() != double(n)) return -1;
        rows.MoveNext();
        most = std::max(most, rows.rowsHeld());
    }
    return rows.value(0).toDouble() == double(n) ? most : -1;
}

}  // namespace datacontroltest
