// pagewright-host: the stand-in host of the file store and the user manager.
#include "HostCore.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    return pwhost::runCommand(args);
}
