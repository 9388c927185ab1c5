#include "SnapshotFuzz.h"

#include "MemoryBag.h"

#include "keelbase/core/ThreadState.h"
#include "keelbase/serial/StreamSerializerStatic.h"
#include "platform/Error.h"
#include "sheetcraft/model/Global.h"
#include "sheetcraft/snapshots/MockControls.h"

namespace snapshotfuzz {

namespace {

const char* const kClasses[] = {"MockVBTextBox",  "MockVBComboBox",     "MockVBListBox",   "MockVbCommandButton",
                                "MockVBCheckBox", "MockVBOptionButton", "MockVBPictureBox"};
constexpr size_t kClassCount = sizeof kClasses / sizeof *kClasses;

void persist(sheetcraft::MockFormControl& o, pw::Ref<pw::IProperties>& op, bool reading)
{
    pw::Variant none = pw::Variant::missing();
    if (auto* one = dynamic_cast<pw::IStreamPersistence*>(&o))
        reading ? one->ReadProperties(op) : one->WriteProperties(op);
    else if (auto* two = dynamic_cast<pw::IStreamPersistence2*>(&o))
        reading ? two->ReadProperties(op, none) : two->WriteProperties(op, none);
}

}  // namespace

bool run(const uint8_t* data, size_t size)
{
    if (size == 0) return false;
    sheetcraft::modMain::RegisterLibrary();
    auto global = pw::makeRef<sheetcraft::Global>();
    auto o = pw::refCast<sheetcraft::MockFormControl>(
        global->NewInstance(QString::fromLatin1(kClasses[data[0] % kClassCount])));
    if (!o) abort();
    const QByteArray rest(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    auto bag = pw::makeRef<MemoryBag>();
    pw::Variant text(QString::fromUtf8(rest));
    bag->WriteProperty(QStringLiteral("0"), text);
    pw::Ref<pw::IProperties> op(bag);
    bool read = true;
    try {
        persist(*o, op, true);
    } catch (const pw::Error&) {
        read = false;
    }
    // Whatever was read writes back, and the text written reads again.
    auto back = pw::makeRef<MemoryBag>();
    pw::Ref<pw::IProperties> backOp(back);
    persist(*o, backOp, false);
    auto again = pw::refCast<sheetcraft::MockFormControl>(o->Clone(true));
    persist(*again, backOp, true);
    if (again->storedText() != o->storedText()) abort();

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
        auto o = pw::refCast<sheetcraft::MockFormControl>(global->NewInstance(QString::fromLatin1(kClasses[i])));
        made.push_back(QByteArray(1, char(i)) + o->storedText().toUtf8());
    }
    return made;
}

}  // namespace snapshotfuzz
