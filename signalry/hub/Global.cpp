#include "signalry/hub/Global.h"

#include "signalry/hub/EventCollection.h"

#include "platform/ClassRegistry.h"

PW_CLASS_ENTRY("Signalry")

namespace signalry {

namespace {
// The creatable classes; the argument classes are only the library's to make.
const pw::ClassRegistration collectionClass{kLibraryName, "EventCollection",
                                            [] { return pw::Ref<pw::Object>(pw::makeRef<EventCollection>()); }};
const pw::ClassRegistration recordClass{kLibraryName, "ObjectInfo",
                                        [] { return pw::Ref<pw::Object>(pw::makeRef<ObjectInfo>()); }};
const pw::ClassRegistration globalClass{kLibraryName, "Global",
                                        [] { return pw::Ref<pw::Object>(pw::makeRef<Global>()); }};
}  // namespace

}  // namespace signalry
