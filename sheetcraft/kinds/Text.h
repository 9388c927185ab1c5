#pragma once
// The text kind (code 1): plain text in one font, or rich text held as RTF
// content or as the path of an ".rtf" file under the users folder.
//
// Writing never changes the object: a rich-text path under UsersPath is
// stored relative (Normal mode) in the written record only, by the path
// rule of Url.h, and one read and left unchanged is written as it was read. fontname goes
// into a "|"-joined record, so its setter refuses a "|" (error 5).

#include "interfaces/Persistence.h"
#include "sheetcraft/Api.h"
#include "sheetcraft/kinds/KindHooks.h"
#include "sheetcraft/model/Url.h"
#include "sheetcraft/model/WsObjectKind.h"

namespace sheetcraft {

struct TextRecord {
    QString text = QStringLiteral("文本");
    bool isRichText = false;
    QString fontname = QStringLiteral("Arial");
    float size = 12;
    int32_t style = 0;
    int32_t foreColor = 0;
    int32_t alignment = 0;
    int32_t lineAlignment = 0;
    bool isTag = false;
};

class SHEETCRAFT_API Text : public WsObjectKind,
                            public KindHooks,
                            public KindEvents,
                            public virtual pw::IStreamPersistence2 {
public:
    Text();
    ~Text() override;

    // The property "Text" (a member cannot carry its class's name).
    QString GetText() { return rec_.text; }
    void LetText(const QString& value) { rec_.text = value; }
    bool IsRichText() { return rec_.isRichText; }
    void LetIsRichText(bool value) { rec_.isRichText = value; }
    QString fontname() { return rec_.fontname; }
    void Letfontname(const QString& value);
    float Size() { return rec_.size; }
    // A size no surface can show (not above 0, or past 32,767) raises 380,
    // changing nothing; read from a record it is damage, read as 12.
    void LetSize(float value);
    int32_t style() { return rec_.style; }
    void Letstyle(int32_t value) { rec_.style = value; }
    int32_t ForeColor() { return rec_.foreColor; }
    void LetForeColor(int32_t value) { rec_.foreColor = value; }
    int32_t Alignment() { return rec_.alignment; }
    void LetAlignment(int32_t value) { rec_.alignment = value; }
    int32_t LineAlignment() { return rec_.lineAlignment; }
    void LetLineAlignment(int32_t value) { rec_.lineAlignment = value; }
    bool IsTag() { return rec_.isTag; }
    void LetIsTag(bool value) { rec_.isTag = value; }
    // The whole record, sharing r's object base.
    void Rebirth(const pw::Ref<Text>& r);

    // IWSObject: Rebirth does nothing; the others are the kind's own.
    pw::Ref<IWSObject> Clone(bool bShallow = true) override;
    void Rebirth(const pw::Ref<IWSObject>&) override {}
    void Rebirth2(const pw::Ref<IWSObject>& r, int32_t lParts) override;
    // Against another kind: an empty set owned by this text.
    pw::Ref<pPropChanges> CompareChanges(const pw::Ref<IWSObject>& oWsObj, bool bOnlyFormat) override;

    // Hooks (TextHooks.cpp): the drawing, the tag pointer and the grid rows.
    void DrawOnUI(const pw::Ref<pw::Object>& oUI, const pw::Ref<pw::Object>& oLy, int32_t lEditMode) override;
    void AfterLoad(const pw::Ref<pw::Object>& oUI, const pw::Ref<pw::Object>& oLy) override;
    void PlAfterLoad(const pw::Ref<pw::Object>& oUI, const pw::Ref<pw::Object>& oLy,
                     const pw::Ref<pw::Object>& oPl) override;
    // Refuses a border width that is not a whole number from 0 to 100, and
    // a name or font name holding "|" (the record "0" and the format record
    // join their fields with it).
    void PlPropertyValidate(const pw::Ref<pw::Object>& oUI, const pw::Ref<pw::Object>& oLy,
                            const pw::Ref<pw::Object>& property, const pw::Variant& oldValue,
                            const pw::Variant& newValue, bool& Cancel) override;
    // "背景色" takes the colour as it is: -1 is no background, 0 black.
    void PlPropertyChanged(const pw::Ref<pw::Object>& oUI, const pw::Ref<pw::Object>& oLy,
                           const pw::Ref<pw::Object>& property) override;

    void ReadProperties(pw::Ref<pw::IProperties>& op, pw::Variant& vAnyArg) override;
    void WriteProperties(pw::Ref<pw::IProperties>& op, pw::Variant& vAnyArg) override;
    QString ClassName() override;

    const pw::MemberTable* memberTable() const override;

private:
    void readFormat(pw::Ref<pw::IProperties>& op, const QString& name);
    // vAnyArg as the reader was given it: the provider is asked for only
    // by the few texts that need it.
    void readCurrentLayout(pw::Ref<pw::IProperties>& op, const pw::Variant& vAnyArg);
    void readOlderLayout(pw::Ref<pw::IProperties>& op, const pw::Variant& vAnyArg);
    // The text of a package text item in place of its index (Storage mode).
    void takePackageItem(const pw::Variant& vAnyArg);
    // A relative rich-text path joined to the users folder.
    void resolveRichTextPath(const pw::Variant& vAnyArg);

    TextRecord rec_;
    PathAsRead richTextAsRead_;
};

}  // namespace sheetcraft
