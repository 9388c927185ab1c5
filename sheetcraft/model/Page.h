#pragma once
// The page document: a fixed-size canvas with a background picture, a back
// colour, texts, an optional password and its top-level objects.
//
// The password keeps the form the page file stores; it never goes into a
// log or an error text. GUID refuses a text holding "|" (error 5), as the
// record "0" joins its fields with it.

#include "interfaces/Persistence.h"
#include "sheetcraft/Api.h"
#include "sheetcraft/model/DataProvider.h"
#include "sheetcraft/model/WsObjects.h"

#include "layerdeck/layers/qoLayer.h"

#include <QString>

#include <cstdint>

namespace sheetcraft {

struct PageRecord {
    QString guid;
    QString caption;
    // The background picture, a Picture.
    pw::Ref<IWSObject> image;
    int32_t width = 0, height = 0;
    int32_t backColor = 0;
    QString memo;
    bool isHighQuality = true;
    pw::Ref<WsObjects> children;
    QString url;
    bool isChanged = false;
    QString passWord;
    QString version = QStringLiteral("1.0.0.1");
    pw::Ref<pw::Object> smallImage, largeImage;
    bool canEdit = true;
    bool canAutoPaint = true;
    pw::Ref<sheetcraft::DataProvider> dataProvider;
};

class SHEETCRAFT_API Page : public virtual pw::IStreamPersistence {
public:
    // Its DataProvider is the process-wide one.
    Page();
    ~Page() override;

    pw::Ref<WsObjects> Children();
    void SetChildren(const pw::Ref<WsObjects>& value) { rec_.children = value; }
    QString GUID() { return rec_.guid; }
    void LetGUID(const QString& value);
    QString Caption() { return rec_.caption; }
    void LetCaption(const QString& value) { rec_.caption = value; }
    QString Memo() { return rec_.memo; }
    void LetMemo(const QString& value) { rec_.memo = value; }
    int32_t Width() { return rec_.width; }
    void LetWidth(int32_t value) { rec_.width = value; }
    int32_t Height() { return rec_.height; }
    void LetHeight(int32_t value) { rec_.height = value; }
    int32_t BackColor() { return rec_.backColor; }
    void LetBackColor(int32_t value) { rec_.backColor = value; }
    pw::Ref<IWSObject> Image() { return rec_.image; }
    void SetImage(const pw::Ref<IWSObject>& value) { rec_.image = value; }
    bool IsHighQuality() { return rec_.isHighQuality; }
    void LetIsHighQuality(bool value) { rec_.isHighQuality = value; }
    QString Url() { return rec_.url; }
    void LetUrl(const QString& value) { rec_.url = value; }
    QString PassWord() { return rec_.passWord; }
    void LetPassWord(const QString& value) { rec_.passWord = value; }
    QString Version() { return rec_.version; }
    void LetVersion(const QString& value) { rec_.version = value; }
    bool IsChanged() { return rec_.isChanged; }
    void LetIsChanged(bool value) { rec_.isChanged = value; }
    bool CanEdit() { return rec_.canEdit; }
    void LetCanEdit(bool value) { rec_.canEdit = value; }
    pw::Ref<pw::Object> SmallImage() { return rec_.smallImage; }
    void SetSmallImage(const pw::Ref<pw::Object>& value) { rec_.smallImage = value; }
    pw::Ref<pw::Object> LargeImage() { return rec_.largeImage; }
    void SetLargeImage(const pw::Ref<pw::Object>& value) { rec_.largeImage = value; }
    pw::Ref<sheetcraft::DataProvider> DataProvider() { return rec_.dataProvider; }
    void SetDataProvider(const pw::Ref<sheetcraft::DataProvider>& value) { rec_.dataProvider = value; }
    void Rebirth(const pw::Ref<Page>& r);
    // Shallow shares every object; deep goes through the serializer with the
    // page's provider on both sides.
    pw::Ref<Page> Clone(bool bShallow);

    // Library-internal. Makes a new background picture of the page's size.
    void Init(const QString& sGUID, const QString& sCaption, int32_t lWidth, int32_t lHeight, int32_t lBackColor);
    bool CanAutoPaint() { return rec_.canAutoPaint; }
    // Library-internal: the page's password was answered rightly in this
    // process, so no later check asks again. Runtime only: never stored,
    // never copied, and a page read anew starts locked.
    bool IsUnlocked() const { return unlocked_; }
    void MarkUnlocked() { unlocked_ = true; }
    void LetCanAutoPaint(bool value) { rec_.canAutoPaint = value; }
    // Rebuilds the page from the designer's page layer: background, size,
    // and the objects from the object layers in layer order (the tree rule
    // of IWSObjectStatic::ReadFromLy; on a failure the lists stay as they
    // were). oUI is the designer, for the pictures' files.
    void ReadFromLayer(const pw::Ref<pw::Object>& oUI, const pw::Ref<layerdeck::qoLayer>& oLy);

    QString ClassName() override;
    void ReadProperties(pw::Ref<pw::IProperties>& op) override;
    void WriteProperties(pw::Ref<pw::IProperties>& op) override;

    const pw::MemberTable* memberTable() const override;

private:
    PageRecord rec_;
    bool unlocked_ = false;
};

}  // namespace sheetcraft
