#include "pagewright/media/ExeGlobal.h"

#include "pagewright/media/Application.h"

#include "keelbase/core/pLibs.h"
#include "platform/Error.h"

namespace pagewright {

pw::Ref<Application> ExeGlobal::CApplication(const pw::Variant& o)
{
    if (!o.isObject() || !o.toObject()) return {};
    pw::Ref<Application> app = pw::refCast<Application>(o.toObject());
    if (!app) pw::raise(pw::err::kTypeMismatch, QStringLiteral("ExeGlobal.CApplication"));
    return app;
}

pw::Ref<cMusicList> ExeGlobal::CcMusicList(const pw::Variant& o)
{
    if (!o.isObject() || !o.toObject()) return {};
    pw::Ref<cMusicList> list = pw::refCast<cMusicList>(o.toObject());
    if (!list) pw::raise(pw::err::kTypeMismatch, QStringLiteral("ExeGlobal.CcMusicList"));
    return list;
}

pw::Ref<pw::Object> ExeGlobal::NewInstance(const QString& sClassName)
{
    if (sClassName == u"cMusicList" || sClassName == u"Pagewright.cMusicList") return pw::makeRef<cMusicList>();
    if (sClassName == u"Application" || sClassName == u"Pagewright.Application") return pw::makeRef<Application>();
    return {};
}

pw::Ref<pw::Object> ExeGlobal::Convert(pw::Variant& oToConvert, const QString& sClassName)
{
    const qsizetype dot = sClassName.indexOf(u'.');
    const QString classPart = dot < 0 ? sClassName : sClassName.mid(dot + 1);
    // A fixed table in place of a call by name.
    if (classPart == u"Application") return CApplication(oToConvert);
    if (classPart == u"cMusicList") return CcMusicList(oToConvert);
    pw::raise(pw::err::kMemberNotFound, QStringLiteral("ExeGlobal.Convert"), QStringLiteral("C") + classPart);
}

void registerProgramLibrary()
{
    thread_local bool registered = false;
    if (registered) return;
    keelbase::threadLibs()->Add(pw::makeRef<ExeGlobal>());
    registered = true;
}

}  // namespace pagewright
