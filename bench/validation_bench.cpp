// The validation library's key filter beside Qt's own:
//   paired: 10,000 characters typed with QTest::keyClicks into a text box of
//   the control layer attached to a form validation with the digits filter
//   and a grey hint (every tenth key a letter, refused with its balloon),
//   beside the same keys into a plain QLineEdit with a
//   QRegularExpressionValidator of the same set.

#include "Paired.h"
#include "checkpost/model/Global.h"
#include "platform/controls/ControlRegistry.h"
#include "platform/controls/Kinds.h"
#include "platform/window/AdoptedWidget.h"

#include <QApplication>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QTest>

#include <benchmark/benchmark.h>

namespace {

void startValidationBenchApp()
{
    static int argc = 1;
    static char name[] = "validation_bench";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        new QApplication(argc, argv);
    }
}

void BM_FilteredTypingVsQRegularExpressionValidator(benchmark::State& state)
{
    startValidationBenchApp();
    QWidget form;
    form.resize(400, 100);
    pw::window::AdoptedWidget::adopt(&form);
    auto text = pw::refCast<pw::controls::TextBox>(
        pw::controls::ControlRegistry::create(QStringLiteral("VB.TextBox"), &form, QStringLiteral("t")));
    text->lineEdit()->setMaxLength(1 << 20);
    text->Move(10, 10, pw::Variant(int32_t(180)), pw::Variant(int32_t(24)));
    checkpost::Global global;
    pw::Ref<checkpost::Validations> validations = global.NewValidations();
    validations->Add(pw::Ref<pw::Object>(text), {}, pw::Variant(QStringLiteral("只填数字")), 0,
                     checkpost::qoIValidateMustNum);
    pw::Ref<checkpost::IValidate> attached = global.NewFormValidation(validations);

    auto* plain = new QLineEdit(&form);
    plain->setGeometry(200, 10, 180, 24);
    plain->setMaxLength(1 << 20);
    plain->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), plain));
    form.show();

    QString keys;
    for (int i = 0; i < 10000; ++i) keys += i % 10 == 9 ? QChar(u'a') : QChar(u'0' + i % 10);
    bench::runPaired(
        state,
        [&] {
            text->LetText(QString());
            plain->clear();
        },
        [&] { QTest::keyClicks(text->lineEdit(), keys); }, [&] { QTest::keyClicks(plain, keys); });
    benchmark::DoNotOptimize(text->Text().size() + plain->text().size());
}
PAIRED_BENCHMARK(BM_FilteredTypingVsQRegularExpressionValidator);

}  // namespace

BENCHMARK_MAIN();
