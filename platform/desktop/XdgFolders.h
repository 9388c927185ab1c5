#pragma once
// The per-user base folders of the freedesktop base-directory rules: the
// variable when it holds an absolute path, else the folder under home.

#include <QString>
#include "platform/desktop/Api.h"

namespace pw::desktop::xdg {

// $XDG_CONFIG_HOME, or ~/.config.
PW_DESKTOP_API QString configHome();
// $XDG_DATA_HOME, or ~/.local/share.
PW_DESKTOP_API QString dataHome();
// The program's own folder in the config home: every settings file lives here.
PW_DESKTOP_API QString programConfigFolder();

}  // namespace pw::desktop::xdg
