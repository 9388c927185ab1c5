#pragma once
// The input-method framework that runs beside the X keyboard (Fcitx 5 or
// Fcitx 4 on the session bus), when one does. A Chinese input method there
// is one of the framework's engines, never a keyboard group: Fcitx 5 lists
// its engines and switches between them; with its engine off the keys go
// to the keyboard's own group. Every call waits a bounded time for its
// answer, so a framework that hangs stalls the program only that long.

#include <QString>
#include <vector>
#include "platform/desktop/Api.h"

namespace pw::desktop::imframework {

struct Engine {
    QString id;    // the framework's own name, "pinyin"
    QString name;  // the name it shows people, "Pinyin"
};

// The input methods of the framework's current group in its order, its
// keyboard layouts left out; none when no framework runs.
PW_DESKTOP_API std::vector<Engine> engines();
// The id of the engine the focused program types with; "" when its engine
// is off, or no framework runs.
PW_DESKTOP_API QString activeEngine();
// Makes that engine the one the focused program types with; answers
// whether a running framework took it.
PW_DESKTOP_API bool activateEngine(const QString& id);
// Turn the engine of the focused program on (the one it used last) or off;
// answer whether a running framework was asked.
PW_DESKTOP_API bool turnEngineOn();
PW_DESKTOP_API bool turnEngineOff();

}  // namespace pw::desktop::imframework
