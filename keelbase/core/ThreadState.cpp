#include "keelbase/core/ThreadState.h"

#include "keelbase/core/StaticClass.h"
#include "keelbase/core/UpperLayers.h"

namespace keelbase {

ThreadState& ThreadState::current()
{
    thread_local ThreadState state;
    return state;
}

UpperLayers& upperLayers()
{
    static UpperLayers entries;
    return entries;
}

pw::Ref<pw::ILib> internalLib()
{
    ThreadState& s = ThreadState::current();
    PW_ASSERT(upperLayers().newInternalLib, "the facade registers its Lib as the library loads");
    if (!s.internalLib) s.internalLib = upperLayers().newInternalLib();
    return s.internalLib;
}

pw::Ref<pw::ILib> StaticClass::Parent() { return internalLib(); }

QString StaticClass::ToString() { return QString::fromUtf16(kLibraryTitle) + u'.' + name_; }

}  // namespace keelbase
