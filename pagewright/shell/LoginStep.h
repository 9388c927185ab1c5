#pragma once
// The login at start-up, one replaceable step: the login dialog
// (frmLogin.h) unless a test installs its own. No account or password is
// built in, and nothing from the environment or the command line skips a
// check.

#include <QString>

#include <memory>

namespace pagewright::shell {

struct ProgramValues;

enum class LoginAnswer { LoggedIn, Refused };

class LoginStep {
public:
    virtual ~LoginStep() = default;
    // May set the user and the start page in values.
    virtual LoginAnswer run(ProgramValues& values) = 0;
};

LoginStep& loginStep();
// Null puts the login dialog back.
void setLoginStep(std::shared_ptr<LoginStep> step);

}  // namespace pagewright::shell
