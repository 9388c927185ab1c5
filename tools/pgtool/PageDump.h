#pragma once
// The text form of a page that `pgtool dump` prints: one line for the page,
// one for its background picture, one per object, each child indented two
// spaces under its parent. Texts are quoted, with "\" and the quote escaped
// and control and formatting characters written as \xHH or \uHHHH, so one
// object is always one line. The password itself is never shown.

#include "sheetcraft/model/Page.h"

#include <QString>

#include <functional>

namespace pgtool {

QString quoted(const QString& text);
QString pageDump(const pw::Ref<sheetcraft::Page>& page);

// The same text handed out in pieces as it is made (lines end within a
// piece; a long text comes in several), so that no copy of it is whole.
using PageDumpSink = std::function<void(QStringView)>;
void writePageDump(const pw::Ref<sheetcraft::Page>& page, const PageDumpSink& out);

}  // namespace pgtool
