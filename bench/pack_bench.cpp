// Packing a set of 200 pages (each linking to the next) with 400 pictures
// and 200 texts, paired with its peer: the same page, thumbnail and picture
// items written into a store of the same kind straight from the files, with
// no walk, no page read and no rewriting of references.

#include "Paired.h"

#include "pagewright/project/modCompile.h"

#include "sheetcraft/model/DataStorages.h"
#include "sheetcraft/model/Enums.h"
#include "sheetcraft/model/IDataStorage.h"
#include "sheetcraft/model/Page.h"
#include "sheetcraft/model/SuperLink.h"
#include "sheetcraft/model/Url.h"
#include "sheetcraft/model/WsObjects.h"
#include "sheetcraft/model/modCreator.h"
#include "sheetcraft/kinds/HotArea.h"
#include "sheetcraft/kinds/Picture.h"
#include "sheetcraft/kinds/Text.h"

#include "keelbase/storage/Storage.h"
#include "platform/GuidText.h"
#include "platform/StdFont.h"
#include "platform/window/Dialogs.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

namespace {

// Each benchmark starts the application, builds the shared input once through packSet, and then
// hands runPaired a cleanup step and two cases to compare: modCompile::Pack and writeDirectly.
// Both cases work from the same files, which stay in one temporary folder until the process ends.
// One flag picks the store format for both sides of a pair, so a ratio never mixes formats. The
// input is built before runPaired is entered, which keeps its cost out of the timings.
constexpr int kPages = 200;

// Answers every question Yes.
class YesDialogs final : public pw::window::dialogs::DialogService {
public:
    using Answer = pw::window::dialogs::Answer;
    Answer messageBox(const QString&, const QString&, pw::window::dialogs::Buttons, pw::window::dialogs::Icon,
                      int32_t) override
    {
        return Answer::Yes;
    }
    std::optional<QString> inputBox(const QString&, const QString&, const QString&, bool, int32_t) override
    {
        // No value, unlike an empty string, which would count as typed text.
        return std::nullopt;
    }
    pw::window::dialogs::OpenResult open(const pw::window::dialogs::OpenRequest&) override { return {}; }
    pw::window::dialogs::SaveResult save(const pw::window::dialogs::SaveRequest&) override { return {}; }
    std::optional<QString> folder(const QString&, int32_t) override { return std::nullopt; }
    pw::window::dialogs::ColorResult color(QRgb, const std::array<QRgb, 16>& custom, int32_t) override
    {
        pw::window::dialogs::ColorResult r;
        // Hands the caller's custom colours back unchanged instead of a zeroed palette.
        r.custom = custom;
        return r;
    }
    pw::Ref<pw::StdFont> font(const pw::Ref<pw::StdFont>&, int32_t) override { return {}; }
};

// Owns the input files: the paths stay valid only while dir lives, as QTemporaryDir deletes its
// folder when destroyed.
struct PackSet {
    QTemporaryDir dir;
    QStringList pages, pictures;
    QByteArray thumbnail;

    PackSet()
    {
        QImage img(320, 240, QImage::Format_RGB32);
        img.fill(Qt::darkCyan);
        for (int i = 0; i < 2 * kPages; ++i) {
            const QString path = dir.filePath(QStringLiteral("p%1.jpg").arg(i));
            img.save(path, "JPG");
            pictures << path;
        }
        // Filler of 4000 equal bytes, not a decodable image; it is only stored and copied.
        thumbnail = QByteArray(4000, 't');
        // All paths are listed before any page is written, because each page links to a path whose
        // file comes later.
        for (int i = 0; i < kPages; ++i) pages << dir.filePath(QStringLiteral("page%1.pg").arg(i));
        for (int i = 0; i < kPages; ++i) {
            auto page = sheetcraft::modCreator::NewPage(pw::newGuidText(), QStringLiteral("页%1").arg(i), 800, 600,
                                                        0xFFFFFF);
            for (int k = 0; k < 2; ++k) {
                // Page i takes pictures 2i and 2i + 1, so no two pages share one: page 0 has 0 and
                // 1, page 199 has 398 and 399.
                auto picture = sheetcraft::modCreator::NewPictureFromFile(pictures[2 * i + k]);
                picture->Url()->SetValue(sheetcraft::qoSrcFile, pictures[2 * i + k]);
                page->Children()->Add(picture);
            }
            auto text = sheetcraft::modCreator::NewTextFromString(QStringLiteral("正文 %1 ").arg(i).repeated(20), false,
                                                                  300, 100);
            page->Children()->Add(text);
            auto link = sheetcraft::modCreator::NewHotArea(50, 20);
            // The modulo closes the ring: page 199 links back to page 0, so following links from
            // any page reaches all 200.
            link->SetSuperLink(sheetcraft::modCreator::NewSuperLink(sheetcraft::qoSLALaunchAFile,
                                                                    pages[(i + 1) % kPages]));
            page->Children()->Add(link);
            sheetcraft::modCreator::writePageFile(pages[i], page, thumbnail);
        }
    }
};

PackSet& packSet()
{
    // Built on the first call and shared by both benchmarks; startApp must have run before.
    static PackSet set;
    return set;
}

void startApp()
{
    // QApplication keeps references to argc and argv, so they must outlive it, hence the statics.
    static int argc = 1;
    static char name[] = "pack_bench";
    static char* argv[] = {name, nullptr};
    // Has to precede the QApplication constructor, which chooses the platform plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* app = QApplication::instance() ? nullptr : new QApplication(argc, argv);
    benchmark::DoNotOptimize(app);
    // The static initialiser makes the installation happen once, though every benchmark calls
    // startApp.
    static const bool installed = [] {
        pw::window::dialogs::install(std::make_shared<YesDialogs>());
        return true;
    }();
    benchmark::DoNotOptimize(installed);
}

// The peer: the items the packing stores, written straight from the files.
void writeDirectly(const QString& target, bool sqlite)
{
    // The cleanup step removes this folder before a run, so it has to be made again.
    QDir().mkpath(target);
    const auto store = sqlite ? sheetcraft::newDbStorage2() : sheetcraft::newQoStorage();
    store->OpenIt(target + (sqlite ? QStringLiteral("/起始页.pgst2") : QStringLiteral("/起始页.pgst")));
    PackSet& set = packSet();
    // Four small texts take keys 0 to 3, so the numbered keys below start at 4.
    for (int i = 0; i < 4; ++i) store->AddText(QString::number(i), QStringLiteral("1"), 4);
    for (int i = 0; i < kPages; ++i) {
        // The item count serves as the next key. Each page adds five items, so page 0 uses 4, 5
        // and 6, its two GUID-keyed items bring the count to 9, and page 1 starts there.
        for (int k = 0; k < 2; ++k)
            store->AddFile(QString::number(store->ItemsCount()), set.pictures[2 * i + k], 3, pw::Variant("jpg"),
                           pw::Variant(QString()), pw::Variant(false));
        store->AddText(QString::number(store->ItemsCount()), QStringLiteral("正文 %1 ").arg(i).repeated(20), 4,
                       pw::Variant("text"), pw::Variant(QString()), pw::Variant(true));
        // A page file is itself a store, with the page under Page and its thumbnail under Img.
        keelbase::Storage page;
        page.OpenIt(set.pages[i], pw::Variant(QString()));
        pw::Variant pageKey(QStringLiteral("Page")), imgKey(QStringLiteral("Img"));
        pw::Variant bytes = page.Items()->Item(pageKey)->Bytes(pw::Variant(QString()));
        pw::Variant thumb = page.Items()->Item(imgKey)->Bytes(pw::Variant(QString()));
        page.CloseIt();
        const QString key = pw::newGuidText() + QStringLiteral(".pg");
        store->AddByteArray(key, bytes, 129, pw::Variant("pg"), pw::Variant(QString()), pw::Variant(true));
        // The thumbnail's key is its page's key plus .1, which ties the two together.
        store->AddByteArray(key + QStringLiteral(".1"), thumb, 257, pw::Variant("pgimg"), pw::Variant(QString()),
                            pw::Variant(false));
    }
    // Flushing and closing belong to the peer's measured work.
    store->Flush();
    store->CloseIt();
}

void packBench(benchmark::State& state, bool sqlite)
{
    startApp();
    PackSet& set = packSet();
    QTemporaryDir out;
    const QString ext = sqlite ? QStringLiteral(".pgst2") : QStringLiteral(".pgst");
    // ours gets the extension appended to name Pack's target, while peer is a folder that holds
    // its store.
    const QString ours = out.filePath(QStringLiteral("ours")), peer = out.filePath(QStringLiteral("peer"));
    // Pack is given only the first page; the ring of links leads from it to the others.
    bench::runPaired(
        state,
        [&] {
            QDir(ours).removeRecursively();
            QDir(peer).removeRecursively();
        },
        [&] { benchmark::DoNotOptimize(pagewright::project::modCompile::Pack(set.pages[0], ours + ext, true)); },
        [&] { writeDirectly(peer, sqlite); });
}

void BM_PackPackageFile(benchmark::State& state) { packBench(state, false); }
void BM_PackSqlite(benchmark::State& state) { packBench(state, true); }
// A fixed count of three keeps the library from choosing the number of iterations itself.
PAIRED_BENCHMARK(BM_PackPackageFile)->Iterations(3);
PAIRED_BENCHMARK(BM_PackSqlite)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
