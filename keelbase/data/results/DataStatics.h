#pragma once
// The static classes between the query objects and a client's record sets
// and data objects (Lib.Recordset and Lib.data, one per thread).
// RecordsetStatic reads list values out of a record set and moves one to a
// row that meets a condition; DataStatic is the Nothing-safe front of IData.
// Each is also its class's IClass descriptor. No grid is ever built: the
// grid arguments pass to the data objects, and BindToVsGd does nothing.

#include "interfaces/Data.h"
#include "keelbase/core/Api.h"
#include "keelbase/core/StaticClass.h"

namespace keelbase {

class KEELBASE_API RecordsetStatic : public StaticClass {
public:
    RecordsetStatic() : StaticClass(QStringLiteral("Recordset")) {}

    // Fills each list-value item's Result with its column's values from the
    // rows chosen by Count and Start (−1 first, 0 current, −2 last, n > 0 the
    // n-th); an empty array each and false when there are none.
    bool ListValue(const pw::Variant& ListValueSeedsArr, const pw::Variant& Rs, int32_t Count = -1,
                   int32_t Start = -1, const pw::Variant& sPadLeft = pw::Variant::missing(),
                   const pw::Variant& sPadRight = pw::Variant::missing());
    // Moves the record set to the next row meeting the condition (a text, a
    // condition or a list); true when it stands on one. Never raises.
    bool Find(const pw::Variant& Rs, const pw::Variant& vCondition, int32_t SearchDirection = 1,
              const pw::Variant& Start = pw::Variant::missing());
    bool BindToVsGd(const pw::Variant& Rs, const pw::Variant& vsGd, const pw::Variant& arCaptions = pw::Variant::missing());

    using StaticClass::ToString;
    bool IsTypeOf(pw::Variant& o) override;

    const pw::MemberTable* memberTable() const override;
};

class KEELBASE_API DataStatic : public StaticClass {
public:
    DataStatic() : StaticClass(QStringLiteral("IData")) {}

    // The object as an IData, or Nothing.
    pw::Ref<pw::IData> Convert(const pw::Variant& o);
    pw::Variant GetValue(const pw::Variant& o, int32_t lProp);
    // Always Empty, whatever the object did with the value.
    pw::Variant LetValue(const pw::Variant& o, int32_t lProp, const pw::Variant& Newval);
    pw::Variant GetValues(const pw::Variant& o, int32_t lProps);
    bool ReadFromVsGd(const pw::Variant& o, const pw::Variant& vsGd, int32_t lProps = 0, const QString& sViewName = {},
                      int32_t lAbsPos = 0);
    bool WriteToVsGd(const pw::Variant& o, const pw::Variant& vsGd, int32_t lProps = 0, const QString& sViewName = {},
                     int32_t lAbsPos = 0);
    bool ReadFromRs(const pw::Variant& o, const pw::Variant& Rs, int32_t lProps = 0, const QString& sViewName = {},
                    int32_t lAbsPos = 0, bool bIsOnFly = false);
    bool WriteToRs(const pw::Variant& o, const pw::Variant& Rs, int32_t lProps = 0, const QString& sViewName = {},
                   int32_t lAbsPos = 0, bool bIsOnFly = false);
    bool ReadFromQoForm(const pw::Variant& o, const pw::Variant& frm, int32_t lProps = 0, const QString& sViewName = {});
    bool WriteToQoForm(const pw::Variant& o, const pw::Variant& frm, int32_t lProps = 0, const QString& sViewName = {});
    pw::Ref<pw::Object> GetUpdateSeed(const pw::Variant& o, int32_t lProps = 0, const QString& sViewName = {});

    using StaticClass::ToString;
    bool IsTypeOf(pw::Variant& o) override { return static_cast<bool>(Convert(o)); }
    pw::Ref<pw::Object> Convert(pw::Variant& o) override { return Convert(static_cast<const pw::Variant&>(o)); }

    const pw::MemberTable* memberTable() const override;
};

}  // namespace keelbase
