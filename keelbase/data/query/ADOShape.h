#pragma once
// One node of a data-shape command: a query and the columns that relate its
// rows to its parent's. A tree writes itself as SHAPE / APPEND / RELATE
// text. The queries are the data classes' own trusted SELECT texts; keys
// and aliases are written only when they pass the name check.

#include "keelbase/core/Api.h"
#include "keelbase/core/KeyedList.h"
#include "keelbase/core/ValueClass.h"
#include "keelbase/data/metadata/AlwaysUsable.h"

namespace keelbase {

class ADOShape;
class ADOShapes;

struct KEELBASE_API ADOShapeRecord {
    QString QueryClause;
    QString ParentKey;
    QString Key;
    QString AliasName;
    int32_t Level = 0;
    pw::Ref<ADOShapes> Children;
    // The node that appended this one; weak, so a child never keeps its
    // parent alive.
    pw::WeakRef<ADOShape> parent;
};

class KEELBASE_API ADOShape : public ValueClass<ADOShape, ADOShapeRecord> {
public:
    static constexpr const char16_t* kClassName = u"ADOShape";
    static const std::vector<Field<ADOShapeRecord>>& fields();

    ADOShape();

    // Nothing for a root, and once the parent has gone.
    pw::Ref<ADOShape> Parent() const { return record_.parent.lock(); }
    void LetParent(const pw::Ref<ADOShape>& v) { record_.parent = v; }
    void SetParent(const pw::Ref<ADOShape>& v) { record_.parent = v; }
    pw::Ref<ADOShapes> Children() const { return record_.Children; }
    int32_t Level() const { return record_.Level; }
    QString QueryClause() const { return record_.QueryClause; }
    QString ParentKey() const { return record_.ParentKey; }
    QString Key() const { return record_.Key; }
    QString AliasName() const { return record_.AliasName; }

    // Nothing when an argument is blank or a key or the alias fails the
    // name check.
    pw::Ref<ADOShape> AppendChild(const QString& sSubqueryClause, const QString& sKey, const QString& sSubKey,
                                  const QString& sAliasName);
    // Nothing for a root.
    pw::Ref<ADOShape> AppendSibling(const QString& sQueryClause, const QString& sKey, const QString& sSubKey,
                                    const QString& sAliasName);
    // The command text of this node and its subtree; empty when the tree
    // leads back into a node on its own path.
    QString ToClause();

    // Reading gives every child its parent link again.
    void ReadProperties(pw::Ref<pw::IProperties>& op) override;
    void ReadProperties(pw::IProperties& op) override;

    // Library-internal.
    void fInit(const QString& sQueryClause, const QString& sParentKey, const QString& sKey, const QString& sAliasName,
               int32_t lLevel, const pw::Ref<ADOShape>& oParent);
    void fLetQueryClause(const QString& v) { record_.QueryClause = v; }

    const pw::MemberTable* memberTable() const override;

private:
    void afterRead();
};

class KEELBASE_API ADOShapes : public KeyedList<ADOShapes, ADOShape>, public AlwaysUsable {
public:
    static constexpr const char16_t* kClassName = u"ADOShapes";
    static const std::vector<Field<KeyedListRecord>>& fields();
    static pw::Variant keyOf(ADOShape& shape) { return pw::Variant(shape.AliasName()); }

    // Library-internal: the same as Add.
    int32_t fAdd(const pw::Ref<ADOShape>& o) { return Add(o); }
    // The node at a position 0 to Count - 1.
    pw::Ref<ADOShape> fChild(int32_t at) { return itemAt(at); }

    const pw::MemberTable* memberTable() const override;
};

}  // namespace keelbase
