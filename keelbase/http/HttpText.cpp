#include "keelbase/http/HttpText.h"

#include "keelbase/storage/Compression.h"
#include "platform/Cp936.h"

#include <zlib.h>
#include <QtEndian>
#include <cmath>

namespace keelbase::http {

namespace {
// One zlib stream that inflates to exactly length bytes and is followed by
// nothing; the output never grows past length.
std::optional<QByteArray> inflateWhole(const char* in, qsizetype inSize, int32_t length)
{
    if (inSize <= 0 || quint64(inSize) > UINT32_MAX) return std::nullopt;
    QByteArray out(length, Qt::Uninitialized);
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return std::nullopt;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in));
    z.avail_in = uInt(inSize);
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(length);
    const int status = inflate(&z, Z_FINISH);
    const bool whole = status == Z_STREAM_END && z.avail_out == 0 && z.avail_in == 0;
    inflateEnd(&z);
    return whole ? std::optional<QByteArray>(out) : std::nullopt;
}
}  // namespace

std::optional<QByteArray> readHeaderBlock(const QByteArray& block, bool& compressed)
{
    compressed = false;
    if (block.isEmpty()) return std::nullopt;
    if (block[0] != '\0') return block;
    if (block.size() < 6) return std::nullopt;
    const int32_t length = qFromLittleEndian<qint32>(block.constData() + 1);
    if (length <= 0 || length > kMaxCompressedHeader) return std::nullopt;
    std::optional<QByteArray> text = inflateWhole(block.constData() + 5, block.size() - 5, length);
    if (text) compressed = true;
    return text;
}

QByteArray compressHeaderBlock(const QByteArray& text)
{
    QByteArray zlib;
    if (!Compression::fDeflate(text.constData(), text.size(), zlib)) return {};
    QByteArray block(5, '\0');
    qToLittleEndian<qint32>(qint32(text.size()), block.data() + 1);
    return block + zlib;
}

QString oneLine(QString text)
{
    // Most values hold no line break: they go back as they are, uncopied.
    if (!text.contains(u'\r') && !text.contains(u'\n')) return text;
    for (QChar& c : text)
        if (c == u'\r' || c == u'\n') c = u' ';
    return text;
}

QString trimBlanks(QStringView text)
{
    qsizetype first = 0, end = text.size();
    while (first < end && text[first] == u' ') ++first;
    while (end > first && text[end - 1] == u' ') --end;
    return text.mid(first, end - first).toString();
}

std::optional<FieldLine> splitFieldLine(QStringView line)
{
    const qsizetype colon = line.indexOf(u':');
    if (colon < 0) return std::nullopt;
    return FieldLine{trimBlanks(line.left(colon)), trimBlanks(line.mid(colon + 1))};
}

std::optional<QString> takeBoundary(QString& value)
{
    static const QString kParameter = u"; boundary="_qs;
    const qsizetype at = value.indexOf(kParameter, 0, Qt::CaseInsensitive);
    if (at < 0) return std::nullopt;
    QString boundary = value.mid(at + kParameter.size());
    boundary.remove(u'-');
    value = trimBlanks(QStringView(value).left(at));
    return boundary;
}

std::optional<HeaderLines> headerLines(const pw::Variant& block, pw::Variant& allText, bool& compressed)
{
    const std::optional<QByteArray> bytes = readHeaderBlock(bytesOf(block), compressed);
    if (!bytes) return std::nullopt;
    // Views, not a string per line; a moved text keeps its characters where they are.
    HeaderLines out{pw::cp936::decode(*bytes), {}};
    allText = pw::Variant(out.text);
    out.lines = QStringView(out.text).split(u"\r\n");
    if (out.lines.isEmpty()) return std::nullopt;
    return out;
}

bool forEachField(const QList<QStringView>& lines,
                  const std::function<bool(const QString&, const QString&, const std::optional<QString>&)>& visit)
{
    for (qsizetype i = 1; i < lines.size(); ++i) {
        std::optional<FieldLine> field = splitFieldLine(lines[i]);
        if (!field) continue;
        std::optional<QString> boundary;
        if (field->name.compare(u"Content-Type", Qt::CaseInsensitive) == 0) boundary = takeBoundary(field->value);
        if (!visit(field->name, field->value, boundary)) return false;
    }
    return true;
}

std::optional<int32_t> lenientLong(QStringView text)
{
    // The characters that count, with the skipped ones left out.
    QByteArray s;
    for (QChar c : text) {
        if (c == u' ' || c == u'\t' || c == u'\n') continue;
        if (c.unicode() > 0x7f) break;
        s.append(char(c.unicode()));
    }
    auto inRange = [](double v) -> std::optional<int32_t> {
        if (!std::isfinite(v)) return std::nullopt;
        const double r = std::nearbyint(v);  // the default mode: halves to even
        if (r < double(INT32_MIN) || r > double(INT32_MAX)) return std::nullopt;
        return int32_t(r);
    };
    if (s.size() >= 2 && s[0] == '&' && (s[1] == 'H' || s[1] == 'h' || s[1] == 'O' || s[1] == 'o')) {
        const int base = (s[1] == 'H' || s[1] == 'h') ? 16 : 8;
        uint64_t v = 0;
        for (qsizetype i = 2; i < s.size(); ++i) {
            const int d = QChar::fromLatin1(s[i]).isDigit()          ? s[i] - '0'
                          : base == 16 && std::isxdigit(uchar(s[i])) ? (std::tolower(uchar(s[i])) - 'a' + 10)
                                                                     : -1;
            if (d < 0 || d >= base) break;
            v = v * uint64_t(base) + uint64_t(d);
            if (v > 0xFFFFFFFFu) return std::nullopt;
        }
        // A radix number names the 32 bits themselves.
        return int32_t(uint32_t(v));
    }
    // The longest prefix of the form [sign] digits [. digits] [E|D [sign] digits].
    qsizetype i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    const qsizetype mantissa = i;
    while (i < s.size() && std::isdigit(uchar(s[i]))) ++i;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && std::isdigit(uchar(s[i]))) ++i;
    }
    if (i == mantissa || (i == mantissa + 1 && s[mantissa] == '.')) return 0;
    qsizetype end = i;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E' || s[i] == 'd' || s[i] == 'D')) {
        qsizetype j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
        const qsizetype digits = j;
        while (j < s.size() && std::isdigit(uchar(s[j]))) ++j;
        if (j > digits) end = j;
    }
    QByteArray number = s.left(end);
    if (end > i) number[i] = 'e';  // strtod knows no "D" exponent
    bool ok = false;
    const double value = number.toDouble(&ok);  // without any locale
    return ok ? inRange(value) : std::nullopt;
}

QByteArray bytesOf(const pw::Variant& v)
{
    return v.isArray() && v.array().elementType() == pw::vt::Byte ? v.toBytes() : QByteArray();
}

}  // namespace keelbase::http
