#include "signalry/hub/ObjectInfo.h"

#include "platform/Binding.h"

namespace signalry {

namespace {

const char* const kHookSlotNames[kHookSlotCount] = {
    "Change",      "Click",     "DblClick",  "DropDown",        "Paint",       "Resize",      "Timer",
    "GotFocus",    "LostFocus", "DragDrop",  "DragOver",        "ItemCheck",   "KeyDown",     "KeyUp",
    "KeyPress",    "MouseDown", "MouseUp",   "MouseMove",       "OLECompleteDrag", "OLEDragDrop", "OLEDragOver",
    "OLEGiveFeedback", "OLESetData", "OLEStartDrag", "Validate", "EventFire",
};

}  // namespace

QString hookSlotName(HookSlot slot) { return QString::fromLatin1(kHookSlotNames[int(slot)]); }

std::optional<HookSlot> hookSlotNamed(const QString& name)
{
    for (int i = 0; i < kHookSlotCount; ++i)
        if (name.compare(QLatin1String(kHookSlotNames[i]), Qt::CaseInsensitive) == 0) return HookSlot(i);
    return std::nullopt;
}

void ObjectInfo::SetConnectionRecord(ConnectionRecord record)
{
    connection_ = std::move(record);
    lastHit_ = -1;
}

QString ObjectInfo::LookupEventName(int32_t dispId)
{
    const std::vector<int32_t>& ids = connection_.eventIds;
    if (lastHit_ >= 0 && size_t(lastHit_) < ids.size() && ids[size_t(lastHit_)] == dispId)
        return connection_.eventNames[size_t(lastHit_)];
    for (size_t i = 0; i < ids.size(); ++i)
        if (ids[i] == dispId) {
            lastHit_ = int32_t(i);
            return connection_.eventNames[i];
        }
    return {};
}

void ObjectInfo::AddEventName(int32_t dispId, const QString& name)
{
    connection_.eventIds.push_back(dispId);
    connection_.eventNames.push_back(name);
    lastHit_ = int32_t(connection_.eventIds.size()) - 1;
}

const pw::MemberTable* ObjectInfo::memberTable() const
{
    using pw::bind::member;
    using P = ObjectInfo;
    static const pw::MemberTable& table = pw::permanentTable(pw::MemberTable()
                                                                 .get("Key", member(&P::Key))
                                                                 .get("Object", member(&P::Object))
                                                                 .method("GetType", member(&P::GetType))
                                                                 .get("IMEMode", member(&P::IMEMode))
                                                                 .let("IMEMode", member(&P::LetIMEMode))
                                                                 .get("CapsLock", member(&P::CapsLock))
                                                                 .let("CapsLock", member(&P::LetCapsLock)));
    return &table;
}

}  // namespace signalry
