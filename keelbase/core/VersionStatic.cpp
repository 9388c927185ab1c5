/*
 * Answers the library's fixed texts from constants and literals, and passes them to the about box
 * by two routes that take their version text from different places.
 */
#include "keelbase/core/VersionStatic.h"

#include "keelbase/core/ThreadState.h"
#include "keelbase/core/frmAbout.h"

namespace keelbase {

namespace {
const QString kCompanyName = QStringLiteral("Pagewright Project");
const QString kCopyrightYears = QStringLiteral("2026");
}  // namespace

QString VersionStatic::Name() const { return QString::fromUtf16(kLibraryTitle); }

QString VersionStatic::ProductName() const { return QString::fromUtf16(kLibraryTitle); }

QString VersionStatic::CompanyName() const { return kCompanyName; }

QString VersionStatic::Description() const
{
    return QStringLiteral("Core library: objects, keyed lists, runtime services and package storage");
}

// Two spaces part the name from the years, as in showLibraryAboutBox, which reads the same two
// constants.
QString VersionStatic::LegalCopyright() const { return kCompanyName + QStringLiteral("  ") + kCopyrightYears; }

QString VersionStatic::MajorVer() const { return QStringLiteral("0"); }

QString VersionStatic::MinorVer() const { return QStringLiteral("1"); }

// Joined from the two parts, "0" and "1" giving "0.1", so About follows a change to either.
QString VersionStatic::ToString() const { return MajorVer() + u'.' + MinorVer(); }

void VersionStatic::About() { showAboutBox(Name(), LegalCopyright(), ToString()); }

void showLibraryAboutBox()
{
    // This version is its own literal: changing MajorVer or MinorVer leaves it as it is.
    showAboutBox(QString::fromUtf16(kLibraryTitle),
                 QStringLiteral("Keelbase core library\r\n") + kCompanyName + QStringLiteral("  ") + kCopyrightYears,
                 QStringLiteral("V1.0.0.1"));
}

}  // namespace keelbase
