#include "platform/Cp936.h"

#include <iconv.h>
#include <QtGlobal>
#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>

namespace pw::cp936 {
namespace {

constexpr char16_t kReplacement = 0xFFFD;
constexpr char16_t kEuro = 0x20AC;

// Four-byte codes are numbered linearly: b1 0x81..0xFE, b2 0x30..0x39,
// b3 0x81..0xFE, b4 0x30..0x39. BMP characters use leads 0x81..0x84; the
// supplementary planes start at 0x90308130 and run in code point order.
constexpr uint32_t kBmpFourByteSlots = 4 * 10 * 126 * 10;
constexpr uint32_t kSupplementaryBase = 15 * 10 * 126 * 10;

// Private-use code points that glibc's GB18030 cannot encode but GB18030-2022
// (and Windows) map. Applied only where iconv left the character and the code
// free, so a newer glibc that knows them simply wins.
struct Fallback {
    char16_t codePoint;
    uint32_t packed;  // bytes, big-endian
};
constexpr Fallback kFallbacks[] = {
    {0xE78D, 0x84318236},
    {0xE78E, 0x84318237},
    {0xE78F, 0x84318238},
    {0xE790, 0x84318239},
    {0xE791, 0x84318330},
    {0xE792, 0x84318331},
    {0xE793, 0x84318332},
    {0xE794, 0x84318333},
    {0xE795, 0x84318334},
    {0xE796, 0x84318335},
    {0xE81E, 0x82359037},
    {0xE826, 0x82359038},
    {0xE82B, 0x82359039},
    {0xE82C, 0x82359130},
    {0xE832, 0x82359131},
    {0xE843, 0x82359132},
    {0xE854, 0x82359133},
    {0xE864, 0x82359134},
    // glibc gives these GBK codes to Extension B ideographs, which GB18030
    // itself encodes in four bytes.
    {0xE816, 0xFE51},
    {0xE817, 0xFE52},
    {0xE818, 0xFE53},
    {0xE831, 0xFE6C},
    {0xE83B, 0xFE76},
    {0xE855, 0xFE91},
};

// The two directions are found together (a character takes a GB18030 code
// only where code page 936 has none for it and the code is free), but each
// is kept only by a process that converts that way: reading pages decodes,
// and most of the encoding is of ASCII.
struct DecodeTables {
    std::array<char16_t, 0x10000> doubleByte{};          // (lead << 8 | trail) -> char, 0 = invalid
    std::array<char16_t, kBmpFourByteSlots> fourByte{};  // linear index -> char, 0 = invalid
};
struct EncodeTable {
    // BMP code point -> bytes packed big-endian; 0 = no code. One-byte values
    // are <= 0xFF, two-byte values <= 0xFFFF, four-byte values have lead >= 0x81.
    std::array<uint32_t, 0x10000> encoded{};
};
struct Tables {
    DecodeTables& decoding;
    EncodeTable& encoding;
};

uint32_t linearIndex(uint32_t b1, uint32_t b2, uint32_t b3, uint32_t b4)
{
    return (((b1 - 0x81) * 10 + (b2 - 0x30)) * 126 + (b3 - 0x81)) * 10 + (b4 - 0x30);
}

uint32_t fourByteCode(uint32_t linear)
{
    const uint32_t b4 = 0x30 + linear % 10;
    linear /= 10;
    const uint32_t b3 = 0x81 + linear % 126;
    linear /= 126;
    const uint32_t b2 = 0x30 + linear % 10;
    const uint32_t b1 = 0x81 + linear / 10;
    return b1 << 24 | b2 << 16 | b3 << 8 | b4;
}

class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter()
    {
        if (valid()) iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // Converts the whole input; returns the bytes written, or -1 if any of it
    // failed.
    int run(const unsigned char* in, size_t inSize, unsigned char* out, size_t outSize)
    {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char* inPtr = reinterpret_cast<char*>(const_cast<unsigned char*>(in));
        char* outPtr = reinterpret_cast<char*>(out);
        size_t outLeft = outSize;
        if (iconv(cd_, &inPtr, &inSize, &outPtr, &outLeft) == static_cast<size_t>(-1) || inSize != 0) return -1;
        return static_cast<int>(outSize - outLeft);
    }

private:
    iconv_t cd_;
};

uint32_t pack(const unsigned char* bytes, int size)
{
    uint32_t value = 0;
    for (int i = 0; i < size; ++i) value = value << 8 | bytes[i];
    return value;
}

// Claims a code for a BMP character unless the code is taken or malformed.
void assign(Tables& t, char16_t codePoint, uint32_t packed)
{
    if (packed >= 0x81000000) {
        const uint32_t linear = linearIndex(packed >> 24, packed >> 16 & 0xFF, packed >> 8 & 0xFF, packed & 0xFF);
        if (linear >= kBmpFourByteSlots || t.decoding.fourByte[linear] != 0) return;
        t.decoding.fourByte[linear] = codePoint;
    } else if (packed >= 0x8140 && packed <= 0xFFFF) {
        if (t.decoding.doubleByte[packed] != 0) return;
        t.decoding.doubleByte[packed] = codePoint;
    } else {
        return;
    }
    t.encoding.encoded[codePoint] = packed;
}

void buildTables(Tables* t)
{
    t->encoding.encoded[kEuro] = 0x80;

    Converter fromCp936("UTF-16LE", "CP936");
    Converter toCp936("CP936", "UTF-16LE");
    Converter toGb18030("GB18030", "UTF-16LE");
    if (!fromCp936.valid() || !toCp936.valid() || !toGb18030.valid()) {
        qWarning("cp936: iconv lacks CP936 or GB18030; only ASCII and the euro sign are available");
        return;
    }

    unsigned char out[16];
    for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
        for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
            const unsigned char in[2] = {static_cast<unsigned char>(lead), static_cast<unsigned char>(trail)};
            if (trail == 0x7F || fromCp936.run(in, 2, out, sizeof out) != 2) continue;
            const char16_t unit = static_cast<char16_t>(out[0] | out[1] << 8);
            if (!QChar::isSurrogate(unit)) t->decoding.doubleByte[lead << 8 | trail] = unit;
        }
    }

    // Code page 936 first: GB18030 codes are only taken by characters it lacks,
    // and only where they do not collide with a CP936 code.
    for (uint32_t cp = 0x80; cp <= 0xFFFF; ++cp) {
        if (QChar::isSurrogate(cp) || cp == kEuro) continue;
        const unsigned char in[2] = {static_cast<unsigned char>(cp & 0xFF), static_cast<unsigned char>(cp >> 8)};
        if (toCp936.run(in, 2, out, sizeof out) == 2) {
            const uint32_t code = pack(out, 2);
            // Skip best-fit answers that would not decode back.
            if (t->decoding.doubleByte[code] == cp) {
                t->encoding.encoded[cp] = code;
                continue;
            }
        }
        const int size = toGb18030.run(in, 2, out, sizeof out);
        if (size == 2 || size == 4) assign(*t, static_cast<char16_t>(cp), pack(out, size));
    }

    for (const Fallback& f : kFallbacks) {
        if (t->encoding.encoded[f.codePoint] == 0) assign(*t, f.codePoint, f.packed);
    }
}

std::atomic<bool> cp936TablesBuilt{false};

// Each built on the first character outside ASCII converted its way: a
// process that only ever converts ASCII never holds them. Never destroyed:
// a thread may still convert text while the process ends.
const DecodeTables& decodeTables()
{
    static const DecodeTables& instance = []() -> const DecodeTables& {
        auto kept = std::make_unique<DecodeTables>();
        const auto scratch = std::make_unique<EncodeTable>();
        Tables t{*kept, *scratch};
        buildTables(&t);
        cp936TablesBuilt = true;
        return *kept.release();
    }();
    return instance;
}

const EncodeTable& encodeTable()
{
    static const EncodeTable& instance = []() -> const EncodeTable& {
        auto kept = std::make_unique<EncodeTable>();
        const auto scratch = std::make_unique<DecodeTables>();
        Tables t{*scratch, *kept};
        buildTables(&t);
        cp936TablesBuilt = true;
        return *kept.release();
    }();
    return instance;
}

char* putPacked(char* out, uint32_t packed)
{
    if (packed > 0xFFFF) {
        *out++ = static_cast<char>(packed >> 24);
        *out++ = static_cast<char>(packed >> 16);
    }
    if (packed > 0xFF) *out++ = static_cast<char>(packed >> 8);
    *out++ = static_cast<char>(packed);
    return out;
}

// Appended texts are encoded this many units at a time into room for their
// longest bytes, so the spare room stays small for long texts.
constexpr qsizetype kEncodeBlock = 4096;

}  // namespace

QByteArray encode(const QString& text)
{
    QByteArray out;
    encodeAppend(out, text);
    return out;
}

void encodeAppend(QByteArray& out, QStringView text, char16_t loneSurrogate)
{
    qsizetype i = 0;
    while (i < text.size()) {
        qsizetype stop = std::min(text.size(), i + kEncodeBlock);
        // A pair stays within one block.
        if (stop < text.size() && text[stop - 1].isHighSurrogate()) ++stop;
        const qsizetype start = out.size();
        out.resize(start + (stop - i) * 4);
        char* const end = encodeTo(out.data() + start, text.sliced(i, stop - i), loneSurrogate);
        out.truncate(end - out.constData());
        i = stop;
    }
}

namespace {
// Whether the four units at units are all ASCII.
bool fourAscii(const char16_t* units)
{
    uint64_t four;
    std::memcpy(&four, units, 8);
    return (four & 0xFF80FF80FF80FF80u) == 0;
}
}  // namespace

char* encodeTo(char* out, QStringView text, char16_t loneSurrogate)
{
    const char16_t* units = text.utf16();
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size;) {
        // Runs of ASCII, the most of most texts, four units at a time.
        while (size - i >= 4 && fourAscii(units + i)) {
            for (int k = 0; k < 4; ++k) out[k] = static_cast<char>(units[i + k]);
            out += 4;
            i += 4;
        }
        if (i == size) break;
        char16_t unit = units[i++];
        if (unit < 0x80) {
            *out++ = static_cast<char>(unit);
            continue;
        }
        if (QChar::isHighSurrogate(unit) && i < size && QChar::isLowSurrogate(units[i])) {
            const char32_t cp = QChar::surrogateToUcs4(unit, units[i++]);
            out = putPacked(out, fourByteCode(kSupplementaryBase + (cp - 0x10000)));
            continue;
        }
        if (QChar::isSurrogate(unit)) unit = loneSurrogate;
        const uint32_t packed = unit < 0x80 ? unit : encodeTable().encoded[unit];
        out = putPacked(out, packed != 0 ? packed : '?');
    }
    return out;
}

qsizetype encodedSize(QStringView text, char16_t loneSurrogate)
{
    const char16_t* units = text.utf16();
    const qsizetype size = text.size();
    qsizetype bytes = 0;
    for (qsizetype i = 0; i < size;) {
        while (size - i >= 4 && fourAscii(units + i)) {
            bytes += 4;
            i += 4;
        }
        if (i == size) break;
        char16_t unit = units[i++];
        if (unit < 0x80) {
            ++bytes;
            continue;
        }
        if (QChar::isHighSurrogate(unit) && i < size && QChar::isLowSurrogate(units[i])) {
            ++i;
            bytes += 4;
            continue;
        }
        if (QChar::isSurrogate(unit)) unit = loneSurrogate;
        const uint32_t packed = unit < 0x80 ? unit : encodeTable().encoded[unit];
        bytes += packed > 0xFFFF ? 4 : packed > 0xFF ? 2 : 1;
    }
    return bytes;
}

QString decode(const char* data, qsizetype size)
{
    // Every unit comes from at least one byte.
    QString out(size, Qt::Uninitialized);
    qsizetype used = 0;
    out.truncate(decodeTo(reinterpret_cast<char16_t*>(out.data()), data, size, true, used));
    return out;
}

qsizetype decodeTo(char16_t* out, const char* data, qsizetype size, bool last, qsizetype& used)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    char16_t* p = out;
    qsizetype i = 0;
    const qsizetype limit = last ? size : size - (kLongestSequence - 1);
    while (i < limit) {
        // Runs of ASCII, the most of most texts, eight bytes at a time.
        while (size - i >= 8) {
            uint64_t eight;
            std::memcpy(&eight, bytes + i, 8);
            if (eight & 0x8080808080808080u) break;
            for (int k = 0; k < 8; ++k) p[k] = bytes[i + k];
            p += 8;
            i += 8;
        }
        if (i >= limit) break;
        const uint32_t b1 = bytes[i];
        if (b1 < 0x80) {
            *p++ = static_cast<char16_t>(b1);
            ++i;
            continue;
        }
        if (b1 == 0x80) {
            *p++ = kEuro;
            ++i;
            continue;
        }
        if (b1 <= 0xFE && i + 1 < size) {
            const uint32_t b2 = bytes[i + 1];
            if (b2 >= 0x40) {
                if (const char16_t unit = decodeTables().doubleByte[b1 << 8 | b2]; unit != 0) {
                    *p++ = unit;
                    i += 2;
                    continue;
                }
            } else if (b2 >= 0x30 && b2 <= 0x39 && i + 3 < size) {
                const uint32_t b3 = bytes[i + 2];
                const uint32_t b4 = bytes[i + 3];
                if (b3 >= 0x81 && b3 <= 0xFE && b4 >= 0x30 && b4 <= 0x39) {
                    const uint32_t linear = linearIndex(b1, b2, b3, b4);
                    if (linear < kBmpFourByteSlots) {
                        if (const char16_t unit = decodeTables().fourByte[linear]; unit != 0) {
                            *p++ = unit;
                            i += 4;
                            continue;
                        }
                    } else if (linear >= kSupplementaryBase && linear - kSupplementaryBase <= 0xFFFFF) {
                        const char32_t cp = 0x10000 + (linear - kSupplementaryBase);
                        *p++ = QChar::highSurrogate(cp);
                        *p++ = QChar::lowSurrogate(cp);
                        i += 4;
                        continue;
                    }
                }
            }
        }
        *p++ = kReplacement;
        ++i;
    }
    used = i;
    return p - out;
}

QString decode(const QByteArray& bytes) { return decode(bytes.constData(), bytes.size()); }

bool tablesBuilt() { return cp936TablesBuilt; }

}  // namespace pw::cp936
