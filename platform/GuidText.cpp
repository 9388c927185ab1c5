/*
 * Writes GUIDs in upper case, which QUuid's own text is not.
 */
#include "platform/GuidText.h"

namespace pw {

QString guidText(const QUuid& guid) { return guid.toString(QUuid::WithBraces).toUpper(); }

QString newGuidText() { return guidText(QUuid::createUuid()); }

}  // namespace pw
