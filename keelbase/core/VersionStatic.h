#pragma once
// Fixed texts about the library, and its about box.

#include "keelbase/core/Api.h"
#include "keelbase/core/StaticClass.h"

namespace keelbase {

// Name and ToString here answer the library's own texts; the class metadata
// answers ("Version", "Keelbase.Version") stay reachable through IClass.
// They are const so that they hide, not override, the IClass members.
class KEELBASE_API VersionStatic : public StaticClass {
public:
    VersionStatic() : StaticClass(QStringLiteral("Version")) {}

    QString Name() const;
    QString ProductName() const;
    QString CompanyName() const;
    QString Description() const;
    QString LegalCopyright() const;
    QString MajorVer() const;
    QString MinorVer() const;
    QString ToString() const;
    // Shows the about box with Name, LegalCopyright and ToString; returns
    // once it is closed.
    void About();
};

// The about box of Lib.Abount: the library's title, the maker's two lines
// and the version "V1.0.0.1".
KEELBASE_API void showLibraryAboutBox();

}  // namespace keelbase
