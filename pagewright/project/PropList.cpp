#include "pagewright/project/PropList.h"

#include "platform/Error.h"

#include <exception>

namespace pagewright {

namespace {

constexpr int32_t kErrSubscriptRange = 9;
constexpr int32_t kErrTypeMismatch = 13;
constexpr int32_t kErrObjectNotSet = 91;

[[noreturn]] void raiseNoGrid() { pw::raise(kErrObjectNotSet, QStringLiteral("PropList"), QStringLiteral("no grid")); }

}  // namespace

// ---- PropNode ----

pw::widgets::PropertyRow& PropNode::item() const
{
    if (!item_) raiseNoGrid();
    return *item_;
}

void PropNode::AddEnum(const pw::Variant& value, const QString& Description) { item().addEnum(value, Description); }
QString PropNode::Category() { return item().category(); }
void PropNode::LetCategory(const QString& value) { item().setCategory(value); }
pw::Ref<sheetcraft::IPropNodes> PropNode::Children() { return modPropList::NewPropNodes(item().children()); }
void PropNode::ClearEnums() { item().clearEnums(); }
QString PropNode::Description() { return item().description(); }
void PropNode::LetDescription(const QString& value) { item().setDescription(value); }
QString PropNode::Name() { return item().name(); }
void PropNode::LetName(const QString& value) { item().setName(value); }
int32_t PropNode::PropType() { return item().type(); }
void PropNode::LetPropType(int32_t value) { item().setType(value); }
pw::Variant PropNode::value() { return item().value(); }
void PropNode::Letvalue(const pw::Variant& value) { item().setValue(value); }
void PropNode::Setvalue(const pw::Variant& value) { item().setValue(value); }

// ---- PropNodes ----

pw::widgets::PropertyRows& PropNodes::items() const
{
    if (!items_) raiseNoGrid();
    return *items_;
}

int16_t PropNodes::IndexOf(const pw::Variant& Index)
{
    const uint16_t type = Index.type();
    if (type == pw::vt::Integer || type == pw::vt::Long) {
        const int32_t at = Index.toLong();
        return at >= 0 && at <= Count() - 1 ? int16_t(at) : int16_t(-1);
    }
    if (type != pw::vt::String) return -1;
    const QString name = Index.toString();
    const int32_t count = std::min<int32_t>(Count(), INT16_MAX);
    for (int32_t i = 0; i < count; ++i)
        if (items().item(i)->name().compare(name, Qt::CaseInsensitive) == 0) return int16_t(i);
    return -1;
}

void PropNodes::Add(const pw::Ref<sheetcraft::IPropNode>& property)
{
    items().add(modPropList::ToPropNode(property)->GridItem());
}

int32_t PropNodes::Count() { return items().count(); }

pw::Ref<sheetcraft::IPropNode> PropNodes::Item(const pw::Variant& Index)
{
    const int16_t at = IndexOf(Index);
    return at < 0 ? pw::Ref<sheetcraft::IPropNode>() : modPropList::NewPropNode(items().item(at));
}

// Nothing calls these; replacing a row is not something the grid offers.
void PropNodes::LetItem(const pw::Variant&, const pw::Ref<sheetcraft::IPropNode>&)
{
    pw::raise(5, QStringLiteral("PropNodes"), QStringLiteral("rows are not replaced by position"));
}
void PropNodes::SetItem(const pw::Variant& Index, const pw::Ref<sheetcraft::IPropNode>& value) { LetItem(Index, value); }

void PropNodes::Remove(const pw::Variant& Index)
{
    try {
        items().remove(Index);
    } catch (const pw::Error& e) {
        if (e.number() != kErrSubscriptRange || Index.type() != pw::vt::String) return;
        try {
            const int16_t at = IndexOf(Index);
            if (at >= 0) items().remove(pw::Variant(int32_t(at)));
        } catch (const pw::Error&) {
        }
    } catch (const std::exception&) {
    }
}

// ---- PropList ----

pw::widgets::PropertyGrid& PropList::grid() const
{
    if (!grid_) raiseNoGrid();
    return *grid_;
}

pw::Ref<sheetcraft::IPropNodes> PropList::Properties() { return modPropList::NewPropNodes(grid().items()); }

void PropList::SelectObject(const pw::Ref<pw::Object>& o) { grid().selectObject(o); }

pw::Ref<sheetcraft::IPropNode> PropList::NewPropNode(const QString& sName, int32_t lPropType,
                                                     const QString& sDescription, const QString& sCategory,
                                                     const pw::Variant& vValue)
{
    auto item = pw::makeRef<pw::widgets::PropertyRow>();
    item->setName(sName);
    item->setType(lPropType);
    item->setDescription(sDescription);
    item->setCategory(sCategory);
    if (!vValue.isMissing()) item->setValue(vValue);
    return modPropList::NewPropNode(item);
}

// ---- modPropList ----

namespace modPropList {

pw::Ref<PropNode> ToPropNode(const pw::Ref<sheetcraft::IPropNode>& node)
{
    pw::Ref<PropNode> ours = pw::refCast<PropNode>(node);
    if (!ours) pw::raise(kErrTypeMismatch, QStringLiteral("modPropList"), QStringLiteral("not a node of this grid"));
    return ours;
}

pw::Ref<sheetcraft::IPropNode> NewPropNode(const pw::Ref<pw::widgets::PropertyRow>& item)
{
    auto node = pw::makeRef<PropNode>();
    node->Init(item);
    return node;
}

pw::Ref<sheetcraft::IPropNodes> NewPropNodes(const pw::Ref<pw::widgets::PropertyRows>& items)
{
    auto nodes = pw::makeRef<PropNodes>();
    nodes->Init(items);
    return nodes;
}

pw::Ref<sheetcraft::IPropList> NewPropList(pw::widgets::PropertyGrid* grid)
{
    auto list = pw::makeRef<PropList>();
    list->Init(grid);
    return list;
}

}  // namespace modPropList

}  // namespace pagewright
