#include "pagewright/shell/DialogSeams.h"

namespace pagewright::shell {

LaterDialogs& laterDialogs()
{
    static LaterDialogs hooks;
    return hooks;
}

HostedControlMakers& hostedControlMakers()
{
    static HostedControlMakers makers;
    return makers;
}

QString& explorerDragNodeKey()
{
    static QString key;
    return key;
}

}  // namespace pagewright::shell
