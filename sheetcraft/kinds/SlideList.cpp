#include "sheetcraft/kinds/SlideList.h"

#include "sheetcraft/model/DataProvider.h"
#include "sheetcraft/model/Global.h"
#include "sheetcraft/model/IDesigner.h"
#include "sheetcraft/model/Page.h"
#include "sheetcraft/model/PersistFields.h"
#include "sheetcraft/model/UIStatic.h"

#include "keelbase/core/Paths.h"
#include "keelbase/storage/modSysFuncs.h"
#include "platform/Binding.h"
#include "platform/ClassRegistry.h"
#include "platform/Dispatch.h"
#include "platform/Error.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace sheetcraft {

namespace {
const pw::ClassRegistration slideListClassEntry{"Sheetcraft", "cImageList",
                                                [] { return pw::Ref<pw::Object>(pw::makeRef<cImageList>()); }};

constexpr int32_t kSlideWriteFailed = 75;
constexpr int32_t kSlideNoAutoFolder = 76;
constexpr int kSlideJpegQuality = 100;
constexpr int kSlideEntryFields = 4;

pw::Ref<DataProvider> slideProviderOf(const pw::Ref<pw::Object>& oUI)
{
    if (oUI) {
        const auto designer = pw::refCast<IDesigner>(oUI);
        const auto page = designer
                              ? designer->Page()
                              : pw::refCast<Page>(pw::invoke(oUI, QStringLiteral("Page"), pw::kPropertyGet).toObject());
        if (page && page->DataProvider()) return page->DataProvider();
    }
    return uiStatic()->DataProvider();
}

// Encodes and writes one picture; the path on success, else empty.
QString writeSlideJpeg(const pw::Picture& picture, const QString& autopath)
{
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    if (!picture.image().save(&buffer, "JPG", kSlideJpegQuality)) return {};
    const QString path = autopath + keelbase::modSysFuncs::NewGuidString() + QStringLiteral(".jpg");
    if (!QDir().mkpath(autopath) || !keelbase::paths::writeFileAtomically(path, jpeg)) return {};
    return path;
}

pw::Ref<pw::Picture> loadSlideNamed(const QString& name, const QString& autopath)
{
    const QString file = slideFileName(name);
    if (file.isEmpty() || autopath.isEmpty()) return {};
    const QString path = autopath + file;
    if (!QFileInfo(path).isFile()) return {};
    return pw::Picture::loadFile(path);
}
}  // namespace

QString slideFileName(const QString& name)
{
    const qsizetype cut = std::max(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'));
    const QString file = name.mid(cut + 1);
    if (file.isEmpty() || file == QStringLiteral(".") || file == QStringLiteral("..")) return {};
    return file;
}

QString slidePathIn(const QString& name, const QString& autopath)
{
    if (name.isEmpty()) return {};
    if (name.contains(u'/') || name.contains(u'\\')) return name;
    const QString file = slideFileName(name);
    return file.isEmpty() || autopath.isEmpty() ? QString() : autopath + file;
}

cImageList::cImageList() { modMain::RegisterLibrary(); }

SlideEntry* cImageList::at(int32_t lIndex)
{
    if (lIndex < 0 || lIndex >= Count()) return nullptr;
    return &rec_.entries[size_t(lIndex)];
}

void cImageList::Add(int32_t lID, const QString& oImage, const QString& oSmallImage)
{
    SlideEntry entry;
    entry.id = lID;
    entry.image = oImage;
    entry.smallImage = oSmallImage;
    rec_.entries.push_back(std::move(entry));
}

void cImageList::LetCount(int32_t value)
{
    if (value >= 0 && value < Count()) rec_.entries.resize(size_t(value));
}

int32_t cImageList::GetID(int32_t lIndex) { return at(lIndex) ? at(lIndex)->id : 0; }
QString cImageList::GetImage(int32_t lIndex) { return at(lIndex) ? at(lIndex)->image : QString(); }
QString cImageList::GetSmallImage(int32_t lIndex) { return at(lIndex) ? at(lIndex)->smallImage : QString(); }
pw::Ref<pw::Picture> cImageList::GetImageO(int32_t lIndex) { return at(lIndex) ? at(lIndex)->imageO : nullptr; }
pw::Ref<pw::Picture> cImageList::GetSmallImageO(int32_t lIndex)
{
    return at(lIndex) ? at(lIndex)->smallImageO : nullptr;
}
bool cImageList::GetVisible(int32_t lIndex) { return at(lIndex) && at(lIndex)->visible; }

pw::Variant cImageList::SetID(int32_t lIndex, int32_t Newval)
{
    if (SlideEntry* e = at(lIndex)) e->id = Newval;
    return {};
}

pw::Variant cImageList::SetImage(int32_t lIndex, const QString& Newval)
{
    if (SlideEntry* e = at(lIndex)) e->image = Newval;
    return {};
}

pw::Variant cImageList::SetSmallImage(int32_t lIndex, const QString& Newval)
{
    if (SlideEntry* e = at(lIndex)) e->smallImage = Newval;
    return {};
}

pw::Variant cImageList::SetImageO(int32_t lIndex, const pw::Ref<pw::Picture>& Newval)
{
    if (SlideEntry* e = at(lIndex)) {
        e->imageO = Newval;
        e->imageChanged = true;
    }
    return {};
}

pw::Variant cImageList::SetSmallImageO(int32_t lIndex, const pw::Ref<pw::Picture>& Newval)
{
    if (SlideEntry* e = at(lIndex)) {
        e->smallImageO = Newval;
        e->smallImageChanged = true;
    }
    return {};
}

pw::Variant cImageList::SetVisible(int32_t lIndex, bool Newval)
{
    if (SlideEntry* e = at(lIndex)) e->visible = Newval;
    return {};
}

void cImageList::SaveIt(const pw::Ref<pw::Object>& oUI) { saveWith(*slideProviderOf(oUI)); }

void cImageList::LoadIt(const pw::Ref<pw::Object>& oUI) { loadWith(*slideProviderOf(oUI)); }

void cImageList::saveWith(DataProvider& provider)
{
    if (rec_.entries.empty()) return;
    // While not saved every picture held is written; after, the changed ones.
    const bool all = !rec_.saved;
    auto due = [all](const pw::Ref<pw::Picture>& picture, bool changed) { return picture && (all || changed); };
    bool anyDue = false;
    for (const SlideEntry& e : rec_.entries)
        anyDue = anyDue || due(e.imageO, e.imageChanged) || due(e.smallImageO, e.smallImageChanged);
    if (!anyDue) {
        rec_.saved = true;
        return;
    }
    // Never the working folder: a provider without a root has none.
    const QString autopath = provider.Autopath();
    if (autopath.isEmpty()) pw::raise(kSlideNoAutoFolder, QStringLiteral("cImageList.SaveIt"));
    for (SlideEntry& e : rec_.entries) {
        if (due(e.imageO, e.imageChanged)) {
            const QString path = writeSlideJpeg(*e.imageO, autopath);
            if (path.isEmpty()) {
                rec_.saved = false;
                pw::raise(kSlideWriteFailed, QStringLiteral("cImageList.SaveIt"));
            }
            e.image = path;
            e.imageChanged = false;
        }
        if (due(e.smallImageO, e.smallImageChanged)) {
            const QString path = writeSlideJpeg(*e.smallImageO, autopath);
            if (path.isEmpty()) {
                rec_.saved = false;
                pw::raise(kSlideWriteFailed, QStringLiteral("cImageList.SaveIt"));
            }
            e.smallImage = path;
            e.smallImageChanged = false;
        }
    }
    rec_.saved = true;
}

void cImageList::loadWith(DataProvider& provider)
{
    if (rec_.entries.empty()) return;
    const QString autopath = provider.Autopath();
    for (SlideEntry& e : rec_.entries) {
        // Only the file name counts: a stored name cannot leave the folder,
        // and a saved full path names its file there.
        if (auto large = loadSlideNamed(e.image, autopath)) e.imageO = large;
        if (auto small = loadSlideNamed(e.smallImage, autopath)) e.smallImageO = small;
    }
}

pw::Ref<cImageList> cImageList::Clone(bool bShallow)
{
    if (!bShallow) return deepClone<cImageList>(*this);
    auto copy = pw::makeRef<cImageList>();
    copy->rec_ = rec_;
    return copy;
}

QString cImageList::ClassName() { return QStringLiteral("Sheetcraft.cImageList"); }

void cImageList::WriteProperties(pw::Ref<pw::IProperties>& op, pw::Variant&)
{
    op->WriteProperty(QStringLiteral("0"), pw::Variant(Count()));
    for (int32_t i = 0; i < Count(); ++i) {
        const SlideEntry& e = rec_.entries[size_t(i)];
        const QStringList fields{QString::number(e.id), slideFileName(e.image), slideFileName(e.smallImage),
                                 flagText(e.visible)};
        op->WriteProperty(QStringLiteral("I") + QString::number(i), pw::Variant(fields.join(u'|')));
    }
    op->WriteProperty(QStringLiteral("1"), pw::Variant(rec_.currentIndex));
}

void cImageList::ReadProperties(pw::Ref<pw::IProperties>& op, pw::Variant&)
{
    int32_t count = 0;
    readLong(op, QStringLiteral("0"), count);
    // Entries are taken one by one as their items are found: a count the
    // record does not hold fails at the first missing item, allocating
    // nothing ahead.
    std::vector<SlideEntry> entries;
    for (int32_t i = 0; i < count; ++i) {
        const pw::Variant item = op->ReadProperty(QStringLiteral("I") + QString::number(i), pw::Variant::missing());
        if (item.isMissing()) pw::raise(pw::err::kInvalidFileFormat, QStringLiteral("cImageList"));
        const QStringList fields = item.toString().split(u'|');
        bool numeric = false;
        const int32_t id = fields.isEmpty() ? 0 : fields[0].toInt(&numeric);
        if (fields.size() < kSlideEntryFields || !numeric)
            pw::raise(pw::err::kInvalidFileFormat, QStringLiteral("cImageList"));
        SlideEntry entry;
        entry.id = id;
        entry.image = fields[1];
        entry.smallImage = fields[2];
        entry.visible = fields[3] == QStringLiteral("1");
        entries.push_back(std::move(entry));
    }
    rec_.entries = std::move(entries);
    rec_.currentIndex = 0;
    readLong(op, QStringLiteral("1"), rec_.currentIndex);
    if (count > 0) rec_.saved = true;
}

const pw::MemberTable* cImageList::memberTable() const
{
    using pw::bind::member;
    static const pw::MemberTable& table =
        pw::permanentTable(pw::MemberTable()
                               .method("LoadIt", member(&cImageList::LoadIt))
                               .method("SaveIt", member(&cImageList::SaveIt))
                               .get("Saved", member(&cImageList::Saved))
                               .let("Saved", member(&cImageList::LetSaved))
                               .method("Add", member(&cImageList::Add))
                               .get("Count", member(&cImageList::Count))
                               .let("Count", member(&cImageList::LetCount))
                               .method("GetID", member(&cImageList::GetID))
                               .method("SetID", member(&cImageList::SetID))
                               .method("GetImage", member(&cImageList::GetImage))
                               .method("SetImage", member(&cImageList::SetImage))
                               .method("GetImageO", member(&cImageList::GetImageO))
                               .method("SetImageO", member(&cImageList::SetImageO))
                               .method("GetSmallImage", member(&cImageList::GetSmallImage))
                               .method("SetSmallImage", member(&cImageList::SetSmallImage))
                               .method("GetSmallImageO", member(&cImageList::GetSmallImageO))
                               .method("SetSmallImageO", member(&cImageList::SetSmallImageO))
                               .method("GetVisible", member(&cImageList::GetVisible))
                               .method("SetVisible", member(&cImageList::SetVisible))
                               .method("Clone", member(&cImageList::Clone)));
    return &table;
}

}  // namespace sheetcraft
