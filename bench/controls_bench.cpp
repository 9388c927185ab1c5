// The control layer beside plain Qt widgets:
//   paired: a form of 200 controls made through the control registry by
//   ProgID and shown, beside the same 200 Qt widgets made and shown directly;
//   paired: 1,000 characters typed with QTest::keyClicks into a text box of
//   the layer with one KeyPress listener, beside the same into a plain
//   QLineEdit with one textEdited slot.

#include "Paired.h"
#include "platform/controls/ControlRegistry.h"
#include "platform/controls/Kinds.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

void startControlsBenchApp()
{
    static int argc = 1;
    static char name[] = "controls_bench";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        new QApplication(argc, argv);
    }
}

const char* const kProgIds[] = {"VB.TextBox",  "VB.ComboBox", "VB.ListBox",  "VB.CommandButton",
                                "VB.CheckBox", "VB.OptionButton", "VB.Label", "VB.TextBox"};

QWidget* plainWidget(int i, QWidget* parent)
{
    switch (i % 8) {
        case 1: {
            auto* c = new QComboBox(parent);
            c->setEditable(true);
            return c;
        }
        case 2: return new QListWidget(parent);
        case 3: return new QPushButton(parent);
        case 4: return new QCheckBox(parent);
        case 5: return new QRadioButton(parent);
        case 6: return new QLabel(parent);
        default: return new QLineEdit(parent);
    }
}

constexpr int kControls = 200;

void BM_RegistryFormVsPlainWidgets(benchmark::State& state)
{
    startControlsBenchApp();
    std::unique_ptr<QWidget> ours, peer;
    std::vector<pw::Ref<pw::controls::IControl>> controls;
    auto place = [](QWidget* w, int i) { w->setGeometry((i % 10) * 80, (i / 10) * 26, 76, 24); };
    bench::runPaired(
        state,
        [&] {
            controls.clear();
            ours.reset();
            peer.reset();
        },
        [&] {
            ours = std::make_unique<QWidget>();
            ours->resize(800, 520);
            for (int i = 0; i < kControls; ++i) {
                auto c = pw::controls::ControlRegistry::create(QString::fromLatin1(kProgIds[i % 8]), ours.get(),
                                                                QStringLiteral("c%1").arg(i));
                place(c->widget(), i);
                controls.push_back(c);
            }
            ours->show();
            QCoreApplication::processEvents();
        },
        [&] {
            peer = std::make_unique<QWidget>();
            peer->resize(800, 520);
            for (int i = 0; i < kControls; ++i) place(plainWidget(i, peer.get()), i);
            peer->show();
            QCoreApplication::processEvents();
        });
    controls.clear();
}
PAIRED_BENCHMARK(BM_RegistryFormVsPlainWidgets);

void BM_TypingIntoATextBoxVsQLineEdit(benchmark::State& state)
{
    startControlsBenchApp();
    QWidget form;
    form.resize(400, 100);
    auto text = pw::refCast<pw::controls::TextBox>(
        pw::controls::ControlRegistry::create(QStringLiteral("VB.TextBox"), &form, QStringLiteral("t")));
    int presses = 0;
    text->eventSource().connect([&](const QString& event, pw::Args&) {
        if (event == QStringLiteral("KeyPress")) ++presses;
    });
    text->LetMaxLength(0);
    auto* plain = new QLineEdit(&form);
    plain->setMaxLength(1 << 20);
    text->lineEdit()->setMaxLength(1 << 20);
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
PAIRED_BENCHMARK(BM_TypingIntoATextBoxVsQLineEdit);

}  // namespace

BENCHMARK_MAIN();
