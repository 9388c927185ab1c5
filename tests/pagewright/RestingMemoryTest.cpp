// What the program holds once it shows a page: libraries and tables that
// only some pages or connections need are loaded when first used, not at
// start.

#include "ShellFixture.h"

#include "SamplePage.h"

#include <QFile>

using namespace shelltest;

namespace {

QByteArray ownMappings()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) ? maps.readAll() : QByteArray();
}

}  // namespace

TEST(RestingMemory, ShowingThePageLoadsNoDatabaseServerClient)
{
    ShellFixture f;
    const QString sample = samplepage::writeSamplePage(f.root.path());
    frmMain& main = f.load();
    ASSERT_TRUE(ShellFixture::loaded(main.OpenPageFile(sample, false)));
    QApplication::processEvents();
    const QByteArray maps = ownMappings();
    ASSERT_TRUE(maps.contains("libsheetcraft")) << "the maps cannot be read";
    // The PostgreSQL client brings TLS, Kerberos and LDAP with it.
    EXPECT_FALSE(maps.contains("/libpq.so"));
    EXPECT_FALSE(maps.contains("/libssl.so"));
}
