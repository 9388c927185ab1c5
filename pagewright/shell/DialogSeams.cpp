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

}  // namespace pagewright::shell
