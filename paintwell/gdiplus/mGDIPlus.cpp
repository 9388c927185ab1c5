/*
 * Turns what the wrapper classes hold into plain values for GDI+ calls: GUIDs to and from braced
 * text and QUuid, arrays of point or rectangle objects into vectors of records, singles into
 * integers, and optional counts into checked sizes. The four array functions share one template
 * and differ only in object class and record type. No state is kept, so calls can come in any
 * order.
 */
#include "paintwell/gdiplus/mGDIPlus.h"

#include "paintwell/gdiplus/cPoint.h"
#include "paintwell/gdiplus/cRect.h"

#include <QUuid>

#include <cmath>

namespace paintwell::mGDIPlus {

QString GUIDToText(const Clsid& guid)
{
    const auto& d = guid.Data4;
    return QString::asprintf("{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", guid.Data1, guid.Data2, guid.Data3,
                             d[0], d[1], d[2], d[3], d[4], d[5], d[6], d[7]);
}

Clsid GUIDFromText(const QString& text)
{
    // Only the braced form parses; QUuid alone would also take it bare.
    constexpr qsizetype kBracedLength = 38;
    if (text.size() != kBracedLength || !text.startsWith(u'{') || !text.endsWith(u'}')) return {};
    // Text of the right length and braces but with bad digits still gives zeros, because QUuid
    // answers a null UUID when parsing fails.
    return ClsidFromUuid(QUuid::fromString(text));
}

Clsid ClsidFromUuid(const QUuid& uuid)
{
    Clsid guid;
    guid.Data1 = uuid.data1;
    guid.Data2 = uuid.data2;
    guid.Data3 = uuid.data3;
    std::copy(std::begin(uuid.data4), std::end(uuid.data4), guid.Data4.begin());
    return guid;
}

QUuid UuidFromClsid(const Clsid& guid)
{
    const auto& d = guid.Data4;
    return QUuid(guid.Data1, guid.Data2, guid.Data3, d[0], d[1], d[2], d[3], d[4], d[5], d[6], d[7]);
}

namespace {
template <class Obj, class Rec>
std::optional<std::vector<Rec>> recordsOf(const pw::Array& objects)
{
    if (objects.dims() != 1 || objects.size() == 0) return std::nullopt;
    std::vector<Rec> records;
    records.reserve(static_cast<size_t>(objects.size()));
    for (int64_t i = 0; i < objects.size(); ++i) {
        const pw::Variant item = objects.at(i);
        pw::Ref<Obj> value = item.isObject() ? pw::refCast<Obj>(item.toObject()) : nullptr;
        // One wrong element drops the whole result, so a caller never gets a shortened list.
        if (!value) return std::nullopt;
        records.push_back(value->ToType());
    }
    return records;
}
}  // namespace

std::optional<std::vector<PointF>> PointFArrayToRecords(const pw::Array& objects)
{
    return recordsOf<cPointF, PointF>(objects);
}

std::optional<std::vector<POINT>> PointArrayToRecords(const pw::Array& objects)
{
    return recordsOf<cPoint, POINT>(objects);
}

std::optional<std::vector<RECTF>> RectFArrayToRecords(const pw::Array& objects)
{
    return recordsOf<cRectF, RECTF>(objects);
}

std::optional<std::vector<RECT>> RectArrayToRecords(const pw::Array& objects)
{
    return recordsOf<cRect, RECT>(objects);
}

int32_t RoundToLong(float value)
{
    // Widening to double first keeps the added half exact for large singles; 2.5 gives 3 and -2.5
    // gives -2.
    const double r = std::floor(double(value) + 0.5);
    // The negated test also catches NaN, which fails every comparison and must not reach the cast.
    if (!(r >= double(INT32_MIN))) return INT32_MIN;
    return r > double(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(r);
}

std::optional<size_t> CheckedCount(const pw::Variant& lCount, size_t n)
{
    const int32_t count = lCount.isMissing() ? 1 : lCount.toLong();
    // Testing for less than 1 first keeps a negative count from becoming a huge size_t; with n at
    // 0 even the default of 1 is refused.
    if (count < 1 || static_cast<size_t>(count) > n) return std::nullopt;
    return static_cast<size_t>(count);
}

}  // namespace paintwell::mGDIPlus
