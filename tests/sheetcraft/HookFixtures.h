/*
 * Lets a test call an object's hooks directly and read their effects from public fields. A test
 * hands an object to place(), which tags a new layer with it; RedrawLayer finds the object again
 * through that tag and records its drawing in the layer's macro lists, which recorded() turns into
 * text. Edits pass through CompareChanges and ApplyChanges, and a set that is accepted is kept for
 * counting and followed by a redraw. On the grid side a new node stands alone until it is added to
 * the list, where rows are found by name or position.
 */
#pragma once
// Fixtures of the kinds' hook tests: a designer over real layers that
// redraws as the designer does and applies edits through the real change
// sets, counting undo commands and redraws; a property grid that keeps its
// rows; a package store of items held in memory.

#include "sheetcraft/model/DataProvider.h"
#include "sheetcraft/model/IDataStorage.h"
#include "sheetcraft/model/IDesigner.h"
#include "sheetcraft/model/IWSObject.h"
#include "sheetcraft/model/Page.h"
#include "sheetcraft/model/PropGrid.h"
#include "sheetcraft/model/SuperLink.h"
#include "sheetcraft/model/pPropChanges.h"

#include "../layerdeck/FakeWorkSpace.h"
#include "layerdeck/layers/qoLayers.h"

#include <QMap>

#include <array>

#include <vector>

namespace sctest {

// The counters and lists start empty and are never reset here, so a test counts from construction.
class TestDesigner : public sheetcraft::IDesigner {
public:
    explicit TestDesigner(int32_t mode = sheetcraft::qoEdit)
        : mode_(mode), page_(pw::makeRef<sheetcraft::Page>()), ws_(pw::makeRef<layerdecktest::FakeWorkSpace>())
    {
        // The root needs the workspace, so it is made after the initialisers. The page is given a
        // data provider so that hooks asking the page for one find it.
        root_ = layerdecktest::makeRoot(ws_);
        page_->SetDataProvider(pw::makeRef<sheetcraft::DataProvider>());
    }

    pw::Ref<sheetcraft::Page> Page() override { return page_; }
    int32_t EditMode() override { return mode_; }
    pw::Ref<layerdeck::qoLayer> Layer() override { return root_; }
    pw::Ref<layerdeck::IWorkSpace> WorkSpace() override { return ws_; }

    // As the designer records a layer: cleared, back colour, the object's
    // own drawing, then the frame in the new and edit modes.
    void RedrawLayer(const pw::Ref<layerdeck::qoLayer>& oLy) override
    {
        ++redraws;
        // The layer's tag must hold an IWSObject, as place() leaves it, because the result is used
        // without a check.
        auto object = pw::refCast<sheetcraft::IWSObject>(oLy->TagVariant().toObject());
        // Without this a second redraw would be added to the operations of the first, and tests
        // that compare whole lists would see both.
        oLy->ClearMacros();
        // A back colour of -1 means none. Any other is recorded before the object's own drawing,
        // so that it lies underneath.
        if (object->BackColor() != -1) oLy->Macros(1, false)->DrawBackGround(0, 0, -1, -1, object->BackColor());
        object->Events()->DrawOnUI(pw::Ref<pw::Object>(this), oLy, mode_);
        if (mode_ != sheetcraft::qoView && object->BorderWidth() > 0)
            oLy->Macros(1, false)->DrawFrame(0, 0, -1, -1, object->BorderStyle(), object->BorderWidth(),
                                             object->BorderColor(), 15);
    }

    void ApplyWsObjectChanges(const pw::Ref<layerdeck::qoLayer>&, const pw::Ref<layerdeck::qoLayer>& oLy,
                              const pw::Ref<sheetcraft::IWSObject>& oWsObj,
                              const pw::Ref<sheetcraft::IWSObject>& oWsObjEdited, bool) override
    {
        const pw::Ref<sheetcraft::pPropChanges> set = oWsObj->CompareChanges(oWsObjEdited, false);
        // Kept even when the set is empty or refused, so a test can look at what the comparison
        // gave; undo holds accepted sets only.
        lastSet = set;
        // A refusal ends here, with no undo entry and no redraw.
        if (!oWsObj->ApplyChanges(set)) return;
        undo.push_back(set);
        RedrawLayer(oLy);
    }

    void LayoutArea(int32_t lLeft, int32_t lTop, int32_t lWidth, int32_t lHeight) override
    {
        // Kept as left, top, width, height, in the order of the calls.
        layouts.push_back({lLeft, lTop, lWidth, lHeight});
    }

    // A layer of the object under the root, as the loader places it.
    pw::Ref<layerdeck::qoLayer> place(const pw::Ref<sheetcraft::IWSObject>& object, int32_t width, int32_t height)
    {
        // The layer starts at 0,0 whatever the object's own position is, so a test that needs an
        // offset has to move it.
        auto layer = root_->AppendChild(object->GUID(), 0, 0, width, height, false);
        layer->LetTagVariant(pw::Variant(pw::Ref<pw::Object>(object)));
        return layer;
    }

    int32_t mode_;
    pw::Ref<sheetcraft::Page> page_;
    pw::Ref<layerdecktest::FakeWorkSpace> ws_;
    pw::Ref<layerdeck::qoLayer> root_;
    int redraws = 0;
    std::vector<pw::Ref<sheetcraft::pPropChanges>> undo;
    pw::Ref<sheetcraft::pPropChanges> lastSet;
    std::vector<std::array<int32_t, 4>> layouts;
};

// Every recorded operation of the layer, list by list: "when/after" or
// "when/before", then the type and the parameters (an object as "object").
inline QStringList recorded(layerdeck::qoLayer& layer)
{
    QStringList out;
    for (int32_t when : {1, 2, 4, 8})
        for (bool before : {false, true}) {
            // Each state is one bit of the mask, and a state whose bit is clear is passed over:
            // with a mask of 5, only 1 and 4 are listed.
            if (!(layer.MacroStateMask() & when)) continue;
            const auto list = layer.Macros(when, before);
            for (int32_t i = 0; i < list->Count(); ++i) {
                const layerdeck::MacroRecord r = list->GetMacro(i);
                QStringList params;
                for (int32_t p = 0; p < r.ParamCount; ++p) {
                    const pw::Variant v = list->Parmeter(i, p);
                    params << (v.isObject() ? (v.toObject() ? QStringLiteral("object") : QStringLiteral("nothing"))
                                            : v.toString());
                }
                // An operation of type 4 in the normal state reads "1/after 4(0,0,-1,-1,65280)".
                // For each state the "after" list comes ahead of the "before" list.
                out << QStringLiteral("%1/%2 %3(%4)")
                           .arg(when)
                           .arg(before ? u"before" : u"after")
                           .arg(r.Type)
                           .arg(params.join(u','));
            }
        }
    return out;
}

// Declared early because a node holds a list of children and the list holds nodes.
class TestNodes;

class TestNode : public sheetcraft::IPropNode {
public:
    void AddEnum(const pw::Variant& value, const QString& description) override
    {
        enums.push_back({value, description});
    }
    QString Category() override { return category; }
    void LetCategory(const QString& v) override { category = v; }
    // Defined below TestNodes, since making the list needs the complete class.
    pw::Ref<sheetcraft::IPropNodes> Children() override;
    void ClearEnums() override
    {
        // Counted so that a test can tell a list that was cleared and refilled from one that was
        // only added to.
        ++clears;
        enums.clear();
    }
    QString Description() override { return description; }
    void LetDescription(const QString& v) override { description = v; }
    QString Name() override { return name; }
    void LetName(const QString& v) override { name = v; }
    int32_t PropType() override { return type; }
    void LetPropType(int32_t v) override { type = v; }
    pw::Variant value() override { return val; }
    void Letvalue(const pw::Variant& v) override { val = v; }
    void Setvalue(const pw::Variant& v) override { val = v; }

    QString name, category, description;
    int32_t type = 0;
    pw::Variant val;
    std::vector<std::pair<pw::Variant, QString>> enums;
    int clears = 0;
    pw::Ref<TestNodes> children;
};

class TestNodes : public sheetcraft::IPropNodes {
public:
    // Rows are kept as TestNode so tests can read the fields directly, which means the nodes added
    // must be of that class.
    void Add(const pw::Ref<sheetcraft::IPropNode>& p) override { rows.push_back(pw::refCast<TestNode>(p)); }
    int32_t Count() override { return int32_t(rows.size()); }
    pw::Ref<sheetcraft::IPropNode> Item(const pw::Variant& index) override
    {
        const int at = find(index);
        return at < 0 ? nullptr : rows[at];
    }
    void LetItem(const pw::Variant& index, const pw::Ref<sheetcraft::IPropNode>& v) override
    {
        const int at = find(index);
        // A row that is not found is left alone without an error, and Remove does the same.
        if (at >= 0) rows[at] = pw::refCast<TestNode>(v);
    }
    void SetItem(const pw::Variant& index, const pw::Ref<sheetcraft::IPropNode>& v) override { LetItem(index, v); }
    void Remove(const pw::Variant& index) override
    {
        const int at = find(index);
        if (at >= 0) rows.erase(rows.begin() + at);
    }
    // Text is matched against row names without regard to case, the first match winning; anything
    // else is a position counted from 0. The result is -1 when there is no such row, so with three
    // rows position 3 gives -1.
    int find(const pw::Variant& index)
    {
        if (index.isString()) {
            for (size_t i = 0; i < rows.size(); ++i)
                if (rows[i]->name.compare(index.toString(), Qt::CaseInsensitive) == 0) return int(i);
            return -1;
        }
        const int at = index.toLong();
        return at >= 0 && at < int(rows.size()) ? at : -1;
    }
    std::vector<pw::Ref<TestNode>> rows;
};

inline pw::Ref<sheetcraft::IPropNodes> TestNode::Children()
{
    // Made on first use, so a node whose children were never asked for keeps a null list.
    if (!children) children = pw::makeRef<TestNodes>();
    return children;
}

class TestGrid : public sheetcraft::IPropList {
public:
    pw::Ref<sheetcraft::IPropNodes> Properties() override { return nodes; }
    void SelectObject(const pw::Ref<pw::Object>&) override {}
    // The node is returned but not added to the grid; the caller has to pass it to
    // Properties()->Add.
    pw::Ref<sheetcraft::IPropNode> NewPropNode(const QString& sName, int32_t lPropType, const QString& sDescription,
                                               const QString& sCategory, const pw::Variant& vValue) override
    {
        auto node = pw::makeRef<TestNode>();
        node->name = sName;
        node->type = lPropType;
        node->description = sDescription;
        node->category = sCategory;
        // An omitted value leaves the node's own default in place instead of storing the
        // missing-argument marker.
        if (!vValue.isMissing()) node->val = vValue;
        return node;
    }
    std::vector<pw::Ref<TestNode>>& rows() { return nodes->rows; }
    pw::Ref<TestNodes> nodes = pw::makeRef<TestNodes>();
};

// A package store of items in memory: index → (type, bytes).
class MemoryStore : public sheetcraft::IDataStorage {
public:
    // An index that is not in the map yields a default pair, so its bytes are empty and its type
    // is 0, with no error.
    pw::Variant GetItemBytes(const pw::Variant& index) override
    {
        return pw::Variant::fromBytes(items.value(index.toString()).second);
    }
    int32_t GetItemType(const pw::Variant& index) override { return items.value(index.toString()).first; }
    QMap<QString, std::pair<int32_t, QByteArray>> items;
};

}  // namespace sctest
