#pragma once
// The slide list of a slide show (cImageList): one entry a slide, with its
// identifier, a large and a small picture in memory and as JPEG file names
// in the provider's auto folder, and whether it takes part in automatic
// play. Stored as "Sheetcraft.cImageList": the count ("0"), one
// "ID|large|small|visible" item an entry ("I<i>") and the current index
// ("1"); never the pictures.
//
// Outside 0 … Count − 1 a getter answers 0, an empty text, no picture or
// false, and a setter changes nothing. Each picture keeps a changed mark
// (set by its setter), so a save after a change writes the changed
// pictures; a save writes through a temporary file and raises 76 when
// there is no auto folder and 75 when a file cannot be written, the failing
// entry keeping its name and its mark.

#include "interfaces/Persistence.h"
#include "platform/Picture.h"
#include "platform/Variant.h"
#include "sheetcraft/Api.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace sheetcraft {

class DataProvider;

struct SlideEntry {
    int32_t id = 0;
    pw::Ref<pw::Picture> imageO;
    pw::Ref<pw::Picture> smallImageO;
    QString image;
    QString smallImage;
    bool visible = true;
    // Changed since written (library-internal).
    bool imageChanged = false;
    bool smallImageChanged = false;
};

struct SlideListRecord {
    std::vector<SlideEntry> entries;
    int32_t currentIndex = 0;
    int32_t largeLeft = 0, largeTop = 0;
    bool saved = false;
};

class SHEETCRAFT_API cImageList : public virtual pw::IStreamPersistence2 {
public:
    cImageList();

    // Loads each named picture from the auto folder of oUI's page provider.
    void LoadIt(const pw::Ref<pw::Object>& oUI);
    // Writes the pictures held (all of them while not Saved, else the
    // changed ones) as JPEGs into that folder.
    void SaveIt(const pw::Ref<pw::Object>& oUI);
    bool Saved() { return rec_.saved; }
    void LetSaved(bool value) { rec_.saved = value; }
    // The two texts are file names.
    void Add(int32_t lID, const QString& oImage, const QString& oSmallImage);
    int32_t Count() { return int32_t(rec_.entries.size()); }
    // Only a count below the current one is taken: it drops the last entries.
    void LetCount(int32_t value);
    int32_t GetID(int32_t lIndex);
    pw::Variant SetID(int32_t lIndex, int32_t Newval);
    QString GetImage(int32_t lIndex);
    pw::Variant SetImage(int32_t lIndex, const QString& Newval);
    pw::Ref<pw::Picture> GetImageO(int32_t lIndex);
    pw::Variant SetImageO(int32_t lIndex, const pw::Ref<pw::Picture>& Newval);
    QString GetSmallImage(int32_t lIndex);
    pw::Variant SetSmallImage(int32_t lIndex, const QString& Newval);
    pw::Ref<pw::Picture> GetSmallImageO(int32_t lIndex);
    pw::Variant SetSmallImageO(int32_t lIndex, const pw::Ref<pw::Picture>& Newval);
    bool GetVisible(int32_t lIndex);
    pw::Variant SetVisible(int32_t lIndex, bool Newval);
    pw::Ref<cImageList> Clone(bool bShallow = true);

    // Library-internal.
    int32_t CurrentIndex() { return rec_.currentIndex; }
    void LetCurrentIndex(int32_t value) { rec_.currentIndex = value; }
    int32_t LargeLeft() { return rec_.largeLeft; }
    int32_t LargeTop() { return rec_.largeTop; }
    void saveWith(DataProvider& provider);
    void loadWith(DataProvider& provider);
    const std::vector<SlideEntry>& entries() const { return rec_.entries; }

    void ReadProperties(pw::Ref<pw::IProperties>& op, pw::Variant& vAnyArg) override;
    void WriteProperties(pw::Ref<pw::IProperties>& op, pw::Variant& vAnyArg) override;
    QString ClassName() override;
    const pw::MemberTable* memberTable() const override;

private:
    SlideEntry* at(int32_t lIndex);

    SlideListRecord rec_;
};

// The file name part of a stored or saved picture name (after the last "/"
// or "\"); empty for a name that would leave the folder ("", ".", "..").
SHEETCRAFT_API QString slideFileName(const QString& name);
// Where a slide picture's name puts its file: a saved full path as it is,
// a bare name (as read) in autopath; empty for an empty name.
SHEETCRAFT_API QString slidePathIn(const QString& name, const QString& autopath);

}  // namespace sheetcraft
