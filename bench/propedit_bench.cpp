// Property edits with undo: 1,000 edits (a text's colour, a text's content
// and a picture's border in turn) recorded through ApplyWsObjectChanges as
// the grid hooks call it, on a page of 200 objects on a windowless host,
// then all undone and all redone through the undo list; beside a
// QUndoStack whose commands hold the same change sets and apply and cancel
// them with the same redraw of the edited layer. Layout is off on both
// sides, so the ratio is the designer's own cost: comparing, reselecting,
// the list and its tools.

#include "Paired.h"

#include "layerdeck/layers/qoLayers.h"
#include "platform/window/FakeHost.h"
#include "sheetcraft/designer/UI.h"
#include "sheetcraft/kinds/Picture.h"
#include "sheetcraft/kinds/Text.h"
#include "sheetcraft/model/Global.h"
#include "sheetcraft/model/IUIHost.h"
#include "sheetcraft/model/modCreator.h"
#include "sheetcraft/model/pPropChanges.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QUndoStack>

#include <memory>

#include <benchmark/benchmark.h>

namespace {

using namespace sheetcraft;

constexpr int kObjects = 200;
constexpr int kEdits = 1000;

void startPropEditApp()
{
    static int argc = 1;
    static char name[] = "propedit_bench";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication* app = QGuiApplication::instance() ? nullptr : new QGuiApplication(argc, argv);
    benchmark::DoNotOptimize(app);
}

class PropEditHost : public IUIHost {
public:
    PropEditHost() : window_(pw::window::FakeHost::create(QStringLiteral("PictureBox"), QSize(1000, 700)))
    {
        window_->show();
    }
    ~PropEditHost() override { window_->destroy(); }
    int32_t hwnd() override { return static_cast<int32_t>(window_->handle()); }
    int32_t Width() override { return 1000; }
    int32_t Height() override { return 700; }

private:
    std::shared_ptr<pw::window::FakeHost> window_;
};

struct PropEditing {
    pw::Ref<PropEditHost> host = pw::makeRef<PropEditHost>();
    pw::Ref<UnDoReDoList> list = pw::makeRef<UnDoReDoList>();
    pw::Ref<UI> ui = pw::refCast<UI>(pw::makeRef<Global>()->NewDesigner(host, list));
    std::vector<pw::Ref<layerdeck::qoLayer>> texts, pictures;
    int32_t serial = 1;

    PropEditing()
    {
        auto page = modCreator::NewPage(QStringLiteral("{bench}"), QStringLiteral("Bench"), 1600, 1200, 0xFFFFFF);
        for (int i = 0; i < kObjects; ++i) {
            const int32_t x = 10 + (i % 20) * 75, y = 10 + (i / 20) * 110;
            pw::Ref<IWSObject> o;
            if (i % 3 == 2) {
                auto p = pw::makeRef<Picture>();
                p->LetBorderWidth(1);
                o = p;
            } else {
                o = modCreator::NewTextFromString(QStringLiteral("text %1").arg(i), false, 70, 100);
            }
            o->SetRect(x, y, 70, 100);
            o->LetGUID(QStringLiteral("{bench-%1}").arg(i));
            page->Children()->Add(o);
        }
        ui->LoadPage(page, qoEdit, false, {}, -1, -1);
        for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        ui->WorkSpaceObject()->LetCanLayOut(false);
        for (const auto& layer : ui->Layer()->Children()->snapshot())
            (objectOf(layer)->GetType() == qoIWSText ? texts : pictures).push_back(layer);
    }
    ~PropEditing() { ui->Destroy(); }
    static pw::Ref<IWSObject> objectOf(const pw::Ref<layerdeck::qoLayer>& layer)
    {
        return pw::refCast<IWSObject>(layer->TagVariant().toObject());
    }
    // Edit i: the layer it touches and the edited copy of its object.
    std::pair<pw::Ref<layerdeck::qoLayer>, pw::Ref<IWSObject>> edit(int i)
    {
        const int32_t value = serial++;
        if (i % 3 == 2) {
            const auto layer = pictures[size_t(i) % pictures.size()];
            const auto copy = objectOf(layer)->Clone(true);
            copy->LetBorderColor(value & 0xFFFFFF);
            return {layer, copy};
        }
        const auto layer = texts[size_t(i) % texts.size()];
        const auto copy = objectOf(layer)->Clone(true);
        if (i % 3 == 0)
            pw::refCast<Text>(copy)->LetForeColor(value & 0xFFFFFF);
        else
            pw::refCast<Text>(copy)->LetText(QStringLiteral("edit %1").arg(value));
        return {layer, copy};
    }
};

std::unique_ptr<PropEditing>& propEditingInstance()
{
    static std::unique_ptr<PropEditing> instance;
    if (!instance) instance = std::make_unique<PropEditing>();
    return instance;
}

class SetCommand : public QUndoCommand {
public:
    SetCommand(UI& ui, pw::Ref<layerdeck::qoLayer> layer, pw::Ref<pPropChanges> set)
        : ui_(ui), layer_(std::move(layer)), set_(std::move(set))
    {
    }
    void undo() override
    {
        set_->WsObj()->CancelApplyChanges(set_);
        ui_.RedrawLayers(layer_);
    }
    void redo() override
    {
        set_->WsObj()->ApplyChanges(set_);
        ui_.RedrawLayers(layer_);
    }

private:
    UI& ui_;
    pw::Ref<layerdeck::qoLayer> layer_;
    pw::Ref<pPropChanges> set_;
};

void BM_PropertyEditsVsQUndoStack(benchmark::State& state)
{
    startPropEditApp();
    PropEditing& e = *propEditingInstance();
    UI& ui = *e.ui;
    const pw::Ref<layerdeck::qoWorkSpace> ws = ui.WorkSpaceObject();
    // The selection stays as it is; each undo and redo reselects it.
    ws->SelectLayer(e.texts.front(), false);
    QUndoStack stack;
    bench::runPaired(
        state,
        [&] {
            e.list->Clear();
            stack.clear();
        },
        [&] {
            for (int i = 0; i < kEdits; ++i) {
                const auto [layer, copy] = e.edit(i);
                ui.ApplyWsObjectChanges(layer->Parent(), layer, PropEditing::objectOf(layer), copy, false);
            }
            for (int i = 0; i < kEdits; ++i) ui.UnDo();
            for (int i = 0; i < kEdits; ++i) ui.ReDo();
        },
        [&] {
            for (int i = 0; i < kEdits; ++i) {
                const auto [layer, copy] = e.edit(i);
                const auto object = PropEditing::objectOf(layer);
                stack.push(new SetCommand(ui, layer, object->CompareChanges(copy, false)));  // push applies
            }
            for (int i = 0; i < kEdits; ++i) stack.undo();
            for (int i = 0; i < kEdits; ++i) stack.redo();
        });
}

}  // namespace

PAIRED_BENCHMARK(BM_PropertyEditsVsQUndoStack);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    propEditingInstance().reset();
    benchmark::Shutdown();
    return 0;
}
