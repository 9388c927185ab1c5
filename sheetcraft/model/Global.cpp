#include "sheetcraft/model/Global.h"

#include "keelbase/core/ThreadState.h"
#include "keelbase/core/pLibs.h"
#include "keelbase/serial/SerialAllowList.h"
#include "platform/ClassRegistry.h"

#include <typeindex>

namespace sheetcraft {

// The library's class entry (its classes register as it loads).
PW_CLASS_ENTRY("Sheetcraft")

namespace {

constexpr const char16_t* kLibraryName = u"Sheetcraft";

// The names each class is made under, in the order they are tried, and the
// name it is registered under. The allow-list takes every prefixed name;
// both grow as classes land.
struct ClassNames {
    const char* registered;
    std::initializer_list<const char*> accepted;
};
const ClassNames kClassNames[] = {
    {"Text", {"Text", "Sheetcraft.Text", "Sheetwork.Text"}},
    {"Button", {"Button", "Sheetcraft.Button", "Sheetwork.Button"}},
    {"Combination", {"Combination", "Sheetcraft.Combination", "Sheetwork.Combination"}},
    {"HotArea", {"HotArea", "Sheetcraft.HotArea", "Sheetwork.HotArea"}},
    {"Picture", {"Picture", "Sheetcraft.Picture", "Sheetwork.Picture"}},
    {"Page", {"Page", "Sheetcraft.Page", "Sheetwork.Page"}},
    {"Url", {"Url", "Sheetcraft.Url", "Sheetwork.Url"}},
    {"SuperLink", {"SuperLink", "Sheetcraft.SuperLink", "Sheetwork.SuperLink"}},
    {"WsObjects", {"WsObjects", "Sheetcraft.WsObjects", "Sheetwork.WsObjects"}},
    {"IWSObject", {"IWSObject", "Sheetcraft.IWSObject"}},
};

}  // namespace

QString Global::Name() { return QString::fromUtf16(kLibraryName); }

pw::Ref<pw::Object> Global::NewInstance(const QString& sClassName)
{
    for (const ClassNames& c : kClassNames)
        for (const char* name : c.accepted)
            if (sClassName == QLatin1String(name))
                return pw::ClassRegistry::create(Name(), QString::fromLatin1(c.registered));
    return {};
}

namespace modMain {

void RegisterLibrary()
{
    // The thread's state holds the descriptor, so a state that was ended
    // and made anew registers again.
    pw::Ref<pw::Object>& slot = keelbase::ThreadState::current().statics[std::type_index(typeid(Global))];
    if (slot) return;
    auto descriptor = pw::makeRef<Global>();
    slot = descriptor;
    keelbase::threadLibs()->Add(descriptor);
}

}  // namespace modMain

const keelbase::SerialAllowList& pageAllowList()
{
    modMain::RegisterLibrary();
    static const keelbase::SerialAllowList list = [] {
        keelbase::SerialAllowList names;
        for (const ClassNames& c : kClassNames)
            for (const char* name : c.accepted)
                if (QLatin1String(name).contains(u'.')) names.allowClass(QString::fromLatin1(name));
        return names;
    }();
    return list;
}

}  // namespace sheetcraft
