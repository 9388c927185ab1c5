#include "MusicStateFuzz.h"

#include "pagewright/media/Application.h"
#include "pagewright/media/ExeGlobal.h"
#include "pagewright/winlib/StorePictures.h"

#include "keelbase/core/Lib.h"
#include "keelbase/serial/SerialAllowList.h"
#include "keelbase/serial/StreamSerializerStatic.h"
#include "layerdeck/workspace/qoWorkSpace.h"
#include "platform/Error.h"

#include "MemoryBag.h"

#include <QApplication>

#include <cstdlib>
#include <memory>

namespace musicstatefuzz {

namespace {

// The application object lives as long as the process: its end runs no
// Qt teardown after the exit handlers.
void ensureApp()
{
    if (QCoreApplication::instance()) return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "musicstate";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    (void)app;
}

const keelbase::SerialAllowList& stateClasses()
{
    static const keelbase::SerialAllowList allowed{QStringLiteral("Pagewright.Application"),
                                                   QStringLiteral("Pagewright.cMusicList")};
    return allowed;
}

QList<QPair<QString, pw::Variant>> written(const pw::Ref<pagewright::cMusicList>& list)
{
    auto bag = pw::makeRef<MemoryBag>();
    pw::Ref<pw::IProperties> props(bag);
    list->WriteProperties(props);
    return bag->entries;
}

}  // namespace

void run(const uint8_t* data, size_t size)
{
    ensureApp();
    pagewright::registerProgramLibrary();
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    pw::Ref<pagewright::Application> app;
    try {
        app = pw::refCast<pagewright::Application>(
            pw::makeRef<keelbase::Lib>()->StreamSerializer()->Deserialize2(pw::Variant::fromBytes(bytes), &stateClasses()));
    } catch (const pw::Error&) {
        return;
    }
    if (!app || !app->MusicList()) return;
    const auto list = app->MusicList();
    auto ws = pw::makeRef<layerdeck::qoWorkSpace>();
    ws->Layer()->SetSize(290, 260);
    list->Init(ws->Layer(), 10, 35, 250, 180, 20, {}, {});
    const auto first = written(list);
    auto bag = pw::makeRef<MemoryBag>();
    bag->entries = first;
    pw::Ref<pw::IProperties> props(bag);
    auto again = pw::makeRef<pagewright::cMusicList>();
    again->ReadProperties(props);
    const auto second = written(again);
    if (first.size() != second.size()) std::abort();
    for (qsizetype i = 0; i < first.size(); ++i)
        if (first[i].first != second[i].first || first[i].second.toString() != second[i].second.toString())
            std::abort();
    ws->Layer()->ClearEventSinker(true);
}

std::vector<QByteArray> seeds()
{
    ensureApp();
    pagewright::registerProgramLibrary();
    const auto serialize = [](const pw::Ref<pagewright::Application>& app) {
        return pw::makeRef<keelbase::Lib>()->StreamSerializer()->Serialize2(app).toBytes();
    };
    std::vector<QByteArray> out;
    out.push_back(serialize(pw::makeRef<pagewright::Application>()));
    const auto list = [](QList<QPair<QString, pw::Variant>> entries) {
        auto bag = pw::makeRef<MemoryBag>();
        bag->entries = std::move(entries);
        auto l = pw::makeRef<pagewright::cMusicList>();
        pw::Ref<pw::IProperties> props(bag);
        l->ReadProperties(props);
        auto app = pw::makeRef<pagewright::Application>();
        app->setMusicList(l);
        return app;
    };
    const auto n = [](int v) { return pw::Variant(int32_t(v)); };
    const auto s = [](const char* v) { return pw::Variant(QString::fromUtf8(v)); };
    out.push_back(serialize(list({{"3", pw::Variant(true)}, {"4", n(60)}, {"0", n(9)}, {"1", n(1)}, {"2", n(3)},
                                  {"s0", s("/music/a.wav")}, {"s1", s("b\\c.mp3")}, {"s2", s("D:\\x.midi")}})));
    out.push_back(serialize(list({{"0", n(2)}, {"2", n(2)}, {"s0", s("a.wav")}, {"s1", s("b.wav")}})));
    const QByteArray full = out.back();
    out.push_back(full.left(full.size() / 2));
    return out;
}

}  // namespace musicstatefuzz
