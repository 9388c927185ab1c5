#pragma once
// Errors reported as data: one error record, a keyed list of them, and a
// value paired with its errors.

#include "keelbase/core/Api.h"
#include "keelbase/core/KeyedList.h"

namespace keelbase {

struct KEELBASE_API ErrInfoRecord {
    QString Key;
    int32_t Number = 0;
    QString Source;
    QString Description;
    bool IsNull = false;
};

class KEELBASE_API ErrInfo : public ValueClass<ErrInfo, ErrInfoRecord> {
public:
    static constexpr const char16_t* kClassName = u"ErrInfo";
    static const std::vector<Field<ErrInfoRecord>>& fields();

    void Clear() { record_ = {}; }
    QString Key() const { return record_.Key; }
    void LetKey(const QString& v) { record_.Key = v; }
    int32_t Number() const { return record_.Number; }
    void LetNumber(int32_t v) { record_.Number = v; }
    QString Source() const { return record_.Source; }
    void LetSource(const QString& v) { record_.Source = v; }
    QString Description() const { return record_.Description; }
    void LetDescription(const QString& v) { record_.Description = v; }
    // Raises the record's error; given arguments win over the record's
    // fields without changing them. The help arguments have no use here.
    [[noreturn]] void Raise(const pw::Variant& lNumber = pw::Variant::missing(),
                            const pw::Variant& sSource = pw::Variant::missing(),
                            const pw::Variant& sDescription = pw::Variant::missing(),
                            const pw::Variant& HelpFile = pw::Variant::missing(),
                            const pw::Variant& HelpContext = pw::Variant::missing());

    // Library-internal initialisers.
    void fInit(const QString& Key, int32_t Number, const QString& Source, const QString& Description);
    void fInitNull() { record_.IsNull = true; }
    bool isNullInstance() const { return record_.IsNull; }

    const pw::MemberTable* memberTable() const override;
};

// The look-up selector of ErrInfos.
enum qoGetVIAEnum : int32_t { qoViaIndex = 0, qoViaKey = 1, qoViaNumber = 2, qoViaSource = 3 };

struct KEELBASE_API ErrInfosRecord : KeyedListRecord {
    bool IsNull = false;
};

class KEELBASE_API ErrInfos : public KeyedList<ErrInfos, ErrInfo, ErrInfosRecord> {
public:
    static constexpr const char16_t* kClassName = u"ErrInfos";
    static const std::vector<Field<ErrInfosRecord>>& fields();
    // The pair key: the record's Number when it is added.
    static pw::Variant keyOf(ErrInfo& item) { return pw::Variant(item.Number()); }

    using KeyedList::Add;
    void Append(const pw::Variant& sKey = pw::Variant::missing(), const pw::Variant& lNumber = pw::Variant::missing(),
                const pw::Variant& sSource = pw::Variant::missing(),
                const pw::Variant& sDescription = pw::Variant::missing());
    // On a miss, a fresh null record that is not stored in the list.
    pw::Ref<ErrInfo> Item(const pw::Variant& Index, int32_t GetVIA = qoViaIndex);
    void LetItem(const pw::Variant& Index, const pw::Ref<ErrInfo>& o, int32_t GetVIA = qoViaIndex);
    void SetItem(const pw::Variant& Index, const pw::Ref<ErrInfo>& o, int32_t GetVIA = qoViaIndex)
    {
        LetItem(Index, o, GetVIA);
    }
    bool Contains(const pw::Variant& Index, int32_t GetVIA = qoViaIndex) { return IndexOf(Index, GetVIA) != -1; }
    // A position look-up (qoViaIndex) raises 13 for a value that does not
    // read as a number; the other selectors never raise.
    int32_t IndexOf(const pw::Variant& Index, int32_t GetVIA = qoViaIndex);

    void fInitNull() { record_.IsNull = true; }
    bool isNullInstance() const { return record_.IsNull; }

    // The keyed-list look-up of this list is by position.
    int32_t find(pw::Variant& Value) { return IndexOf(Value, qoViaIndex); }
    pw::Ref<ErrInfo> itemOnMiss();

    const pw::MemberTable* memberTable() const override;
};

struct KEELBASE_API ResultRecord {
    pw::Ref<ErrInfos> ErrorInfos;
    pw::Variant Value;
    bool IsNull = false;
};

class KEELBASE_API Result : public ValueClass<Result, ResultRecord> {
public:
    static constexpr const char16_t* kClassName = u"Result";
    static const std::vector<Field<ResultRecord>>& fields();

    Result() { record_.ErrorInfos = pw::makeRef<ErrInfos>(); }

    pw::Ref<ErrInfos> ErrorInfos() const { return record_.ErrorInfos; }
    // Objects are held by reference, anything else by copy.
    pw::Variant Value() const { return record_.Value; }
    void LetValue(const pw::Variant& v) { record_.Value = v; }
    void SetValue(const pw::Variant& v) { record_.Value = v; }

    void fInitNull() { record_.IsNull = true; }
    bool isNullInstance() const { return record_.IsNull; }

    const pw::MemberTable* memberTable() const override;
};

}  // namespace keelbase
