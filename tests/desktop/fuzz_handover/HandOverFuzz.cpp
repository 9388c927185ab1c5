/*
 * Checks one input against the hand-over reader's rules and ends the process through abort when
 * one is broken. run compares the whole read with its encoding and then with shorter prefixes;
 * seeds supplies well-formed and malformed starting inputs.
 */
#include "HandOverFuzz.h"

#include "platform/desktop/SingleInstance.h"

#include <cstdlib>

namespace handoverfuzz {

using namespace pw::desktop::instance;

void run(const uint8_t* data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const FrameRead whole = readHandOver(bytes);
    if (whole.status == FrameStatus::Complete && encodeHandOver(whole.text) != bytes) std::abort();
    // The receiver reads the growing buffer: a prefix of a complete frame is
    // never complete itself.
    for (qsizetype cut = 0; cut < bytes.size() && cut < 64; ++cut)
        if (whole.status == FrameStatus::Complete && readHandOver(bytes.first(cut)).status == FrameStatus::Complete)
            std::abort();
}

std::vector<QByteArray> seeds()
{
    // The last seed's count of 3 matches its body, so its bad UTF-8 is what is left to refuse.
    return {encodeHandOver(QString()), encodeHandOver(QStringLiteral("/tmp/a b/页.pg")),
            encodeHandOver(QStringLiteral("/home/user/x.pgst")), QByteArray("\xFF\xFF\xFF\xFF", 4) + "x",
            QByteArray("\x03\x00\x00\x00\xC3\x28\x41", 7)};
}

}  // namespace handoverfuzz
