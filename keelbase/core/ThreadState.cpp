#include "keelbase/core/ThreadState.h"

#include "keelbase/core/StaticClass.h"
#include "keelbase/core/UpperLayers.h"

#include <utility>

namespace keelbase {

namespace {
// Trivially destructible, so still readable after the state itself ended.
thread_local bool stateEnded = false;
}  // namespace

ThreadState::~ThreadState()
{
    teardown();
    stateEnded = true;
}

void ThreadState::teardown()
{
    // An object ending here may reach this state again (a registry entry
    // giving itself back, a static made anew); what it leaves is released
    // in the next round.
    for (;;) {
        auto held = std::exchange(statics, {});
        ++staticsReleased;
        pw::Ref<pw::ILibs> heldLibs = std::exchange(libs, {});
        pw::Ref<pw::ILib> heldLib = std::exchange(internalLib, {});
        if (held.empty() && !heldLibs && !heldLib) break;
        held.clear();
        heldLibs.reset();
        heldLib.reset();
    }
    mainPath.clear();
    mainPathSet = false;
    // A table ends here unless an object still keeps it.
    std::exchange(tables, {}).clear();
}

bool ThreadState::ended() { return stateEnded; }

ThreadState& ThreadState::current()
{
    PW_ASSERT(!stateEnded, "the thread's state is used after the thread ended it");
    thread_local ThreadState state;
    return state;
}

UpperLayers& upperLayers()
{
    // Never destroyed: a thread may still reach it while the process ends.
    static UpperLayers& entries = *new UpperLayers;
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
