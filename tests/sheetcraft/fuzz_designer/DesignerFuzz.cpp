#include "DesignerFuzz.h"

#include "DesignerPages.h"
#include "MessageDriver.h"
#include "PageFixtures.h"
#include "PageFuzz.h"
#include "TestHost.h"

#include "platform/Error.h"
#include "sheetcraft/designer/UI.h"
#include "sheetcraft/model/Global.h"
#include "sheetcraft/model/SuperLink.h"

#include <QFile>
#include <QTemporaryDir>

#include <limits>

namespace designerfuzz {

namespace {

// One folder for the process; the page file in it is rewritten per input.
const QTemporaryDir& fuzzFolder()
{
    static const QTemporaryDir dir;
    return dir;
}

// Loads the page in one mode and runs its tick; whether it completed.
bool loadedWithTick(testsupport::MessageDriver& driver, sheetcraft::UI& ui, const pw::Ref<sheetcraft::Page>& page,
                    int32_t mode)
{
    bool complete = false;
    const int cookie = ui.eventSource().connect([&](const QString& event, pw::Args&) {
        if (event == QLatin1String("NavigateComplete")) complete = true;
    });
    try {
        ui.LoadPage(page, mode, false, {}, -1, -1);
    } catch (const pw::Error&) {
        // A refused size, or a kind refusing its data: a clear error.
    }
    driver.rest(20);
    ui.eventSource().disconnect(cookie);
    return complete;
}

}  // namespace

Outcome run(const uint8_t* data, size_t size)
{
    pagefuzz::prepare();
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const pagefix::ScopedRoot root(fuzzFolder().filePath(QStringLiteral("root")));
    Outcome outcome;
    const QString file = fuzzFolder().filePath(QStringLiteral("input.pg"));
    {
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return outcome;
        f.write(pagefuzz::packageOf(input));
    }
    {
        const pw::Ref<sheetcraft::Page> page = sheetcraft::modCreator::readPageFile(file, false).page;
        outcome.read = bool(page);
        if (page) {
            testsupport::MessageDriver driver;
            const pw::Ref<designertest::TestHost> host = designertest::TestHost::onFakeWindow(400, 300);
            const pw::Ref<sheetcraft::UI> ui =
                pw::refCast<sheetcraft::UI>(pw::makeRef<sheetcraft::Global>()->NewDesigner(host, {}));
            for (const int32_t mode : {sheetcraft::qoEdit, sheetcraft::qoView})
                outcome.completed += loadedWithTick(driver, *ui, page, mode) ? 1 : 0;
            ui->Destroy();
        }
    }
    pagefuzz::breakCycles();
    return outcome;
}

std::vector<QByteArray> seeds()
{
    using namespace designertest;
    std::vector<QByteArray> out;
    // The page reader's seeds alternate whole files and "Page" items.
    const std::vector<QByteArray> pageSeeds = pagefuzz::seeds();
    for (size_t i = 1; i < pageSeeds.size(); i += 2) out.push_back(pageSeeds[i]);

    out.push_back(pagefix::serialized(everyKindPage()));
    auto nested = emptyPage("Nested");
    pw::Ref<WsObjects> into = nested->Children();
    for (int i = 0; i < 6; ++i) {
        auto group = groupObject(QStringLiteral("G%1").arg(i));
        into->Add(group);
        into = group->Children();
    }
    into->Add(textObject("Deepest"));
    out.push_back(pagefix::serialized(nested));

    auto shared = emptyPage("Shared");
    auto group = groupObject("G");
    group->Children()->Add(textObject("X"));
    shared->Children()->Add(group);
    shared->Children()->Add(group->Clone(true));
    out.push_back(pagefix::serialized(shared));

    auto far = emptyPage("Far");
    auto holder = groupObject("H", 100, 0, 100, 100);
    holder->Children()->Add(textObject("Far", 2147483000, 10, 2000, 30));
    far->Children()->Add(holder);
    far->Children()->Add(textObject("Wide", 0, 100, std::numeric_limits<int32_t>::max(), 30));
    out.push_back(pagefix::serialized(far));

    auto linked = emptyPage("Links");
    auto text = textObject("T");
    text->SetSuperLink(modCreator::NewSuperLink(2, QStringLiteral("../outside.pg")));
    linked->Children()->Add(text);
    auto picture = pictureObject("P");
    picture->Url()->SetValue(qoSrcFile, QStringLiteral("E:\\pics\\a.png"));
    linked->Children()->Add(picture);
    out.push_back(pagefix::serialized(linked));
    return out;
}

}  // namespace designerfuzz
