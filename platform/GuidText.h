#pragma once
// The project's one text form of a GUID: "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}",
// 38 characters, braces, upper-case hexadecimal, every field zero-padded.

#include "platform/Api.h"

#include <QString>
#include <QUuid>

namespace pw {

PW_PLATFORM_API QString guidText(const QUuid& guid);
// A new random GUID in that form.
PW_PLATFORM_API QString newGuidText();

}  // namespace pw
