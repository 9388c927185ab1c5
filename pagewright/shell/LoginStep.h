#pragma once
// The login at start-up, one replaceable step. The default takes the
// operating-system account that runs the program, asks nothing and leaves
// the start page empty; the login dialog replaces it when it lands. No
// account or password is built in, and nothing from the environment or the
// command line skips a check.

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

class LocalAccountLogin : public LoginStep {
public:
    LoginAnswer run(ProgramValues& values) override;
};

LoginStep& loginStep();
void setLoginStep(std::shared_ptr<LoginStep> step);

}  // namespace pagewright::shell
