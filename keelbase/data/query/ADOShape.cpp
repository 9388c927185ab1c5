/*
 * Builds a tree of queries and writes it as one data-shape command. AppendChild checks the names,
 * makes a node and puts it in the Children list; AppendSibling goes through the parent's
 * AppendChild. ToClause then walks the tree depth first and remembers the nodes on the current
 * path, so a loop ends in an empty text. Parents hold their children through the list while
 * children point back weakly, so a caller must keep the root; the back links are set again after
 * reading.
 */
#include "keelbase/data/query/ADOShape.h"

#include "keelbase/core/ValueClassTable.h"
#include "keelbase/core/modFuncs.h"
#include "platform/Binding.h"
#include "platform/ClassRegistry.h"

#include <algorithm>
#include <vector>

namespace keelbase {

namespace {
const pw::ClassRegistration adoShapeClassRegistration{"Keelbase", "ADOShape",
                                                      [] { return pw::Ref<pw::Object>(pw::makeRef<ADOShape>()); }};
const pw::ClassRegistration adoShapesClassRegistration{"Keelbase", "ADOShapes",
                                                       [] { return pw::Ref<pw::Object>(pw::makeRef<ADOShapes>()); }};

const QString kShapeLineEnd = QStringLiteral("\r\n");

// Writes one node at the given depth; false when the node is already on
// the path being written (a tree that leads back into itself).
bool writeShapeText(ADOShape& node, int32_t depth, QString& out, std::vector<const ADOShape*>& path)
{
    // Only the nodes above are compared, by address, so a node that hangs in two branches is
    // written twice, while one that is its own descendant stops the whole walk instead of
    // recursing without end.
    if (std::find(path.begin(), path.end(), &node) != path.end()) return false;
    pw::Ref<ADOShapes> children = node.Children();
    const int32_t count = children ? children->Count() : 0;
    const QString indent(depth * 5, u' ');
    // ParentKey is the column in the parent's query, Key the one in the node's own. ID, OrderID
    // and the alias Lines give a leaf "RELATE ID TO OrderID ) AS Lines"; that parenthesis closes
    // one opened before the query.
    auto relation = [&](const QString& closing) {
        out += indent + u"    RELATE "_qs + node.ParentKey() + u" TO "_qs + node.Key() + closing + node.AliasName();
    };
    // A leaf needs no SHAPE part: at depth 0 it is the bare query, deeper it is the query in
    // parentheses with its relation. It stays off the path, since the walk cannot come back
    // through it.
    if (count == 0) {
        if (depth == 0) {
            out += node.QueryClause();
            return true;
        }
        out += indent + u" ({"_qs + node.QueryClause() + u"} "_qs + kShapeLineEnd;
        relation(u" ) AS "_qs);
        return true;
    }
    path.push_back(&node);
    out += indent;
    // The inner parenthesis is closed after the child list, the outer one by the relation. A root
    // opens neither and returns before both are closed.
    if (depth > 0) out += u" (("_qs;
    out += u" SHAPE {"_qs + node.QueryClause() + u"} "_qs + kShapeLineEnd;
    out += indent + u"      APPEND "_qs + kShapeLineEnd;
    // Each level is gathered on its own, then added as one piece.
    QString level;
    for (int32_t i = 0; i < count; ++i) {
        pw::Ref<ADOShape> child = children->fChild(i);
        if (!child) continue;
        if (i > 0) level += u',' + kShapeLineEnd;
        // A false result goes straight up through the levels. It leaves path and the text half
        // done, which does not matter because ToClause then drops both.
        if (!writeShapeText(*child, depth + 1, level, path)) return false;
    }
    out += level;
    // Must match the push above: a node left on the path would look like a loop when a later
    // branch uses it again.
    path.pop_back();
    if (depth == 0) return true;
    out += u')' + kShapeLineEnd;
    relation(u" ) As "_qs);
    return true;
}
}  // namespace

// ---------------------------------------------------------------- ADOShape

ADOShape::ADOShape() { record_.Children = pw::makeRef<ADOShapes>(); }

const std::vector<Field<ADOShapeRecord>>& ADOShape::fields()
{
    using R = ADOShapeRecord;
    // The stored names differ from the members: "Key" holds ParentKey and "SubKey" holds Key, like
    // the arguments of AppendChild. Renaming them would break the reading of data already stored.
    // The parent link has no entry, so afterRead has to set it.
    static const std::vector<Field<R>> list{field(u"QueryClause"_qs, &R::QueryClause),
                                            field(u"Key"_qs, &R::ParentKey),
                                            field(u"SubKey"_qs, &R::Key),
                                            field(u"AliasName"_qs, &R::AliasName),
                                            field(u"Level"_qs, &R::Level),
                                            field(u"Children"_qs, &R::Children)};
    return list;
}

void ADOShape::fInit(const QString& sQueryClause, const QString& sParentKey, const QString& sKey,
                     const QString& sAliasName, int32_t lLevel, const pw::Ref<ADOShape>& oParent)
{
    record_.QueryClause = sQueryClause;
    record_.ParentKey = sParentKey;
    record_.Key = sKey;
    record_.AliasName = sAliasName;
    record_.Level = lLevel;
    record_.parent = oParent;
}

pw::Ref<ADOShape> ADOShape::AppendChild(const QString& sSubqueryClause, const QString& sKey, const QString& sSubKey,
                                        const QString& sAliasName)
{
    // Trimming comes first, so blanks alone count as empty and the node stores the trimmed texts.
    const QString query = sSubqueryClause.trimmed(), parentKey = sKey.trimmed(), key = sSubKey.trimmed(),
                  alias = sAliasName.trimmed();
    if (query.isEmpty() || parentKey.isEmpty() || key.isEmpty() || alias.isEmpty()) return {};
    // Keys and the alias stand unquoted in the command.
    if (!modFuncs::IsSqlName(parentKey) || !modFuncs::IsSqlName(key) || !modFuncs::IsSqlName(alias)) return {};
    auto child = pw::makeRef<ADOShape>();
    // The node is filled before fAdd because the list takes its key from AliasName. Level is one
    // more than here, so a child of a root at Level 0 gets 1.
    child->fInit(query, parentKey, key, alias, record_.Level + 1, pw::Ref<ADOShape>(this));
    if (!record_.Children) record_.Children = pw::makeRef<ADOShapes>();
    record_.Children->fAdd(child);
    return child;
}

// Applies the same checks as AppendChild, and also returns nothing once the parent has been
// released, since the link to it is weak.
pw::Ref<ADOShape> ADOShape::AppendSibling(const QString& sQueryClause, const QString& sKey, const QString& sSubKey,
                                          const QString& sAliasName)
{
    pw::Ref<ADOShape> parent = Parent();
    return parent ? parent->AppendChild(sQueryClause, sKey, sSubKey, sAliasName) : nullptr;
}

// Depth counts from this node, not from Level, so a call on an inner node writes its subtree as a
// command of its own, without the node's RELATE part.
QString ADOShape::ToClause()
{
    QString text;
    std::vector<const ADOShape*> path;
    return writeShapeText(*this, 0, text, path) ? text : QString();
}

void ADOShape::ReadProperties(pw::Ref<pw::IProperties>& op)
{
    // The base class has to fill the record first; relinking earlier would work on the old
    // Children.
    ValueClass::ReadProperties(op);
    afterRead();
}

void ADOShape::ReadProperties(pw::IProperties& op)
{
    ValueClass::ReadProperties(op);
    afterRead();
}

void ADOShape::afterRead()
{
    // The loop below needs a list even when reading left none. Only direct children are linked
    // here.
    if (!record_.Children) record_.Children = pw::makeRef<ADOShapes>();
    for (int32_t i = 0; i < record_.Children->Count(); ++i)
        if (pw::Ref<ADOShape> child = record_.Children->fChild(i)) child->LetParent(pw::Ref<ADOShape>(this));
}

const pw::MemberTable* ADOShape::memberTable() const
{
    using pw::bind::member;
    using T = ADOShape;
    static const pw::MemberTable& table =
        pw::permanentTable(withProtocol(pw::MemberTable()
                                            .get("Parent", member(&T::Parent))
                                            .let("Parent", member(&T::LetParent))
                                            .set("Parent", member(&T::SetParent))
                                            .get("Children", member(&T::Children))
                                            .get("Level", member(&T::Level))
                                            .get("QueryClause", member(&T::QueryClause))
                                            .get("ParentKey", member(&T::ParentKey))
                                            .get("Key", member(&T::Key))
                                            .get("AliasName", member(&T::AliasName))
                                            .method("AppendChild", member(&T::AppendChild))
                                            .method("AppendSibling", member(&T::AppendSibling))
                                            .method("ToClause", member(&T::ToClause))));
    return &table;
}

// ---------------------------------------------------------------- ADOShapes

const std::vector<Field<KeyedListRecord>>& ADOShapes::fields()
{
    static const std::vector<Field<KeyedListRecord>> list = keyedListFields<KeyedListRecord>();
    return list;
}

const pw::MemberTable* ADOShapes::memberTable() const
{
    using pw::bind::member;
    using L = ADOShapes;
    using T = pw::Ref<ADOShape>;
    // The casts pick one of several overloads, for example Add with a typed reference rather than
    // a Variant. DISPID_VALUE makes Item the default member.
    static const pw::MemberTable& table = pw::permanentTable(withProtocol(
        pw::MemberTable()
            .get("AllKeys", member(&L::AllKeys))
            .get("Keys", member(&L::Keys))
            .method("Add", member(static_cast<int32_t (L::*)(const T&)>(&L::Add)))
            .get("Item", member(static_cast<T (L::*)(pw::Variant&)>(&L::Item)), pw::DISPID_VALUE)
            .let("Item", member(static_cast<void (L::*)(pw::Variant&, const T&)>(&L::LetItem)), pw::DISPID_VALUE)
            .set("Item", member(static_cast<void (L::*)(pw::Variant&, const T&)>(&L::SetItem)), pw::DISPID_VALUE)
            .method("Remove", member(static_cast<void (L::*)(pw::Variant&)>(&L::Remove)))
            .method("Clear", member(static_cast<void (L::*)()>(&L::Clear)))
            .method("RemoveAt", member(static_cast<void (L::*)(int32_t)>(&L::RemoveAt)))
            .method("IndexOf", member(static_cast<int32_t (L::*)(pw::Variant&)>(&L::IndexOf)))
            .get("Count", member(static_cast<int32_t (L::*)()>(&L::Count)))
            .method("Contains", member(static_cast<bool (L::*)(pw::Variant&)>(&L::Contains)))
            .method("CopyTo", member(static_cast<void (L::*)(pw::Variant&, pw::Variant&)>(&L::CopyTo)))
            .method("Insert", member(static_cast<void (L::*)(int32_t, const T&)>(&L::Insert)))
            .method("GetEnumerator",
                    member(static_cast<pw::Ref<pw::IEnumerator> (L::*)(pw::Variant&, pw::Variant&)>(&L::GetEnumerator)))
            .method("NewEnum", member(static_cast<pw::Ref<pw::Object> (L::*)()>(&L::NewEnum)))
            .method("Usable", member<L>(&L::Usable))
            .get("IsNull", member<L>(&L::IsNull))
            .method("IsError", member<L>(&L::IsError))));
    return &table;
}

}  // namespace keelbase
