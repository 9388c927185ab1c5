#include "keelbase/core/ThreadState.h"

#include "keelbase/core/Lib.h"
#include "keelbase/core/StaticClass.h"

namespace keelbase {

ThreadState& ThreadState::current()
{
    thread_local ThreadState state;
    return state;
}

pw::Ref<Lib> internalLib()
{
    ThreadState& s = ThreadState::current();
    if (!s.internalLib) s.internalLib = pw::makeRef<Lib>();
    return s.internalLib;
}

pw::Ref<pw::ILib> StaticClass::Parent() { return internalLib(); }

QString StaticClass::ToString() { return QString::fromUtf16(kLibraryTitle) + u'.' + name_; }

}  // namespace keelbase
