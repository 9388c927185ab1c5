#pragma once
// The captions of a property in the five user-interface languages (slots 0
// simplified Chinese, 1 traditional Chinese, 2 English, 3 Japanese, 4
// Korean). A caption made without texts has no slots at all: its null state.

#include "interfaces/Library.h"
#include "keelbase/core/Api.h"
#include "keelbase/core/ValueClass.h"
#include "keelbase/data/metadata/AlwaysUsable.h"

#include <QStringList>

namespace keelbase {

struct KEELBASE_API qoCaptionRecord {
    QStringList Items;
    bool hasItems = false;
};

class KEELBASE_API qoCaption : public ValueClass<qoCaption, qoCaptionRecord>, public virtual pw::IUsable {
public:
    static constexpr const char16_t* kClassName = u"qoCaption";
    static const std::vector<Field<qoCaptionRecord>>& fields();

    // The text of slot lLang; -1 (the default) is the thread's language.
    // No texts, or a slot outside them, raises 9.
    QString Value(const pw::Variant& lLang = pw::Variant::missing());
    void LetValue(const pw::Variant& lLang, const QString& text);

    // IUsable: usable when the caption has its texts.
    bool Usable(pw::Variant& oErrInfos) override;
    bool IsNull() override { return !record_.hasItems; }
    bool IsError(pw::Variant& oErrInfos) override;

    // Library-internal: the five texts in slot order.
    void fInit(const QString& sSimplified, const QString& sTraditional, const QString& sEnglish,
               const QString& sJapanese, const QString& sKorean);

    const pw::MemberTable* memberTable() const override;

private:
    int32_t slotOf(const pw::Variant& lLang) const;
};

}  // namespace keelbase
