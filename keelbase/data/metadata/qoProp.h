#pragma once
// A property descriptor of a data class: the property's name, its database
// field, captions, data type and how it is called. Its list (qoProps) gives
// it its Index, its identifier 2^Index and, through the list's class, its
// ProgID "Library.Class.Index".

#include "interfaces/Library.h"
#include "keelbase/core/Api.h"
#include "keelbase/core/ValueClass.h"
#include "keelbase/data/metadata/qoCaption.h"

namespace keelbase {

class qoProps;

struct KEELBASE_API qoPropRecord {
    int32_t Index = 0;
    // The list that holds the descriptor; weak, so it never keeps the list
    // alive and answers Nothing once the list has gone.
    pw::WeakRef<qoProps> parent;
    QString Name;
    QString DataSource;
    pw::Ref<qoCaption> Caption;
    int32_t DataSourceType = 0;
    bool NeedEncrypt = false;
    int32_t DataType = 0;
    int32_t CallType = 0;
    bool IsCombFlags = false;
    pw::Variant DefaultValue;
    bool captionRead = false;  // while reading: whether the bag held "Caption"
};

class KEELBASE_API qoProp : public ValueClass<qoProp, qoPropRecord>, public AlwaysUsable {
public:
    static constexpr const char16_t* kClassName = u"qoProp";
    static const std::vector<Field<qoPropRecord>>& fields();

    // A blank descriptor holds a caption without texts.
    qoProp();

    int32_t Index() const { return record_.Index; }
    // 2^Index; an Index of 31 or more (only a read bag gives one) raises 6.
    int32_t ID() const;
    QString Name() const { return record_.Name; }
    void LetName(const QString& v) { record_.Name = v; }
    pw::Ref<qoProps> Parent() const { return record_.parent.lock(); }
    void LetParent(const pw::Ref<qoProps>& v) { record_.parent = v; }
    void SetParent(const pw::Ref<qoProps>& v) { record_.parent = v; }
    QString DataSource() const { return record_.DataSource; }
    void LetDataSource(const QString& v) { record_.DataSource = v; }
    pw::Ref<qoCaption> Caption() const { return record_.Caption; }
    void LetCaption(const pw::Ref<qoCaption>& v) { record_.Caption = v; }
    void SetCaption(const pw::Ref<qoCaption>& v) { record_.Caption = v; }
    int32_t DataSourceType() const { return record_.DataSourceType; }
    void LetDataSourceType(int32_t v) { record_.DataSourceType = v; }
    bool NeedEncrypt() const { return record_.NeedEncrypt; }
    void LetNeedEncrypt(bool v) { record_.NeedEncrypt = v; }
    int32_t DataType() const { return record_.DataType; }
    void LetDataType(int32_t v) { record_.DataType = v; }
    int32_t CallType() const { return record_.CallType; }
    void LetCallType(int32_t v) { record_.CallType = v; }
    bool IsCombFlags() const { return record_.IsCombFlags; }
    void LetIsCombFlags(bool v) { record_.IsCombFlags = v; }
    pw::Variant DefaultValue() const { return record_.DefaultValue; }
    void LetDefaultValue(const pw::Variant& v) { record_.DefaultValue = v; }
    // The list's class text, "." and Index; "" when there is no list, the
    // list has no class (or either has gone) or the class fails.
    QString ProgID() const;

    // Reading: "Caption" defaults to a caption of five empty texts.
    void ReadProperties(pw::Ref<pw::IProperties>& op) override;
    void ReadProperties(pw::IProperties& op) override;

    // Library-internal.
    void fInit(const QString& sName, const QString& sDataSource, const pw::Ref<qoCaption>& oCaption, bool blNeedEncrypt,
               int32_t lDataType, int32_t lCallType, bool blIsCombFlags, const pw::Variant& vDefaultValue);
    int32_t fIndex() const { return record_.Index; }
    void LetfIndex(int32_t v) { record_.Index = v; }
    pw::Ref<qoProps> fParent() const { return Parent(); }
    void LetfParent(const pw::Ref<qoProps>& v) { record_.parent = v; }

    const pw::MemberTable* memberTable() const override;

private:
    void afterRead();
};

}  // namespace keelbase
