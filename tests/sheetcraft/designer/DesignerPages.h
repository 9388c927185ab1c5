/*
 * Builds page objects and pages with fixed names, GUIDs and rectangles, so that tests can find and
 * compare them. The object helpers make an object of one kind and pass it through a common step
 * that names and places it; the page helpers add such objects to an empty page. A last helper
 * turns the records of a layer into strings for comparison.
 */
#pragma once
// Small pages for the designer's tests, each stated in a few lines.

#include "sheetcraft/kinds/Button.h"
#include "sheetcraft/kinds/Combination.h"
#include "sheetcraft/kinds/HotArea.h"
#include "sheetcraft/kinds/Picture.h"
#include "sheetcraft/kinds/Text.h"
#include "sheetcraft/model/Page.h"
#include "sheetcraft/model/modCreator.h"

#include "layerdeck/layers/qoLayer.h"
#include "layerdeck/layers/qoLayerMacro.h"

#include <QStringList>

namespace designertest {

using namespace sheetcraft;

// Returns the same object with its own type kept, so a call can be nested in another. The GUID is
// the name in braces, "{A}" for A, and serves as the lookup key in DesignerEdit, so names should
// be unique within a page.
template <class T>
pw::Ref<T> placed(pw::Ref<T> o, const QString& name, int32_t l, int32_t t, int32_t w, int32_t h)
{
    o->LetName(name);
    o->LetGUID(QStringLiteral("{%1}").arg(name));
    o->SetRect(l, t, w, h);
    return o;
}

inline pw::Ref<Text> textObject(const QString& name, int32_t l = 10, int32_t t = 10, int32_t w = 100, int32_t h = 30)
{
    // The name is also handed over as the string of the text, so a text called A reads "A".
    return placed(modCreator::NewTextFromString(name, false, w, h), name, l, t, w, h);
}
inline pw::Ref<Picture> pictureObject(const QString& name, int32_t l = 10, int32_t t = 10, int32_t w = 40,
                                      int32_t h = 40)
{
    return placed(pw::makeRef<Picture>(), name, l, t, w, h);
}
inline pw::Ref<Button> buttonObject(const QString& name, int32_t l = 10, int32_t t = 10, int32_t w = 80,
                                    int32_t h = 30)
{
    return placed(modCreator::NewButton(w, h), name, l, t, w, h);
}
inline pw::Ref<HotArea> hotAreaObject(const QString& name, int32_t l = 10, int32_t t = 10, int32_t w = 50,
                                      int32_t h = 50)
{
    return placed(modCreator::NewHotArea(w, h), name, l, t, w, h);
}
inline pw::Ref<Combination> groupObject(const QString& name, int32_t l = 10, int32_t t = 10, int32_t w = 200,
                                        int32_t h = 100)
{
    return placed(pw::makeRef<Combination>(), name, l, t, w, h);
}

inline pw::Ref<Page> emptyPage(const QString& caption, int32_t w = 800, int32_t h = 600)
{
    // The GUID follows from the caption, "{page-P}" for "P", so two pages with the same caption
    // share one. The background is white.
    return modCreator::NewPage(QStringLiteral("{page-%1}").arg(caption), caption, w, h, 0xFFFFFF);
}

// Picture A, group G (no template) holding text B, button C holding
// picture D, hot area E, in that order.
inline pw::Ref<Page> everyKindPage(const QString& caption = QStringLiteral("P"))
{
    auto page = emptyPage(caption);
    page->Children()->Add(pictureObject("A"));
    auto g = groupObject("G");
    g->Children()->Add(textObject("B"));
    page->Children()->Add(g);
    auto c = buttonObject("C");
    // D gets an explicit place because the default rectangle, 40 by 40 at (10, 10), would reach
    // past the button's height of 30.
    c->Children()->Add(pictureObject("D", 0, 0, 20, 20));
    page->Children()->Add(c);
    page->Children()->Add(hotAreaObject("E"));
    return page;
}

// The records of a layer's normal list: the type and its parameters.
inline QStringList normalRecords(layerdeck::qoLayer& layer)
{
    // Each record becomes one string such as "5(1,2)" for type 5 with the parameters 1 and 2, in
    // list order.
    QStringList out;
    const auto list = layer.Macros(1, false);
    for (int32_t i = 0; i < list->Count(); ++i) {
        const layerdeck::MacroRecord r = list->GetMacro(i);
        QStringList params;
        for (int32_t p = 0; p < r.ParamCount; ++p) {
            const pw::Variant v = list->Parmeter(i, p);
            // Object parameters are all written as the same word, so records that differ only in
            // the object they hold compare as equal.
            params << (v.isObject() ? QStringLiteral("object") : v.toString());
        }
        out << QStringLiteral("%1(%2)").arg(r.Type).arg(params.join(u','));
    }
    return out;
}

}  // namespace designertest
