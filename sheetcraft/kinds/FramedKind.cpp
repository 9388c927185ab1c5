/*
 * Gives the framed kinds their starting style, their stored form and the shared steps of copying.
 * A derived kind calls rebirthParts or takeBaseCopyOf first or last as it likes, but must copy its
 * own fields itself.
 */
#include "sheetcraft/kinds/FramedKind.h"

#include "sheetcraft/model/Enums.h"
#include "sheetcraft/model/PersistFields.h"
#include "sheetcraft/model/pPropChanges.h"

namespace sheetcraft {

namespace {
constexpr int32_t kDotStyle = 2;
}  // namespace

FramedKind::FramedKind(int32_t kindCode) : WsObjectKind(kindCode) {}

void FramedKind::styleNewCore(WsObjectCore& core)
{
    core.LetBackColor(-1);
    core.LetBorderColor(0);
    core.LetBorderWidth(1);
    core.LetBorderStyle(kDotStyle);
}

void FramedKind::WriteProperties(pw::Ref<pw::IProperties>& op)
{
    op->WriteProperty(QStringLiteral("0"), pw::Variant(WsObject()));
    writeVersion(op);
}

void FramedKind::ReadProperties(pw::Ref<pw::IProperties>& op)
{
    if (readVersion(op) != 1) return;
    // Read into a local first, so that the present base is replaced only when a new one was really
    // obtained.
    pw::Ref<WsObjectCore> base;
    // The class name without its library prefix, as damage names the reader.
    const QString className = ClassName();
    // "Sheetcraft.Button" gives "Button"; with no dot lastIndexOf returns -1 and the slice starts
    // at 0, keeping the whole name.
    readObject(op, QStringLiteral("0"), base, Reader{QStringView(className).sliced(className.lastIndexOf(u'.') + 1), {}});
    if (base) SetWsObject(std::move(base));
}

bool FramedKind::rebirthParts(const pw::Ref<IWSObject>& r, int32_t lParts, bool sameClass)
{
    if (!sameClass || r->GetType() != GetType()) {
        iwsObjectStatic()->Rebirth(pw::Ref<IWSObject>(this), r, lParts);
        // False tells the caller that its own fields must not be taken from r.
        return false;
    }
    // The common parts; these kinds copy no content.
    iwsObjectStatic()->Rebirth(pw::Ref<IWSObject>(this), r, lParts & ~qoWOCPartContent);
    return true;
}

void FramedKind::takeBaseCopyOf(FramedKind& from)
{
    SetWsObject(pw::refCast<WsObjectCore>(from.WsObject()->Clone(true)));
}

}  // namespace sheetcraft
