/*
 * Gives designer tests a fixture that builds a host, an undo list and a designer, and destroys the
 * designer at the end. A test first calls load, which puts a page into the designer and lets the
 * message driver rest so that the layers are there. From then on objects are reached by their
 * short names: the name leads to a layer, and the layer's tag to the object. The selection and
 * rectangle helpers build on that lookup, so they need a loaded page.
 */
#pragma once
// A designer in edit mode over a fake host window of 1000 × 700, recording
// into a list of its own, with the page's layers and objects at hand.

#include "DesignerPages.h"
#include "TestHost.h"

#include "sheetcraft/designer/UI.h"
#include "sheetcraft/model/Global.h"
#include "sheetcraft/model/pPropChanges.h"

#include "MessageDriver.h"
#include "TestSupport.h"

#include "layerdeck/layers/qoLayers.h"
#include "paintwell/gdiplus/mGDIPlus.h"
#include "layerdeck/workspace/qoWorkArea.h"

#include <gtest/gtest.h>

namespace designertest {

struct DesignerEdit : ::testing::Test {
    testsupport::MessageDriver driver;
    pw::Ref<TestHost> host = TestHost::onFakeWindow(1000, 700);
    pw::Ref<UnDoReDoList> list = pw::makeRef<UnDoReDoList>();
    // Uses host and list, so it has to stay declared after them: members are initialised in the
    // order of declaration.
    pw::Ref<UI> ui = pw::refCast<UI>(pw::makeRef<Global>()->NewDesigner(host, list));
    pw::Ref<Page> page;
    QStringList events;

    DesignerEdit()
    {
        paintwell::mGDIPlus::StartGdiPlus();
        // Listens to this first designer only; one that a test puts in its place is not recorded
        // in events.
        ui->eventSource().connect([this](const QString& event, pw::Args&) { events << event; });
    }
    ~DesignerEdit() override { ui->Destroy(); }

    // Texts A, B and C unless given, loaded and laid out.
    void load(pw::Ref<Page> p = {}, int32_t mode = qoEdit)
    {
        if (!p) {
            p = emptyPage(QStringLiteral("P"));
            p->Children()->Add(textObject("A", 10, 10, 100, 50));
            p->Children()->Add(textObject("B", 200, 10, 100, 50));
            p->Children()->Add(textObject("C", 10, 200, 100, 50));
        }
        page = p;
        ui->LoadPage(page, mode, false, {}, -1, -1);
        driver.rest(20);
        driver.rest(20);
    }
    pw::Ref<layerdeck::qoWorkSpace> ws() { return ui->WorkSpaceObject(); }
    pw::Ref<layerdeck::qoLayer> layer(const QString& name)
    {
        // The placed helper gives an object the GUID "{A}" for the name A, and the lookup uses
        // that form, so callers pass the name without braces.
        return modUnDoReDoFuncs::FindLayerByName(ws()->Layer(), QStringLiteral("{%1}").arg(name));
    }
    pw::Ref<IWSObject> object(const QString& name)
    {
        return pw::refCast<IWSObject>(layer(name)->TagVariant().toObject());
    }
    // Selects the named layers in this order, the first first-selected.
    void select(QStringList names)
    {
        // Needs at least one name. The list is passed by value, so taking its first entry leaves
        // the caller's list alone.
        ws()->SelectLayer(layer(names.takeFirst()), false);
        for (const QString& n : names) ws()->AddLayerToSelection(layer(n), false);
    }
    QString rect(const QString& name)
    {
        const pw::Ref<IWSObject> o = object(name);
        return QStringLiteral("%1,%2,%3,%4").arg(o->Left()).arg(o->Top()).arg(o->Width()).arg(o->Height());
    }
    // The same format as rect but read from the layer, so a test can compare what is laid out with
    // what the object holds.
    QString layerRect(const QString& name)
    {
        const auto l = layer(name);
        return QStringLiteral("%1,%2,%3,%4").arg(l->left(0)).arg(l->Top(0)).arg(l->Width()).arg(l->Height());
    }
    void raiseOnWorkSpace(const char* event, pw::Args args) { ws()->eventSource().raise(QString::fromLatin1(event), args); }
    // Needs a list with at least one record, since an empty one would give index -1.
    pw::Ref<IUnDoReDo> last() { return list->Item(list->Count() - 1); }
};

}  // namespace designertest
