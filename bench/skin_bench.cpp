// A form of 60 controls of the skinned kinds (push buttons, combo boxes,
// check boxes, option buttons, progress bars, line edits), painted whole
// with grab(): skinned, beside the same form under Qt's Fusion style.

#include "Paired.h"
#include "platform/skin/SkinManager.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleFactory>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

void startSkinBenchApp()
{
    static int argc = 1;
    static char name[] = "skin_bench";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        new QApplication(argc, argv);
    }
}

// Ten rows of six controls.
std::unique_ptr<QWidget> sixtyControls(QStyle* style)
{
    auto form = std::make_unique<QWidget>();
    form->setStyle(style);
    form->resize(760, 360);
    for (int row = 0; row < 10; ++row) {
        const int y = 6 + row * 35;
        QWidget* controls[] = {new QPushButton("Button", form.get()), new QComboBox(form.get()),
                               new QCheckBox("Check", form.get()),    new QRadioButton("Option", form.get()),
                               new QProgressBar(form.get()),          new QLineEdit("Text", form.get())};
        static_cast<QComboBox*>(controls[1])->addItems({"one", "two"});
        static_cast<QCheckBox*>(controls[2])->setChecked(row % 2 == 0);
        static_cast<QProgressBar*>(controls[4])->setValue(row * 10);
        for (int i = 0; i < 6; ++i) {
            controls[i]->setStyle(style);
            controls[i]->setGeometry(6 + i * 125, y, 118, 26);
        }
    }
    return form;
}

void BM_SkinnedFormVsFusion(benchmark::State& state)
{
    startSkinBenchApp();
    std::unique_ptr<QStyle> fusion(QStyleFactory::create("Fusion"));
    auto skinned = sixtyControls(fusion.get());
    auto plain = sixtyControls(fusion.get());
    pw::skin::SkinManager manager;
    manager.setEnabled(true);
    manager.AttachSkin(skinned.get());
    // Pending sizes and moves told before timing.
    skinned->grab();
    plain->grab();
    bench::runPaired(
        state, [&] { benchmark::DoNotOptimize(skinned->grab()); }, [&] { benchmark::DoNotOptimize(plain->grab()); });
    manager.DetachSkin(skinned.get());
}
PAIRED_BENCHMARK(BM_SkinnedFormVsFusion);

}  // namespace

BENCHMARK_MAIN();
