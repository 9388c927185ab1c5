#include "pagewright/shell/LoginStep.h"

#include "pagewright/shell/ProgramValues.h"

#include <pwd.h>
#include <unistd.h>

namespace pagewright::shell {

namespace {

std::shared_ptr<LoginStep>& installedStep()
{
    static std::shared_ptr<LoginStep> step = std::make_shared<LocalAccountLogin>();
    return step;
}

}  // namespace

LoginAnswer LocalAccountLogin::run(ProgramValues& v)
{
    const passwd* account = ::getpwuid(::getuid());
    v.userName = account ? QString::fromLocal8Bit(account->pw_name) : QString::number(::getuid());
    v.startPageName.clear();
    return LoginAnswer::LoggedIn;
}

LoginStep& loginStep() { return *installedStep(); }

void setLoginStep(std::shared_ptr<LoginStep> step)
{
    installedStep() = step ? std::move(step) : std::make_shared<LocalAccountLogin>();
}

}  // namespace pagewright::shell
