#pragma once
// The page library's grid interfaces over the program's property grid:
// PropList wraps the grid, PropNodes one of its row lists, PropNode one row.
// They add nothing but key look-up and a tolerant removal; names, types,
// categories, descriptions, entries and values pass through unchanged.
// Adapters hold only their one reference and are made afresh on every
// wrap, so two of them may wrap the same row.

#include "sheetcraft/model/PropGrid.h"

#include "platform/widgets/PropertyGrid.h"

#include <QPointer>

namespace pagewright {

class PropNode final : public sheetcraft::IPropNode {
public:
    void Init(const pw::Ref<pw::widgets::PropertyRow>& item) { item_ = item; }
    const pw::Ref<pw::widgets::PropertyRow>& GridItem() const { return item_; }

    void AddEnum(const pw::Variant& value, const QString& Description) override;
    QString Category() override;
    void LetCategory(const QString& value) override;
    pw::Ref<sheetcraft::IPropNodes> Children() override;
    void ClearEnums() override;
    QString Description() override;
    void LetDescription(const QString& value) override;
    QString Name() override;
    void LetName(const QString& value) override;
    int32_t PropType() override;
    void LetPropType(int32_t value) override;
    pw::Variant value() override;
    void Letvalue(const pw::Variant& value) override;
    void Setvalue(const pw::Variant& value) override;

private:
    pw::widgets::PropertyRow& item() const;
    pw::Ref<pw::widgets::PropertyRow> item_;
};

class PropNodes final : public sheetcraft::IPropNodes {
public:
    void Init(const pw::Ref<pw::widgets::PropertyRows>& items) { items_ = items; }
    const pw::Ref<pw::widgets::PropertyRows>& GridItems() const { return items_; }
    // A 16- or 32-bit integer in range is a position; a text is the first
    // row of that name, letter case ignored; anything else, or no match, -1.
    int16_t IndexOf(const pw::Variant& Index);

    void Add(const pw::Ref<sheetcraft::IPropNode>& property) override;
    int32_t Count() override;
    pw::Ref<sheetcraft::IPropNode> Item(const pw::Variant& Index) override;
    void LetItem(const pw::Variant& Index, const pw::Ref<sheetcraft::IPropNode>& value) override;
    void SetItem(const pw::Variant& Index, const pw::Ref<sheetcraft::IPropNode>& value) override;
    // Never raises: the grid's own removal first, then a name's position.
    void Remove(const pw::Variant& Index) override;

private:
    pw::widgets::PropertyRows& items() const;
    pw::Ref<pw::widgets::PropertyRows> items_;
};

class PropList final : public sheetcraft::IPropList {
public:
    void Init(pw::widgets::PropertyGrid* grid) { grid_ = grid; }
    pw::widgets::PropertyGrid* Grid() const { return grid_; }

    pw::Ref<sheetcraft::IPropNodes> Properties() override;
    void SelectObject(const pw::Ref<pw::Object>& o) override;
    pw::Ref<sheetcraft::IPropNode> NewPropNode(const QString& sName, int32_t lPropType, const QString& sDescription,
                                               const QString& sCategory,
                                               const pw::Variant& vValue = pw::Variant::missing()) override;

private:
    pw::widgets::PropertyGrid& grid() const;
    QPointer<pw::widgets::PropertyGrid> grid_;
};

namespace modPropList {
// A node of another implementation raises the type-mismatch error (13).
pw::Ref<PropNode> ToPropNode(const pw::Ref<sheetcraft::IPropNode>& node);
pw::Ref<sheetcraft::IPropNode> NewPropNode(const pw::Ref<pw::widgets::PropertyRow>& item);
pw::Ref<sheetcraft::IPropNodes> NewPropNodes(const pw::Ref<pw::widgets::PropertyRows>& items);
pw::Ref<sheetcraft::IPropList> NewPropList(pw::widgets::PropertyGrid* grid);
}  // namespace modPropList

}  // namespace pagewright
