#include "sheetcraft/kinds/KindHooks.h"

#include "layerdeck/workspace/EventTable.h"

namespace sheetcraft {

const pw::MemberTable& KindEvents::eventTable()
{
    static const pw::MemberTable& table = layerdeck::numberedEvents({"Click", "MouseEnter", "MouseLeave"});
    return table;
}

}  // namespace sheetcraft
