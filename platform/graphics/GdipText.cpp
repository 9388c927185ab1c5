#include "platform/graphics/GdipText.h"

#include "platform/graphics/GdipCommon.h"
#include "platform/graphics/GdipDraw.h"
#include "platform/graphics/GdipGraphics.h"
#include "platform/graphics/GdipMatrix.h"
#include "platform/graphics/GdipPaint.h"
#include "platform/graphics/GdipPath.h"
#include "platform/graphics/TextLayout.h"
#include "platform/graphics/TextSize.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QPainter>
#include <QRawFont>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace pw::gdip {

using gfx::Kind;

namespace {
Handle addFamily(const QString& name, const QString& qtFamily)
{
    auto f = std::make_shared<FontFamily>();
    f->name = name;
    f->qtFamily = qtFamily;
    return table().add(Kind::FontFamily, std::move(f));
}
}  // namespace

qreal Font::pixelSize(qreal pagePixels) const { return emSize * (unit == Unit::World ? pagePixels : unitSize(unit)); }

QFont Font::qtFont(qreal pagePixels, qreal scale) const
{
    std::lock_guard lock(made_.mutex);
    if (made_.pagePixels == pagePixels && made_.scale == scale) return made_.font;
    QFont f(family ? family->qtFamily : QString());
    f.setPixelSize(std::max(1, gfx::roundedTextPixels(pixelSize(pagePixels) * scale)));
    f.setBold(style & 1);
    f.setItalic(style & 2);
    f.setUnderline(style & 4);
    f.setStrikeOut(style & 8);
    made_.pagePixels = pagePixels;
    made_.scale = scale;
    made_.font = f;
    return f;
}

std::shared_ptr<Font> findFont(Handle h) { return table().get<Font>(h, Kind::Font); }

QString resolveFamily(const QString& name)
{
    static const struct {
        const char16_t* face;
        const char* family;
    } kFaces[] = {
        {u"宋体", "Noto Serif CJK SC"},
        {u"SimSun", "Noto Serif CJK SC"},
        {u"新宋体", "Noto Serif CJK SC"},
        {u"NSimSun", "Noto Serif CJK SC"},
        {u"仿宋", "Noto Serif CJK SC"},
        {u"FangSong", "Noto Serif CJK SC"},
        {u"楷体", "Noto Serif CJK SC"},
        {u"KaiTi", "Noto Serif CJK SC"},
        {u"黑体", "Noto Sans CJK SC"},
        {u"SimHei", "Noto Sans CJK SC"},
        {u"微软雅黑", "Noto Sans CJK SC"},
        {u"Microsoft YaHei", "Noto Sans CJK SC"},
        // The Latin core faces onto their metric-compatible Liberation faces.
        {u"Arial", "Liberation Sans"},
        {u"Times New Roman", "Liberation Serif"},
        {u"Courier New", "Liberation Mono"},
    };
    // The program adds no fonts while it runs, so a face found once stays
    // found: each name is looked up in the font database once, not at every
    // font made for a drawing.
    static std::mutex mutex;
    static QHash<QString, QString> found;
    const QString wanted = name.trimmed();
    {
        std::lock_guard lock(mutex);
        if (const auto known = found.constFind(wanted); known != found.cend()) return *known;
    }
    QString target = wanted;
    for (const auto& f : kFaces)
        if (wanted.compare(QString::fromUtf16(f.face), Qt::CaseInsensitive) == 0) target = QLatin1String(f.family);
    for (const QString& family : QFontDatabase::families())
        if (family.compare(target, Qt::CaseInsensitive) == 0) {
            std::lock_guard lock(mutex);
            found.insert(wanted, family);
            return family;
        }
    return {};
}

namespace {
bool isCollection(Handle collection)
{
    return collection == 0 || table().get<gfx::Entry>(collection, Kind::FontCollection) != nullptr;
}
}  // namespace

Status newInstalledFontCollection(Handle& collection)
{
    PW_GDIP_STARTED();
    collection = installedFontCollection();
    return Status::Ok;
}

Status getFontCollectionFamilyCount(Handle collection, int32_t& count)
{
    PW_GDIP_STARTED();
    count = 0;
    if (!isCollection(collection)) return Status::InvalidParameter;
    count = int32_t(QFontDatabase::families().size());
    return Status::Ok;
}

Status getFontCollectionFamilyList(Handle collection, std::span<Handle> families, int32_t& found)
{
    PW_GDIP_STARTED();
    found = 0;
    if (!isCollection(collection) || families.empty()) return Status::InvalidParameter;
    const QStringList installed = QFontDatabase::families();
    for (const QString& name : installed) {
        if (size_t(found) == families.size()) break;
        families[size_t(found++)] = addFamily(name, name);
    }
    return Status::Ok;
}

Status createFontFamilyFromName(const QString& name, Handle collection, Handle& family)
{
    PW_GDIP_STARTED();
    family = 0;
    if (!isCollection(collection)) return Status::InvalidParameter;
    const QString qtFamily = resolveFamily(name);
    if (qtFamily.isEmpty()) return Status::FontFamilyNotFound;
    family = addFamily(name, qtFamily);
    return Status::Ok;
}

namespace {
Status genericFamily(const char* fontconfigName, Handle& family)
{
    PW_GDIP_STARTED();
    const QString qtFamily = QFontInfo(QFont(QLatin1String(fontconfigName))).family();
    family = addFamily(qtFamily, qtFamily);
    return Status::Ok;
}
}  // namespace

Status getGenericFontFamilySansSerif(Handle& family) { return genericFamily("sans-serif", family); }

Status getGenericFontFamilySerif(Handle& family) { return genericFamily("serif", family); }

Status getGenericFontFamilyMonospace(Handle& family) { return genericFamily("monospace", family); }

Status getFamilyName(Handle h, QString& name)
{
    return withEntry<FontFamily>(h, Kind::FontFamily, [&](FontFamily& f) {
        name = f.name;
        return Status::Ok;
    });
}

Status cloneFontFamily(Handle h, Handle& clone)
{
    clone = 0;
    return withEntry<FontFamily>(h, Kind::FontFamily, [&](FontFamily& f) {
        clone = addFamily(f.name, f.qtFamily);
        return Status::Ok;
    });
}

Status deleteFontFamily(Handle h) { return removeEntry(h, Kind::FontFamily); }

namespace {
QFont styled(const QString& qtFamily, int32_t style)
{
    QFont f(qtFamily);
    f.setBold(style & 1);
    f.setItalic(style & 2);
    return f;
}

template <class T>
T bigEndianAt(const QByteArray& table, qsizetype at)
{
    return qFromBigEndian<T>(table.constData() + at);
}

DesignMetrics metricsOf(const QString& qtFamily, int32_t style)
{
    const QRawFont raw = QRawFont::fromFont(styled(qtFamily, style));
    if (!raw.isValid()) return {};
    DesignMetrics m;
    const qreal em = raw.unitsPerEm();
    m.emHeight = uint16_t(em);
    const QByteArray os2 = raw.fontTable("OS/2"), hhea = raw.fontTable("hhea");
    if (os2.size() >= 78) {
        m.cellAscent = bigEndianAt<uint16_t>(os2, 74);
        m.cellDescent = bigEndianAt<uint16_t>(os2, 76);
    } else {
        const qreal scale = em / raw.pixelSize();
        m.cellAscent = uint16_t(qRound(raw.ascent() * scale));
        m.cellDescent = uint16_t(qRound(raw.descent() * scale));
    }
    int line = m.cellAscent + m.cellDescent;
    if (hhea.size() >= 10)
        line = std::max(line,
                        bigEndianAt<int16_t>(hhea, 4) - bigEndianAt<int16_t>(hhea, 6) + bigEndianAt<int16_t>(hhea, 8));
    m.lineSpacing = uint16_t(std::min(line, 0xFFFF));
    return m;
}

bool knownStyle(int32_t style) { return style >= 0 && style <= 15; }
}  // namespace

Status getDesignMetrics(Handle h, int32_t style, DesignMetrics& metrics)
{
    return withEntry<FontFamily>(h, Kind::FontFamily, [&](FontFamily& f) {
        if (!knownStyle(style)) return Status::InvalidParameter;
        metrics = metricsOf(f.qtFamily, style);
        return metrics.emHeight ? Status::Ok : Status::GenericError;
    });
}

Status isStyleAvailable(Handle h, int32_t style, bool& available)
{
    return withEntry<FontFamily>(h, Kind::FontFamily, [&](FontFamily&) {
        available = knownStyle(style);
        return Status::Ok;
    });
}

Status createFont(Handle familyHandle, float emSize, int32_t style, Unit unit, Handle& font)
{
    PW_GDIP_STARTED();
    font = 0;
    auto family = table().get<FontFamily>(familyHandle, Kind::FontFamily);
    if (!family || !(emSize > 0) || !std::isfinite(emSize) || unit == Unit::Display || int32_t(unit) < 0 ||
        int32_t(unit) > 6 || style < 0 || style > 15)
        return Status::InvalidParameter;
    auto f = std::make_shared<Font>();
    f->family = std::move(family);
    f->emSize = emSize;
    f->style = style;
    f->unit = unit;
    font = table().add(Kind::Font, std::move(f));
    return Status::Ok;
}

Status createFontFromLogfont(const gdi::LogFont& logFont, Handle& font)
{
    PW_GDIP_STARTED();
    font = 0;
    auto family = std::make_shared<FontFamily>();
    family->name = logFont.faceName;
    family->qtFamily = resolveFamily(logFont.faceName);
    if (family->qtFamily.isEmpty()) family->qtFamily = QFontInfo(QFont(QStringLiteral("sans-serif"))).family();
    auto f = std::make_shared<Font>();
    f->family = std::move(family);
    f->unit = Unit::World;
    f->style = (logFont.weight >= 600 ? 1 : 0) | (logFont.italic ? 2 : 0) | (logFont.underline ? 4 : 0) |
               (logFont.strikeOut ? 8 : 0);
    if (logFont.height < 0) {
        f->emSize = float(-qint64(logFont.height));
    } else {
        // A cell height: the em is the cell less its internal leading.
        const qreal cell = logFont.height ? logFont.height : 12;
        QFont probe(f->family->qtFamily);
        probe.setPixelSize(100);
        const QFontMetricsF metrics(probe);
        f->emSize = float(cell * 100 / std::max<qreal>(1, metrics.ascent() + metrics.descent()));
    }
    font = table().add(Kind::Font, std::move(f));
    return Status::Ok;
}

Status createFontFromDC(Handle dc, Handle& font)
{
    PW_GDIP_STARTED();
    font = 0;
    auto d = gdi::dc(dc);
    gdi::LogFont logFont;
    if (!d || !gdi::getObject(d->font, logFont)) return Status::InvalidParameter;
    return createFontFromLogfont(logFont, font);
}

Status getLogFont(Handle fontHandle, Handle graphics, gdi::LogFont& logFont)
{
    PW_GDIP_STARTED();
    auto f = findFont(fontHandle);
    auto g = findGraphics(graphics);
    if (!f || !g) return Status::InvalidParameter;
    const qreal worldScale = std::sqrt(std::abs(g->world.determinant()));
    logFont = gdi::LogFont();
    logFont.height = -gfx::roundedTextPixels(f->pixelSize(g->pagePixels()) * (worldScale > 0 ? worldScale : 1));
    logFont.weight = f->style & 1 ? 700 : 400;
    logFont.italic = f->style & 2 ? 1 : 0;
    logFont.underline = f->style & 4 ? 1 : 0;
    logFont.strikeOut = f->style & 8 ? 1 : 0;
    logFont.charSet = 1;  // DEFAULT_CHARSET
    logFont.faceName = f->family->name.left(31);
    return Status::Ok;
}

namespace {
// The line spacing of a font in ems.
qreal lineInEms(const Font& f)
{
    const DesignMetrics m = metricsOf(f.family->qtFamily, f.style);
    return m.emHeight ? qreal(m.lineSpacing) / m.emHeight : 1;
}
}  // namespace

Status getFontHeightGivenDPI(Handle h, float dpi, float& height)
{
    return withEntry<Font>(h, Kind::Font, [&](Font& f) {
        const qreal pixels = f.unit == Unit::World || f.unit == Unit::Pixel ? f.emSize : f.pixelSize(1) * dpi / 96;
        height = float(pixels * lineInEms(f));
        return Status::Ok;
    });
}

Status getFontHeight(Handle h, Handle graphics, float& height)
{
    PW_GDIP_STARTED();
    auto f = findFont(h);
    auto g = findGraphics(graphics);
    if (!f || !g) return Status::InvalidParameter;
    const qreal page = g->pagePixels();
    height = float(f->pixelSize(page) / page * lineInEms(*f));
    return Status::Ok;
}

Status getFontSize(Handle h, float& size)
{
    return withEntry<Font>(h, Kind::Font, [&](Font& f) {
        size = f.emSize;
        return Status::Ok;
    });
}

Status getFontStyle(Handle h, int32_t& style)
{
    return withEntry<Font>(h, Kind::Font, [&](Font& f) {
        style = f.style;
        return Status::Ok;
    });
}

Status getFontUnit(Handle h, Unit& unit)
{
    return withEntry<Font>(h, Kind::Font, [&](Font& f) {
        unit = f.unit;
        return Status::Ok;
    });
}

Status getFamily(Handle h, Handle& family)
{
    family = 0;
    return withEntry<Font>(h, Kind::Font, [&](Font& f) {
        family = addFamily(f.family->name, f.family->qtFamily);
        return Status::Ok;
    });
}

Status cloneFont(Handle h, Handle& clone) { return cloneEntry<Font>(h, Kind::Font, clone); }

Status deleteFont(Handle h) { return removeEntry(h, Kind::Font); }

Status createStringFormat(uint32_t flags, int32_t language, Handle& format)
{
    PW_GDIP_STARTED();
    auto f = std::make_shared<StringFormat>();
    f->flags = flags;
    f->language = language;
    format = table().add(Kind::StringFormat, std::move(f));
    return Status::Ok;
}

Status stringFormatGetGenericDefault(Handle& format) { return createStringFormat(0, 0, format); }

Status stringFormatGetGenericTypographic(Handle& format)
{
    const Status s = createStringFormat(0x6004, 0, format);
    if (s == Status::Ok) {
        auto f = table().get<StringFormat>(format, Kind::StringFormat);
        f->trimming = 0;
        f->endPadding = false;
    }
    return s;
}

namespace {
// One setting of a format: set within 0 to highest, else 2; get.
Status setSetting(Handle h, int32_t StringFormat::*field, int32_t value, int32_t highest)
{
    return withEntry<StringFormat>(h, Kind::StringFormat, [&](StringFormat& f) {
        if (value < 0 || value > highest) return Status::InvalidParameter;
        f.*field = value;
        return Status::Ok;
    });
}

Status getSetting(Handle h, int32_t StringFormat::*field, int32_t& value)
{
    return withEntry<StringFormat>(h, Kind::StringFormat, [&](StringFormat& f) {
        value = f.*field;
        return Status::Ok;
    });
}
}  // namespace

Status setStringFormatAlign(Handle h, int32_t alignment)
{
    return setSetting(h, &StringFormat::alignment, alignment, 2);
}

Status getStringFormatAlign(Handle h, int32_t& alignment) { return getSetting(h, &StringFormat::alignment, alignment); }

Status setStringFormatLineAlign(Handle h, int32_t alignment)
{
    return setSetting(h, &StringFormat::lineAlignment, alignment, 2);
}

Status getStringFormatLineAlign(Handle h, int32_t& alignment)
{
    return getSetting(h, &StringFormat::lineAlignment, alignment);
}

Status setStringFormatTrimming(Handle h, int32_t trimming)
{
    return setSetting(h, &StringFormat::trimming, trimming, 5);
}

Status getStringFormatTrimming(Handle h, int32_t& trimming) { return getSetting(h, &StringFormat::trimming, trimming); }

Status setStringFormatHotkeyPrefix(Handle h, int32_t prefix)
{
    return setSetting(h, &StringFormat::hotkeyPrefix, prefix, 2);
}

Status getStringFormatHotkeyPrefix(Handle h, int32_t& prefix)
{
    return getSetting(h, &StringFormat::hotkeyPrefix, prefix);
}

Status setStringFormatDigitSubstitution(Handle h, int32_t language, int32_t method)
{
    return withEntry<StringFormat>(h, Kind::StringFormat, [&](StringFormat& f) {
        if (method < 0 || method > 3 || language < 0 || language > 0xFFFF) return Status::InvalidParameter;
        f.digitLanguage = language;
        f.digitMethod = method;
        return Status::Ok;
    });
}

Status getStringFormatDigitSubstitution(Handle h, int32_t& language, int32_t& method)
{
    return withEntry<StringFormat>(h, Kind::StringFormat, [&](StringFormat& f) {
        language = f.digitLanguage;
        method = f.digitMethod;
        return Status::Ok;
    });
}

Status setStringFormatTabStops(Handle h, float firstTabOffset, std::span<const float> stops)
{
    return withEntry<StringFormat>(h, Kind::StringFormat, [&](StringFormat& f) {
        const auto bad = [](float x) { return !std::isfinite(x); };
        if (bad(firstTabOffset) || std::any_of(stops.begin(), stops.end(), bad)) return Status::InvalidParameter;
        f.firstTabOffset = firstTabOffset;
        f.tabStops.assign(stops.begin(), stops.end());
        return Status::Ok;
    });
}

Status getStringFormatTabStopCount(Handle h, int32_t& count)
{
    return withEntry<StringFormat>(h, Kind::StringFormat, [&](StringFormat& f) {
        count = int32_t(f.tabStops.size());
        return Status::Ok;
    });
}

Status getStringFormatTabStops(Handle h, float& firstTabOffset, std::span<float> stops)
{
    return withEntry<StringFormat>(h, Kind::StringFormat, [&](StringFormat& f) {
        if (stops.size() > f.tabStops.size()) return Status::InvalidParameter;
        firstTabOffset = f.firstTabOffset;
        std::copy_n(f.tabStops.begin(), stops.size(), stops.begin());
        return Status::Ok;
    });
}

Status getStringFormatMeasurableCharacterRangeCount(Handle h, int32_t& count)
{
    return withEntry<StringFormat>(h, Kind::StringFormat, [&](StringFormat&) {
        count = 0;
        return Status::Ok;
    });
}

Status setStringFormatFlags(Handle h, uint32_t flags)
{
    return withEntry<StringFormat>(h, Kind::StringFormat, [&](StringFormat& f) {
        f.flags = flags;
        return Status::Ok;
    });
}

Status getStringFormatFlags(Handle h, uint32_t& flags)
{
    return withEntry<StringFormat>(h, Kind::StringFormat, [&](StringFormat& f) {
        flags = f.flags;
        return Status::Ok;
    });
}

Status cloneStringFormat(Handle h, Handle& clone) { return cloneEntry<StringFormat>(h, Kind::StringFormat, clone); }

Status deleteStringFormat(Handle h) { return removeEntry(h, Kind::StringFormat); }

namespace {
// The text a length names: −1 up to the first zero character, else that
// many characters (false past the text).
bool textOf(const QString& text, int32_t length, QString& out)
{
    if (length < -1 || length > text.size()) return false;
    out = length < 0 ? text.left(text.indexOf(QChar(0)) < 0 ? text.size() : text.indexOf(QChar(0))) : text.left(length);
    return true;
}

// The layout options of a format (null: the default) at k page pixels per
// world unit.
gfx::TextOptions textOptions(const StringFormat* f, qreal k)
{
    gfx::TextOptions o;
    if (!f) return o;
    o.alignment = f->alignment;
    o.lineAlignment = f->lineAlignment;
    o.flags = f->flags;
    o.trimming = f->trimming;
    o.hotkeyPrefix = f->hotkeyPrefix;
    qreal at = f->firstTabOffset;
    for (float stop : f->tabStops) {
        at += stop;
        o.tabStops.push_back(at * k);
    }
    o.digitLanguage = f->digitLanguage;
    o.digitMethod = f->digitMethod;
    o.endPadding = f->endPadding;
    return o;
}

// The font, format and text of a text call, or 2.
struct TextCall {
    std::shared_ptr<Font> font;
    std::shared_ptr<StringFormat> format;
    QString text;
    Status check(Handle fontHandle, Handle formatHandle, const QString& given, int32_t length)
    {
        font = findFont(fontHandle);
        format = formatHandle ? table().get<StringFormat>(formatHandle, Kind::StringFormat) : nullptr;
        if (!font || (formatHandle && !format) || !textOf(given, length, text)) return Status::InvalidParameter;
        return Status::Ok;
    }
};

// Text is laid out at the size it shows: the scale the world transform
// (after extra, a matrix in world units) gives it goes into the font's
// size before that is rounded to whole pixels, and into the layout's
// pixels, and out of the painter's transform. So a font of less than a
// pixel that the world enlarges shows at its own size, not a whole pixel
// enlarged. The font stays within the largest size; the painter
// enlarges past it.
qreal shownScale(const Graphics& g, const Font& font, const QTransform& extra = {})
{
    const qreal scale = std::sqrt(std::abs((extra * g.world).determinant()));
    if (!std::isfinite(scale) || scale <= 0) return 1;
    const qreal pixels = font.pixelSize(g.pagePixels());
    return pixels * scale > gfx::kMaxTextSize ? gfx::kMaxTextSize / pixels : scale;
}

// Sets the painter to draw text laid out at k pixels a world unit (the
// page's pixels times the shown scale) with the brush's colour: a font
// keeps its pixel size whatever the page unit; the world transform still
// applies (then extra, when given).
QTransform textTransform(Graphics& g, QPainter& p, const Brush& brush, qreal k, Status& status,
                         const QTransform& extra = {})
{
    status = Status::Ok;
    const QTransform toWorld = extra * QTransform::fromScale(1 / k, 1 / k);
    const QTransform transform = toWorld * g.deviceTransform();
    if (brush.isSolid()) {
        const QColor ink = QColor::fromRgba(brush.colour);
        if (p.pen().color() != ink || p.pen().style() != Qt::SolidLine || p.pen().brush().style() != Qt::SolidPattern) {
            p.setPen(ink);
            g.fillSet.reset();
        }
    } else {
        // The glyphs are laid out in page pixels; the brush stays in world
        // units (or, painted by our rasteriser, in device pixels).
        QBrush ink;
        if (brush.isQtBrush()) {
            ink = brush.qtBrush(BrushUse::Text);
            ink.setTransform(ink.transform() * toWorld.inverted());
        } else {
            status = rasterisedInk(g, p, brush, transform, ink);
            if (status != Status::Ok) return transform;
        }
        p.setPen(QPen(ink, 0));
        placeBrushAtOrigin(g, p);
        g.fillSet.reset();
    }
    if (p.transform() != transform) {
        g.painterChanged();
        p.setTransform(transform);
    }
    return transform;
}
}  // namespace

Status drawString(Handle graphics, const QString& text, int32_t length, Handle fontHandle, const RectF& layoutRect,
                  Handle formatHandle, Handle brushHandle)
{
    PW_GDIP_STARTED();
    auto g = findGraphics(graphics);
    auto* brush = g ? static_cast<Brush*>(g->tool(brushHandle, Kind::Brush)) : nullptr;
    TextCall call;
    if (!g || !brush || call.check(fontHandle, formatHandle, text, length) != Status::Ok)
        return Status::InvalidParameter;
    Status status;
    auto p = g->begin(status);
    if (!p) return status;
    const qreal scale = shownScale(*g, *call.font), k = g->pagePixels() * scale;
    const QTransform transform = textTransform(*g, *p, *brush, k, status);
    if (status != Status::Ok) return status;
    const QRectF box(layoutRect.X * k, layoutRect.Y * k, layoutRect.Width * k, layoutRect.Height * k);
    const gfx::TextOptions options = textOptions(call.format.get(), k);
    QRectF covered =
        gfx::drawText(*p, call.text, call.font->qtFont(g->pagePixels(), scale), box, options, g->lastLayout).box;
    if (!(options.flags & gfx::textflag::kNoClip) && box.width() > 0 && box.height() > 0) covered &= box;
    if (g->onWindow) g->drawn(transform.mapRect(covered));
    return Status::Ok;
}

Status measureString(Handle graphics, const QString& text, int32_t length, Handle fontHandle, const RectF& layoutRect,
                     Handle formatHandle, RectF& boundingBox, int32_t* codepointsFitted, int32_t* linesFilled)
{
    PW_GDIP_STARTED();
    auto g = findGraphics(graphics);
    TextCall call;
    if (!g || call.check(fontHandle, formatHandle, text, length) != Status::Ok) return Status::InvalidParameter;
    // Measured as drawn.
    const qreal scale = shownScale(*g, *call.font), k = g->pagePixels() * scale;
    const QRectF box(layoutRect.X * k, layoutRect.Y * k, layoutRect.Width * k, layoutRect.Height * k);
    const gfx::TextExtent extent = gfx::measureText(call.text, call.font->qtFont(g->pagePixels(), scale), box,
                                                    textOptions(call.format.get(), k));
    boundingBox = {float(extent.box.x() / k), float(extent.box.y() / k), float(extent.box.width() / k),
                   float(extent.box.height() / k)};
    if (codepointsFitted) *codepointsFitted = extent.codepointsFitted;
    if (linesFilled) *linesFilled = extent.linesFilled;
    return Status::Ok;
}

Status drawDriverString(Handle graphics, const QString& text, int32_t length, Handle fontHandle, Handle brushHandle,
                        std::span<const PointF> positions, int32_t flags, Handle matrixHandle)
{
    PW_GDIP_STARTED();
    auto g = findGraphics(graphics);
    auto* brush = g ? static_cast<Brush*>(g->tool(brushHandle, Kind::Brush)) : nullptr;
    auto matrix = matrixHandle ? table().get<Matrix>(matrixHandle, Kind::Matrix) : nullptr;
    TextCall call;
    if (!g || !brush || (matrixHandle && !matrix) || flags < 0 || flags > 15 || positions.empty() ||
        call.check(fontHandle, 0, text, length) != Status::Ok)
        return Status::InvalidParameter;
    const qreal scale = shownScale(*g, *call.font, matrix ? matrix->m : QTransform()), k = g->pagePixels() * scale;
    const QRawFont raw = QRawFont::fromFont(call.font->qtFont(g->pagePixels(), scale));
    QList<quint32> glyphs;
    if (flags & driverflag::kCmapLookup) {
        glyphs = raw.glyphIndexesForString(call.text);
    } else {
        for (QChar c : call.text) glyphs.push_back(c.unicode());
    }
    const bool advance = flags & driverflag::kRealizedAdvance;
    if (!advance && positions.size() < size_t(glyphs.size())) return Status::InvalidParameter;
    QList<QPointF> at;
    QPointF pen(positions[0].X * k, positions[0].Y * k);
    // Vertical glyphs stand upright one below the other, each a line of
    // the font lower (the font has no vertical advances of its own).
    const bool vertical = flags & driverflag::kVertical;
    const QList<QPointF> advances = advance && !vertical ? raw.advancesForGlyphIndexes(glyphs) : QList<QPointF>();
    const QPointF down(0, raw.ascent() + raw.descent());
    for (qsizetype i = 0; i < glyphs.size(); ++i) {
        at.push_back(advance ? pen : QPointF(positions[size_t(i)].X * k, positions[size_t(i)].Y * k));
        if (advance) pen += vertical ? down : advances[i];
    }
    QGlyphRun run;
    run.setRawFont(raw);
    run.setGlyphIndexes(glyphs);
    run.setPositions(at);
    Status status;
    auto p = g->begin(status);
    if (!p) return status;
    // The matrix works in world units, the glyphs in layout pixels (k a world unit).
    const QTransform extra =
        matrix ? QTransform::fromScale(1 / k, 1 / k) * matrix->m * QTransform::fromScale(k, k) : QTransform();
    const QTransform transform = textTransform(*g, *p, *brush, k, status, extra);
    if (status != Status::Ok) return status;
    p->drawGlyphRun(QPointF(0, 0), run);
    if (g->onWindow) g->drawn(transform.mapRect(run.boundingRect()));
    return Status::Ok;
}

Status addPathString(Handle pathHandle, const QString& text, int32_t length, Handle familyHandle, int32_t style,
                     float emSize, const RectF& layoutRect, Handle formatHandle)
{
    PW_GDIP_STARTED();
    auto path = table().get<Path>(pathHandle, Kind::Path);
    auto family = table().get<FontFamily>(familyHandle, Kind::FontFamily);
    auto format = formatHandle ? table().get<StringFormat>(formatHandle, Kind::StringFormat) : nullptr;
    const bool finiteBox = std::isfinite(layoutRect.X) && std::isfinite(layoutRect.Y) &&
                           std::isfinite(layoutRect.Width) && std::isfinite(layoutRect.Height);
    if (!path || !family || (formatHandle && !format) || !std::isfinite(emSize) || emSize <= 0 || !finiteBox ||
        length < -1)
        return Status::InvalidParameter;
    // Laid out at the reference size in a box at the origin, then scaled
    // and moved into place.
    const qreal scale = qreal(emSize) / kOutlinePixels;
    const QSizeF box(layoutRect.Width / scale, layoutRect.Height / scale);
    const qreal most = kOutlineBoxEms * kOutlinePixels;
    if (std::abs(box.width()) > most || std::abs(box.height()) > most) return Status::ValueOverflow;
    QString shown;
    textOf(text, std::min<int32_t>(length, int32_t(text.size())), shown);
    QFont font(family->qtFamily);
    font.setPixelSize(kOutlinePixels);
    font.setBold(style & 1);
    font.setItalic(style & 2);
    font.setUnderline(style & 4);
    font.setStrikeOut(style & 8);
    const QPainterPath outline =
        gfx::outlineText(shown, font, QRectF(QPointF(0, 0), box), textOptions(format.get(), 1 / scale));
    const QTransform place =
        QTransform::fromScale(scale, scale) * QTransform::fromTranslate(layoutRect.X, layoutRect.Y);
    const QPainterPath placed = place.map(outline);
    const QRectF reach = placed.boundingRect();
    const qreal farthest =
        std::max({std::abs(reach.left()), std::abs(reach.right()), std::abs(reach.top()), std::abs(reach.bottom())});
    if (!(farthest <= kMaxOutlineCoordinate)) return Status::ValueOverflow;
    return path->addClosedFigures(placed);
}

}  // namespace pw::gdip
