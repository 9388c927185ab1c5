#include "paintwell/gdiplus/mGDIPlus.h"

#include "paintwell/gdiplus/cPoint.h"
#include "paintwell/gdiplus/cRect.h"

#include <QUuid>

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
    const QUuid uuid = QUuid::fromString(text);
    if (uuid.isNull()) return {};
    Clsid guid;
    guid.Data1 = uuid.data1;
    guid.Data2 = uuid.data2;
    guid.Data3 = uuid.data3;
    std::copy(std::begin(uuid.data4), std::end(uuid.data4), guid.Data4.begin());
    return guid;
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

}  // namespace paintwell::mGDIPlus
