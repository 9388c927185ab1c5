#pragma once
// The program's class-library descriptor, registered as "Pagewright" so
// that the stream serializer can make the state file's classes by name.

#include "interfaces/Library.h"

namespace pagewright {

class Application;
class cMusicList;

class ExeGlobal : public virtual pw::ILib {
public:
    // The object as an Application; Nothing for none, a type mismatch for
    // another class.
    pw::Ref<Application> CApplication(const pw::Variant& o);
    // The same cast to cMusicList.
    pw::Ref<cMusicList> CcMusicList(const pw::Variant& o);

    void Abount() override {}
    QString Name() override { return QStringLiteral("Pagewright"); }
    // "cMusicList", "Pagewright.cMusicList", "Application" and
    // "Pagewright.Application", exact case; else Nothing.
    pw::Ref<pw::Object> NewInstance(const QString& sClassName) override;
    // The class part after the first "." names the cast ("Application",
    // "cMusicList"); any other part raises 438.
    pw::Ref<pw::Object> Convert(pw::Variant& oToConvert, const QString& sClassName) override;
    pw::Ref<pw::Object> NullInstance(const QString&) override { return {}; }
    pw::Ref<pw::Object> Host() override { return pw::Ref<pw::Object>(this); }
    pw::Ref<pw::Object> Classes() override { return {}; }
};

// Registers one descriptor on this thread (the first call; later calls
// change nothing).
void registerProgramLibrary();

}  // namespace pagewright
