#pragma once
// The text form of a page that `pgtool dump` prints: one line for the page,
// one for its background picture, one per object, each child indented two
// spaces under its parent. Texts are quoted, with "\" and the quote escaped
// and control and formatting characters written as \xHH or \uHHHH, so one
// object is always one line. The password itself is never shown.

#include "sheetcraft/model/Page.h"

#include <QString>

namespace pgtool {

QString quoted(const QString& text);
QString pageDump(const pw::Ref<sheetcraft::Page>& page);

}  // namespace pgtool
