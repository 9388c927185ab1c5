#pragma once
// Writes a QTextDocument as RTF in the form rich-edit controls write:
//   {\rtf1\ansi\ansicpg936\deff0…{\fonttbl…}{\colortbl ;…}\viewkind4\uc1\pard… \par}
// Text outside ASCII is written as \'hh bytes of code page 936 where the code
// page has the character and as \uN with a "?" fallback otherwise. Every font
// is declared with the GB2312 charset, the code page the bytes are in.
// Pictures are written as PNG, tables as \trowd … \cell … \row.

#include "platform/Api.h"

#include <QByteArray>
#include <QString>

class QTextDocument;

namespace pw::rtf {

PW_PLATFORM_API QByteArray write(const QTextDocument& document);

// For the format dialog: plain text (paragraphs split at CR LF, CR or LF)
// as RTF in the default font, and the text of RTF with paragraphs joined by
// CR LF. Text that is not RTF is its own plain text; malformed RTF has none.
PW_PLATFORM_API QString plainTextToRtf(const QString& text);
PW_PLATFORM_API QString rtfToPlainText(const QString& rtf);

}  // namespace pw::rtf
