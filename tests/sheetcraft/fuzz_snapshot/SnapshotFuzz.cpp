#include "SnapshotFuzz.h"

#include "../HookFixtures.h"
#include "MemoryBag.h"

#include "keelbase/core/ThreadState.h"
#include "keelbase/serial/StreamSerializerStatic.h"
#include "platform/Error.h"
#include "platform/controls/Component.h"
#include "platform/controls/ControlRegistry.h"
#include "sheetcraft/model/Global.h"
#include "sheetcraft/snapshots/MockActiveX.h"
#include "sheetcraft/snapshots/MockControls.h"

#include <QApplication>
#include <QPushButton>
#include <QWidget>

namespace snapshotfuzz {

namespace {

const char* const kClasses[] = {"MockVBTextBox",  "MockVBComboBox",     "MockVBListBox",    "MockVbCommandButton",
                                "MockVBCheckBox", "MockVBOptionButton", "MockVBPictureBox", "MockActiveX"};
constexpr size_t kClassCount = sizeof kClasses / sizeof *kClasses;

void persist(pw::Object& o, pw::Ref<pw::IProperties>& op, bool reading)
{
    pw::Variant none = pw::Variant::missing();
    if (auto* one = dynamic_cast<pw::IStreamPersistence*>(&o))
        reading ? one->ReadProperties(op) : one->WriteProperties(op);
    else if (auto* two = dynamic_cast<pw::IStreamPersistence2*>(&o))
        reading ? two->ReadProperties(op, none) : two->WriteProperties(op, none);
}

QString storedTextOf(pw::Object& o)
{
    if (auto* form = dynamic_cast<sheetcraft::MockFormControl*>(&o)) return form->storedText();
    return dynamic_cast<sheetcraft::MockActiveX&>(o).storedText();
}

// The component the component snapshot is copied onto.
class FuzzMeter : public pw::controls::Component {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ caption WRITE setCaption DESIGNABLE true)
    Q_PROPERTY(int Level READ level WRITE setLevel DESIGNABLE true)
    Q_PROPERTY(int Peak READ peak DESIGNABLE true)
    Q_PROPERTY(Scale Scale READ scale WRITE setScale DESIGNABLE true)
    Q_PROPERTY(pw::controls::OleColor FaceColor READ faceColor WRITE setFaceColor DESIGNABLE true)
    Q_PROPERTY(bool Enabled READ enabled WRITE setEnabled DESIGNABLE true)

public:
    enum Scale { Linear = 0, Logarithmic = 1 };
    Q_ENUM(Scale)

    FuzzMeter() : Component({}) {}
    QWidget* createWidget(QWidget* parent) override { return new QPushButton(parent); }
    QString caption() const { return caption_; }
    void setCaption(const QString& v) { caption_ = v; }
    int level() const { return level_; }
    void setLevel(int v) { level_ = v; }
    int peak() const { return 9; }
    Scale scale() const { return scale_; }
    void setScale(Scale v) { scale_ = v; }
    pw::controls::OleColor faceColor() const { return face_; }
    void setFaceColor(pw::controls::OleColor v) { face_ = v; }
    bool enabled() const { return enabled_; }
    void setEnabled(bool v) { enabled_ = v; }

private:
    QString caption_;
    int level_ = 0;
    Scale scale_ = Linear;
    pw::controls::OleColor face_{0};
    bool enabled_ = true;
};

const pw::controls::ControlRegistration meterRegistration(pw::controls::componentEntry<FuzzMeter>(
    QStringLiteral("FuzzTests"), QStringLiteral("Meter"), QStringLiteral("A fuzzed meter")));

// A list entry of the component snapshot from one segment: its first byte
// picks the element kind (or no array at all), its lines are the elements.
pw::Variant listFrom(const QByteArray& segment)
{
    if (segment.isEmpty()) return pw::Variant(QString());
    static const uint16_t kinds[] = {pw::vt::String, pw::vt::Long, pw::vt::Boolean, pw::vt::Variant, pw::vt::Double};
    const uint8_t pick = uint8_t(segment[0]);
    const QList<QByteArray> lines = segment.mid(1).split('\n');
    if (pick % 6 == 5) return pw::Variant(QString::fromUtf8(segment.mid(1)));
    const uint16_t kind = kinds[pick % 6];
    std::vector<pw::Variant> items;
    for (const QByteArray& line : lines) {
        const QString text = QString::fromUtf8(line);
        switch (kind) {
        case pw::vt::Long: items.emplace_back(int32_t(line.toLongLong())); break;
        case pw::vt::Boolean: items.emplace_back(!line.isEmpty() && line[0] != '0'); break;
        case pw::vt::Double: items.emplace_back(line.toDouble()); break;
        default: items.emplace_back(text); break;
        }
    }
    return pw::Variant(pw::Array::fromList(items, kind));
}

// The live control or component extender a snapshot of that class copies onto.
pw::Ref<pw::Object> liveControlFor(size_t classIndex, QWidget& form)
{
    static const char* const progIds[] = {"VB.TextBox",  "VB.ComboBox",     "VB.ListBox",    "VB.CommandButton",
                                          "VB.CheckBox", "VB.OptionButton", "VB.PictureBox", "FuzzTests.Meter"};
    return pw::Ref<pw::Object>(
        pw::controls::ControlRegistry::create(QString::fromLatin1(progIds[classIndex]), &form, QStringLiteral("c")));
}

template <class F>
void tolerated(F&& step)
{
    try {
        step();
    } catch (const pw::Error&) {
    }
}

}  // namespace

bool run(const uint8_t* data, size_t size)
{
    if (size == 0) return false;
    sheetcraft::modMain::RegisterLibrary();
    auto global = pw::makeRef<sheetcraft::Global>();
    const size_t classIndex = data[0] % kClassCount;
    pw::Ref<pw::Object> o = global->NewInstance(QString::fromLatin1(kClasses[classIndex]));
    if (!o) abort();
    auto* component = dynamic_cast<sheetcraft::MockActiveX*>(o.get());
    const QByteArray rest(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    auto bag = pw::makeRef<MemoryBag>();
    if (component) {
        // "0" and then "1" to "7", each segment ended by a zero byte.
        const QList<QByteArray> segments = rest.split('\0');
        pw::Variant text(QString::fromUtf8(segments[0]));
        bag->WriteProperty(QStringLiteral("0"), text);
        for (qsizetype i = 1; i < std::min<qsizetype>(segments.size(), 8); ++i) {
            pw::Variant list = listFrom(segments[i]);
            bag->WriteProperty(QString::number(i), list);
        }
    } else {
        pw::Variant text(QString::fromUtf8(rest));
        bag->WriteProperty(QStringLiteral("0"), text);
    }
    pw::Ref<pw::IProperties> op(bag);
    bool read = true;
    try {
        persist(*o, op, true);
    } catch (const pw::Error&) {
        read = false;
    }
    // Whatever was read writes back, and what was written reads again.
    auto back = pw::makeRef<MemoryBag>();
    pw::Ref<pw::IProperties> backOp(back);
    persist(*o, backOp, false);
    pw::Ref<pw::Object> again = global->NewInstance(QString::fromLatin1(kClasses[classIndex]));
    persist(*again, backOp, true);
    if (storedTextOf(*again) != storedTextOf(*o)) abort();

    // Copied onto a live control, listed in a grid and edited by name.
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        QWidget form;
        {
            const pw::Ref<pw::Object> live = liveControlFor(classIndex, form);
            const pw::Ref<sheetcraft::IMockControl> snapshot = pw::refCast<sheetcraft::IMockControl>(o);
            if (live && snapshot) tolerated([&] { snapshot->LoadToControl(live); });
        }
        if (component) {
            auto grid = pw::makeRef<sctest::TestGrid>();
            tolerated([&] { component->LoadToPropList(grid); });
            const sheetcraft::MockActiveX::Record record = component->record();
            for (int32_t i = 0; i < record.PropCount; ++i)
                tolerated([&] { component->SetPropertyValue(record.PropNames[size_t(i)], record.PropValues[size_t(i)]); });
            for (const auto& row : grid->rows())
                tolerated([&] { component->SetPropertyValue(row->name, row->val); });
        }
    }

    // The same bytes through the serializer.
    try {
        pw::Variant none = pw::Variant::missing();
        keelbase::staticInstance<keelbase::StreamSerializerStatic>()->Deserialize2(
            pw::Variant::fromBytes(rest), none, pw::Variant::missing(), &sheetcraft::pageAllowList());
    } catch (const pw::Error&) {
    }
    return read;
}

std::vector<QByteArray> seeds()
{
    std::vector<QByteArray> made;
    auto global = pw::makeRef<sheetcraft::Global>();
    for (size_t i = 0; i < kClassCount; ++i) {
        pw::Ref<pw::Object> o = global->NewInstance(QString::fromLatin1(kClasses[i]));
        made.push_back(QByteArray(1, char(i)) + storedTextOf(*o).toUtf8());
    }
    // A component snapshot with two parsed properties; each list's first
    // byte is its element kind.
    const QByteArray lists[] = {"0Caption\nScale", "10\n2", "0a\nb", "0c\nd", "3text\n1", "20\n0", "0\n"};
    QByteArray component = QByteArray(1, char(7)) + "FuzzTests.Meter|FuzzTests.Meter|m|1|0|1|1|t||1|0|2|0";
    for (const QByteArray& list : lists) component += '\0' + list;
    made.push_back(component);
    return made;
}

}  // namespace snapshotfuzz

#include "SnapshotFuzz.moc"
