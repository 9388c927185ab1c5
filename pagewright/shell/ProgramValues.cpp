#include "pagewright/shell/ProgramValues.h"

#include <QStringList>

namespace pagewright::shell {

namespace {

QStringList& clipboardNames()
{
    static QStringList names;
    return names;
}

}  // namespace

ProgramValues& values()
{
    static ProgramValues v;
    return v;
}

int16_t registerClipboardFormat(const QString& name)
{
    QStringList& names = clipboardNames();
    qsizetype at = names.indexOf(name);
    if (at < 0) {
        names << name;
        at = names.size() - 1;
    }
    return int16_t(0xC000 + at);
}

QString clipboardMimeType(int16_t format)
{
    const int at = int(uint16_t(format)) - 0xC000;
    const QStringList& names = clipboardNames();
    return at >= 0 && at < names.size() ? QStringLiteral("application/x-pagewright-") + names[at].toLower() : QString();
}

}  // namespace pagewright::shell
