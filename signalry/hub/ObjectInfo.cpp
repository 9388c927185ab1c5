#include "signalry/hub/ObjectInfo.h"

#include "platform/Binding.h"

namespace signalry {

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
