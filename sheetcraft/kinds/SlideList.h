#pragma once
// The slide list of a slide show (cImageList): one entry a slide, with its
// identifier, a large and a small picture in memory and as JPEG file names
// in the provider's auto folder, and whether it takes part in automatic
// play. It lays its slides out as a row of thumbnail layers and is their
// event sink. Stored as "Sheetcraft.cImageList": the count ("0"), one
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
#include "layerdeck/layers/ILayerEventSinker.h"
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

class SHEETCRAFT_API cImageList : public virtual pw::IStreamPersistence2,
                                  public virtual pw::IStandaloneRecord,
                                  public virtual layerdeck::ILayerEventSinker {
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
    // A row of thumbnail layers under oParent (which holds nothing else),
    // one per entry, lSmallWidth + 20 apart from lSmallLeft, each showing
    // its slide's large picture in the large area while hovered, and this
    // list their event sink. lOutRightEdge: where a next thumbnail would go.
    void RecalLayout(const pw::Ref<layerdeck::qoLayer>& oParent, int32_t lSmallLeft, int32_t lSmallTop,
                     int32_t lSmallWidth, int32_t lSmallHeight, int32_t lLargeLeft, int32_t lLargeTop,
                     int32_t lLargeWidth, int32_t lLargeHeight, int32_t& lOutRightEdge);

    // The thumbnails' events: the frame, the eye and the preview before a
    // thumbnail is drawn; focus makes its slide current; a double click
    // toggles its flag; a thumbnail dropped on another moves its slide
    // there. A thumbnail whose Index names no entry changes nothing.
    void BeforeLayout(const layerdeck::LayerRef& oSender, const pw::Ref<paintwell::cGDIGraphics>& oGr,
                      const pw::Ref<paintwell::cGraphics>& oGrPlus, int32_t& lBlendDrawFunc) override;
    void GotFocus(const layerdeck::LayerRef& oSender, const layerdeck::LayerRef& oLyLast) override;
    void DblClick(const layerdeck::LayerRef& oSender, int32_t X, int32_t Y) override;
    void AfterDrag(const layerdeck::LayerRef& oSender, int32_t lOffsetX, int32_t lOffsetY) override;
    void KeyDown(const layerdeck::LayerRef&, int16_t, int16_t) override {}
    void KeyUp(const layerdeck::LayerRef&, int16_t, int16_t) override {}
    void KeyPress(const layerdeck::LayerRef&, int16_t&) override {}
    void MouseDown(const layerdeck::LayerRef&, int16_t, int16_t, int32_t, int32_t) override {}
    void MouseMove(const layerdeck::LayerRef&, int16_t, int16_t, int32_t, int32_t) override {}
    void MouseUp(const layerdeck::LayerRef&, int16_t, int16_t, int32_t, int32_t) override {}
    void MouseEnter(const layerdeck::LayerRef&, const layerdeck::LayerRef&) override {}
    void MouseHover(const layerdeck::LayerRef&, int16_t, int16_t, int32_t, int32_t) override {}
    void MouseLeave(const layerdeck::LayerRef&) override {}
    void ReturnClick(const layerdeck::LayerRef&) override {}
    void Click(const layerdeck::LayerRef&) override {}
    void LostFocus(const layerdeck::LayerRef&) override {}
    void Draw(const layerdeck::LayerRef&, const pw::Ref<paintwell::cGDIGraphics>&,
              const pw::Ref<paintwell::cGraphics>&) override
    {
    }
    void MouseWheel(const layerdeck::LayerRef&, bool) override {}
    void BeforeDrag(const layerdeck::LayerRef&, bool&) override {}
    void StartDrag(const layerdeck::LayerRef&) override {}
    void DragOver(const layerdeck::LayerRef&, bool&) override {}
    void Draging(const layerdeck::LayerRef&, int32_t, int32_t) override {}
    void DragDrop(const layerdeck::LayerRef&, bool&) override {}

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
    // The entry index a thumbnail stands for, or -1.
    int32_t thumbnailIndex(const layerdeck::LayerRef& oSender);


    SlideListRecord rec_;
};

// The eye drawn on a thumbnail whose slide plays (bitmap resource 108): a
// 17 x 12 picture on white, white its transparent colour. Built once.
SHEETCRAFT_API pw::Ref<pw::Picture> slideEyeMark();

// The file name part of a stored or saved picture name (after the last "/"
// or "\"); empty for a name that would leave the folder ("", ".", "..").
SHEETCRAFT_API QString slideFileName(const QString& name);
// Where a slide picture's name puts its file: a saved full path as it is,
// a bare name (as read) in autopath; empty for an empty name.
SHEETCRAFT_API QString slidePathIn(const QString& name, const QString& autopath);

}  // namespace sheetcraft
