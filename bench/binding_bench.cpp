// Form binding beside plain Qt:
//   paired: a data object's 30 properties written into a form of 200 text
//   boxes of the control layer and read back through its qoForm
//   (WriteToQoForm, ReadFromQoForm), beside the same 30 texts set and read
//   on the same QLineEdits directly;
//   paired: a QoList of 10,000 entries added with keys and 100 look-ups by
//   key pattern, beside QListWidget::addItem with the key as item data and
//   the same look-ups written as a loop over the items.

#include "Paired.h"

#include "interfaces/Data.h"
#include "keelbase/core/Lib.h"
#include "keelbase/data/binding/ListWrappers.h"
#include "keelbase/data/binding/qoForm.h"
#include "keelbase/storage/Storage.h"
#include "keelbase/storage/StorageItems.h"
#include "platform/controls/Form.h"
#include "platform/controls/Kinds.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using pw::Variant;

void startBindingBenchApp()
{
    static int argc = 1;
    static char name[] = "binding_bench";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        new QApplication(argc, argv);
    }
}

constexpr int kProps = 30;

// A data object of 30 text properties P0 … P29 that reads and writes the
// wrappers named by the view prefix and the property name.
class FormData : public virtual pw::IData {
public:
    std::vector<Variant> values = std::vector<Variant>(kProps);

    bool WriteToQoForm(const pw::Ref<pw::Object>& frm, int32_t, const QString& sViewName) override
    {
        for (auto& [at, wrapper] : wrappers(frm, sViewName)) wrapper->LetValue(values[size_t(at)]);
        return true;
    }
    bool ReadFromQoForm(const pw::Ref<pw::Object>& frm, int32_t, const QString& sViewName) override
    {
        for (auto& [at, wrapper] : wrappers(frm, sViewName)) values[size_t(at)] = wrapper->Value();
        return true;
    }
    Variant GetValue(int32_t) override { return {}; }
    void LetValue(int32_t, const Variant&) override {}
    Variant GetValues(int32_t) override { return {}; }
    bool ReadFromVsGd(const pw::Ref<pw::Object>&, int32_t, const QString&, int32_t) override { return false; }
    bool WriteToVsGd(const pw::Ref<pw::Object>&, int32_t, const QString&, int32_t) override { return false; }
    bool ReadFromRs(const pw::Ref<pw::Object>&, int32_t, const QString&, int32_t, bool) override { return false; }
    bool WriteToRs(const pw::Ref<pw::Object>&, int32_t, const QString&, int32_t, bool) override { return false; }
    pw::Ref<pw::Object> GetUpdateSeed(int32_t, const QString&) override { return {}; }

private:
    static std::vector<std::pair<int, pw::Ref<keelbase::qoControl>>> wrappers(const pw::Ref<pw::Object>& frm,
                                                                              const QString& view)
    {
        std::vector<std::pair<int, pw::Ref<keelbase::qoControl>>> out;
        auto controls = pw::refCast<keelbase::qoForm>(frm)->Controls();
        Variant names, positions;
        controls->GetCtlsInfo(view, names, positions);
        const pw::Array& nameArray = names.array();
        for (int64_t i = 0; i < nameArray.size(); ++i) {
            const QString name = nameArray.items()[size_t(i)].toString();
            // "P0x": the property's name and the "x" that keeps boxes apart.
            if (name.size() < 3 || name[0] != u'P') continue;
            bool ok = false;
            const int at = QStringView(name).sliced(1).chopped(1).toInt(&ok);
            if (ok && at >= 0 && at < kProps) out.emplace_back(at, controls->Item(positions.array().at(i)));
        }
        return out;
    }
};

void BM_FormBindingVsLineEdits(benchmark::State& state)
{
    startBindingBenchApp();
    auto form = pw::makeRef<pw::controls::Form>(QStringLiteral("frmBench"));
    std::vector<QLineEdit*> edits;
    for (int i = 0; i < 200; ++i) {
        // The data object's 30 boxes are named by the view; the rest are other boxes.
        const QString name = i < kProps ? QStringLiteral("vw_P%1x").arg(i) : QStringLiteral("txtOther%1x").arg(i);
        auto box = pw::refCast<pw::controls::TextBox>(form->Add(QStringLiteral("VB.TextBox"), name));
        if (i < kProps) edits.push_back(box->lineEdit());
    }
    // Names end in "x" so that no box groups with another.
    auto data = pw::makeRef<FormData>();
    pw::Ref<keelbase::qoForm> bound = keelbase::Lib().NewqoForm(Variant(pw::Ref<pw::Object>(form)));
    for (int i = 0; i < kProps; ++i) data->values[size_t(i)] = Variant(QStringLiteral("value %1").arg(i));
    std::vector<QString> texts(kProps);
    bench::runPaired(
        state,
        [&] {
            data->WriteToQoForm(bound, 0, QStringLiteral("vw"));
            data->ReadFromQoForm(bound, 0, QStringLiteral("vw"));
        },
        [&] {
            for (int i = 0; i < kProps; ++i) edits[size_t(i)]->setText(data->values[size_t(i)].toString());
            for (int i = 0; i < kProps; ++i) texts[size_t(i)] = edits[size_t(i)]->text();
        });
    benchmark::DoNotOptimize(texts.data());
}
PAIRED_BENCHMARK(BM_FormBindingVsLineEdits);

void BM_KeyedListVsListWidget(benchmark::State& state)
{
    startBindingBenchApp();
    auto form = pw::makeRef<pw::controls::Form>(QStringLiteral("frmList"));
    auto ours = pw::refCast<pw::controls::ListBox>(form->Add(QStringLiteral("VB.ListBox"), QStringLiteral("lstOurs")));
    QListWidget plain;
    keelbase::Lib lib;
    std::vector<QString> items, keys, patterns;
    for (int i = 0; i < 10000; ++i) {
        items.push_back(QStringLiteral("entry %1").arg(i));
        keys.push_back(QStringLiteral("k%1").arg(i));
    }
    for (int i = 0; i < 100; ++i) patterns.push_back(QStringLiteral("k%1#").arg(i * 97 % 1000));
    int found = 0;
    bench::runPaired(
        state,
        [&] {
            ours->Clear();
            plain.clear();
        },
        [&] {
            pw::Ref<keelbase::QoList> list = lib.NewqoList(ours->hWnd());
            for (size_t i = 0; i < items.size(); ++i) list->Add(items[i], Variant(keys[i]));
            for (const QString& p : patterns) found += list->IndexOfKeyLikely(p);
        },
        [&] {
            for (size_t i = 0; i < items.size(); ++i) {
                auto* item = new QListWidgetItem(items[i]);
                item->setData(Qt::UserRole, keys[i]);
                plain.addItem(item);
            }
            for (const QString& p : patterns) {
                const QString wildcard = p + u'*';
                int at = -1;
                for (int i = 0; i < plain.count() && at < 0; ++i)
                    if (keelbase::wildcardMatch(plain.item(i)->data(Qt::UserRole).toString(), wildcard)) at = i;
                found += at;
            }
        });
    benchmark::DoNotOptimize(found);
}
PAIRED_BENCHMARK(BM_KeyedListVsListWidget);

}  // namespace

BENCHMARK_MAIN();
