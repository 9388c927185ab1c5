/*
 * Keeps an ordered list of library descriptors for each thread and finds classes through it.
 * GetClass splits a "Library.Class" text, asks threadLibs for the library by name and then asks
 * that library's class list for the class. Item and Remove both find their entry through IndexOf,
 * so a miss is a null result or no change.
 */
#include "keelbase/core/pLibs.h"

#include "keelbase/core/ThreadState.h"

#include <QStringList>

namespace keelbase {

bool pLibs::Add(const pw::Ref<pw::ILib>& o)
{
    // IndexOf calls Name() on the entries it passes, so a null one must not get in.
    if (!o) return false;
    entries_.push_back(o);
    return true;
}

int32_t pLibs::IndexOf(const pw::Variant& Index)
{
    switch (Index.type()) {
        case pw::vt::String:
            // With duplicate names the first added wins.
            for (size_t i = 0; i < entries_.size(); ++i)
                if (entries_[i]->Name().compare(Index.toString(), Qt::CaseInsensitive) == 0) return int32_t(i);
            return -1;
        case pw::vt::Integer:
        case pw::vt::Long: {
            int32_t at = Index.toLong();
            return at >= 0 && at < Count() ? at : -1;
        }
        default: return -1;
    }
}

pw::Ref<pw::ILib> pLibs::Item(const pw::Variant& Index)
{
    int32_t at = IndexOf(Index);
    return at < 0 ? nullptr : entries_[size_t(at)];
}

void pLibs::Remove(const pw::Variant& Index)
{
    int32_t at = IndexOf(Index);
    if (at >= 0) entries_.erase(entries_.begin() + at);
}

pw::Ref<pw::ILibs> threadLibs()
{
    ThreadState& s = ThreadState::current();
    // Made on the thread's first call. After RemoveAll the registry still exists, so the core
    // library is not added again.
    if (!s.libs) {
        s.libs = pw::makeRef<pLibs>();
        s.libs->Add(internalLib());
    }
    return s.libs;
}

pw::Ref<pw::IClass> ClassStatic::Convert(const pw::Variant& o)
{
    return o.isObject() ? pw::refCast<pw::IClass>(o.toObject()) : nullptr;
}

pw::Ref<pw::IClass> ClassStatic::GetClass(const QString& sPROGID)
{
    // "Keelbase.QoList" gives two parts; "A.B.C" gives three and is refused.
    QStringList parts = sPROGID.split(u'.');
    if (sPROGID.isEmpty() || parts.size() != 2) return {};
    pw::Ref<pw::ILib> lib = threadLibs()->Item(pw::Variant(parts[0]));
    if (!lib) return {};
    // Calling out holds the caller: the library may unregister itself.
    pw::Ref<pw::Object> classes = lib->Classes();
    if (!classes) pw::raise(pw::err::kObjectNotSet);
    auto list = pw::refCast<pw::IClasses>(classes);
    if (!list) pw::raise(pw::err::kMemberNotFound);
    return list->Item(parts[1]);
}

}  // namespace keelbase
