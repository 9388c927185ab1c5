#include "PageDump.h"

#include "sheetcraft/kinds/Button.h"
#include "sheetcraft/kinds/Combination.h"
#include "sheetcraft/kinds/HotArea.h"
#include "sheetcraft/kinds/Picture.h"
#include "sheetcraft/kinds/Text.h"

#include "platform/Picture.h"

#include <QSet>

namespace pgtool {

namespace {

using sheetcraft::IWSObject;

QString hex(uint32_t value, int digits) { return QString::number(value, 16).toUpper().rightJustified(digits, u'0'); }

QString colour(int32_t value) { return QStringLiteral("0x") + hex(uint32_t(value), 8); }

QString flag(bool value) { return value ? QStringLiteral("1") : QStringLiteral("0"); }

QString location(const pw::Ref<sheetcraft::Url>& url)
{
    return url ? QString::number(url->SourceType()) + u':' + quoted(url->value()) : QStringLiteral("none");
}

// The class name without the library's prefix.
QString className(const pw::Ref<IWSObject>& o)
{
    if (auto persisted = pw::refCast<pw::IStreamPersistence>(o)) return persisted->ClassName().section(u'.', -1);
    if (auto persisted = pw::refCast<pw::IStreamPersistence2>(o)) return persisted->ClassName().section(u'.', -1);
    return QStringLiteral("?");
}

QString kindFields(const pw::Ref<IWSObject>& o)
{
    if (auto text = pw::refCast<sheetcraft::Text>(o))
        return QStringLiteral(" rich=%1 text=%2 font=%3 size=%4 style=%5 fore=%6 align=%7 lineAlign=%8 tag=%9")
            .arg(flag(text->IsRichText()), quoted(text->GetText()), quoted(text->fontname()),
                 QString::number(double(text->Size())), QString::number(text->style()), colour(text->ForeColor()),
                 QString::number(text->Alignment()), QString::number(text->LineAlignment()), flag(text->IsTag()));
    if (auto picture = pw::refCast<sheetcraft::Picture>(o)) {
        const pw::Ref<pw::Picture> image = picture->Image();
        const QString held = image && !image->image().isNull()
                                 ? QStringLiteral("%1x%2").arg(image->image().width()).arg(image->image().height())
                                 : QStringLiteral("none");
        return QStringLiteral(" image=%1 layout=%2 mask=%3 sourceRect=%4,%5,%6,%7")
            .arg(held, QString::number(picture->LayoutMode()), flag(picture->ClearMask()))
            .arg(picture->SourceX())
            .arg(picture->SourceY())
            .arg(picture->SourceWidth())
            .arg(picture->SourceHeight());
    }
    if (auto button = pw::refCast<sheetcraft::Button>(o))
        return QStringLiteral(" aggregated=") + flag(button->IsChildrenAggregated());
    if (pw::refCast<sheetcraft::Combination>(o)) return QStringLiteral(" template=") + quoted(o->Templete());
    return {};
}

// A page read from a file may share an object or hold a cycle: each object
// is shown once, and a later place it appears says so.
using Shown = QSet<const void*>;

void objectLines(QString& out, Shown& shown, const pw::Ref<IWSObject>& o, int depth, const QString& label)
{
    if (shown.contains(o.get())) {
        out += QString(depth * 2, u' ') + label + QStringLiteral(" guid=%1 shown above\n").arg(quoted(o->GUID()));
        return;
    }
    shown.insert(o.get());
    const pw::Ref<sheetcraft::SuperLink> link = o->SuperLink();
    out += QString(depth * 2, u' ') + label +
           QStringLiteral(" guid=%1 name=%2 rect=%3,%4,%5,%6 back=%7 backAlpha=%8 border=%9")
               .arg(quoted(o->GUID()), quoted(o->Name()))
               .arg(o->Left())
               .arg(o->Top())
               .arg(o->Width())
               .arg(o->Height())
               .arg(colour(o->BackColor()))
               .arg(o->BackTransparency())
               .arg(colour(o->BorderColor())) +
           QStringLiteral(" borderAlpha=%1 borderWidth=%2 borderStyle=%3 link=%4:%5 location=%6")
               .arg(o->BorderTransparency())
               .arg(o->BorderWidth())
               .arg(o->BorderStyle())
               .arg(link ? link->Action() : 0)
               .arg(link ? quoted(link->Url()->value()) : quoted({}), location(o->Url())) +
           kindFields(o) + u'\n';
    const pw::Ref<sheetcraft::WsObjects> children = o->Children();
    for (int32_t i = 0; children && i < children->Count(); ++i)
        if (const pw::Ref<IWSObject> child = children->Item(i))
            objectLines(out, shown, child, depth + 1, className(child));
}

}  // namespace

QString quoted(const QString& text)
{
    QString out = QStringLiteral("\"");
    for (const QChar c : text) {
        const QChar::Category category = c.category();
        if (c == u'"' || c == u'\\')
            out += u'\\' + QString(c);
        else if (category == QChar::Other_Control)
            out += QStringLiteral("\\x") + hex(c.unicode(), 2);
        else if (category == QChar::Other_Format || category == QChar::Separator_Line ||
                 category == QChar::Separator_Paragraph)
            out += QStringLiteral("\\u") + hex(c.unicode(), 4);
        else
            out += c;
    }
    return out + u'"';
}

QString pageDump(const pw::Ref<sheetcraft::Page>& page)
{
    QString out = QStringLiteral("page guid=%1 caption=%2 size=%3x%4 back=%5 quality=%6 edit=%7 version=%8 memo=%9")
                      .arg(quoted(page->GUID()), quoted(page->Caption()))
                      .arg(page->Width())
                      .arg(page->Height())
                      .arg(colour(page->BackColor()), flag(page->IsHighQuality()), flag(page->CanEdit()),
                           quoted(page->Version()), quoted(page->Memo())) +
                  QStringLiteral(" password=") +
                  (page->PassWord().isEmpty() ? QStringLiteral("none") : QStringLiteral("set")) + u'\n';
    Shown shown;
    if (const pw::Ref<IWSObject> background = page->Image())
        objectLines(out, shown, background, 1, QStringLiteral("background"));
    const pw::Ref<sheetcraft::WsObjects> children = page->Children();
    for (int32_t i = 0; i < children->Count(); ++i)
        if (const pw::Ref<IWSObject> child = children->Item(i)) objectLines(out, shown, child, 1, className(child));
    return out;
}

}  // namespace pgtool
