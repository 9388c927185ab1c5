#include "pagewright/shell/ProgramValues.h"

#include "platform/SystemClipboard.h"

namespace pagewright::shell {

ProgramValues& values()
{
    static ProgramValues v;
    return v;
}

int16_t registerClipboardFormat(const QString& name) { return int16_t(pw::clipboard::registerFormat(name)); }

QString clipboardMimeType(int16_t format) { return pw::clipboard::mimeTypeOf(int32_t(uint16_t(format))); }

}  // namespace pagewright::shell
