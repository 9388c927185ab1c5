// The event hub beside its controls' own events:
//   paired: a MouseMove from a registered text box's event source to one
//   client handler of its collection (the sink, the raise and an EventFire
//   nobody handles), beside the same MouseMove from the control's source to
//   one listener of its own;
//   paired: 1,000 characters typed with QTest::keyClicks into a registered
//   text box whose collection has one KeyPress handler, beside the same
//   into a plain QLineEdit with one textEdited slot.

#include "Paired.h"
#include "platform/controls/ControlRegistry.h"
#include "platform/controls/Kinds.h"
#include "signalry/hub/EventCollection.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <benchmark/benchmark.h>

namespace {

void startHubBenchApp()
{
    static int argc = 1;
    static char name[] = "hub_bench";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        new QApplication(argc, argv);
    }
}

pw::Ref<pw::controls::TextBox> textBox(QWidget* form, const QString& name)
{
    return pw::refCast<pw::controls::TextBox>(pw::controls::ControlRegistry::create(QStringLiteral("VB.TextBox"), form, name));
}

void BM_MouseMoveThroughTheHubVsTheControlsOwnListener(benchmark::State& state)
{
    startHubBenchApp();
    QWidget form;
    const auto registered = textBox(&form, QStringLiteral("r"));
    const auto direct = textBox(&form, QStringLiteral("d"));
    const auto collection = pw::makeRef<signalry::EventCollection>();
    collection->Add(QStringLiteral("r"), registered);
    int heard = 0;
    collection->eventSource().connect([&](const QString& event, pw::Args&) {
        if (event == QLatin1String("MouseMove")) ++heard;
    });
    direct->eventSource().connect([&](const QString& event, pw::Args&) {
        if (event == QLatin1String("MouseMove")) ++heard;
    });
    constexpr int kMoves = 1000;
    const auto moves = [](pw::controls::TextBox& box) {
        for (int i = 0; i < kMoves; ++i) {
            pw::Args args{pw::Variant(int16_t(0)), pw::Variant(int16_t(0)), pw::Variant(float(i)), pw::Variant(2.f)};
            box.raiseEvent(QStringLiteral("MouseMove"), args);
        }
    };
    bench::runPaired(state, [&] { moves(*registered); }, [&] { moves(*direct); });
    benchmark::DoNotOptimize(heard);
}
PAIRED_BENCHMARK(BM_MouseMoveThroughTheHubVsTheControlsOwnListener);

void BM_TypingIntoARegisteredTextBoxVsQLineEdit(benchmark::State& state)
{
    startHubBenchApp();
    QWidget form;
    form.resize(400, 100);
    const auto text = textBox(&form, QStringLiteral("t"));
    text->lineEdit()->setMaxLength(1 << 20);
    const auto collection = pw::makeRef<signalry::EventCollection>();
    collection->Add(QStringLiteral("t"), text);
    int presses = 0;
    collection->eventSource().connect([&](const QString& event, pw::Args&) {
        if (event == QLatin1String("KeyPress")) ++presses;
    });
    auto* plain = new QLineEdit(&form);
    plain->setMaxLength(1 << 20);
    int edits = 0;
    QObject::connect(plain, &QLineEdit::textEdited, plain, [&] { ++edits; });
    form.show();
    const QString thousand = QString(u'x').repeated(1000);
    bench::runPaired(
        state,
        [&] {
            text->LetText(QString());
            plain->clear();
        },
        [&] { QTest::keyClicks(text->widget(), thousand); }, [&] { QTest::keyClicks(plain, thousand); });
    benchmark::DoNotOptimize(presses + edits);
}
PAIRED_BENCHMARK(BM_TypingIntoARegisteredTextBoxVsQLineEdit);

}  // namespace

BENCHMARK_MAIN();
