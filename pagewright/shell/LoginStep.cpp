/*
 * Keeps the program's one login step, a DialogLogin until another is installed; installing may
 * destroy the old one, so don't hold loginStep()'s reference across it.
 */
#include "pagewright/shell/LoginStep.h"

#include "pagewright/shell/frmLogin.h"

namespace pagewright::shell {

namespace {

std::shared_ptr<LoginStep>& installedStep()
{
    static std::shared_ptr<LoginStep> step = std::make_shared<DialogLogin>();
    return step;
}

}  // namespace

LoginStep& loginStep() { return *installedStep(); }

void setLoginStep(std::shared_ptr<LoginStep> step)
{
    installedStep() = step ? std::move(step) : std::make_shared<DialogLogin>();
}

}  // namespace pagewright::shell
