/*
 * Turns a tree of queries into one data-shape command, runs it on the root's database and spreads
 * the returned rows over the same tree. GetIt first rejects a tree that loops, then BuildShapeTree
 * descends once to gather SELECT texts and key columns, and ReadResultTree descends again through
 * the record set and its chapters. The two descents meet only in the chapter alias, which is made
 * from a child's position, so the child lists must stay unchanged between them. A query that
 * cannot be built or run returns false with an ErrInfo in lastError_, while a needed object that
 * is absent raises an error.
 */
#include "keelbase/data/results/GetterSeed.h"

#include "keelbase/core/ErrInfo.h"
#include "keelbase/core/ThreadState.h"
#include "keelbase/core/ValueClassTable.h"
#include "keelbase/core/pLibs.h"
#include "keelbase/data/database/DataBaseStatic.h"
#include "keelbase/data/database/Statements.h"
#include "keelbase/data/metadata/qoProps.h"
#include "keelbase/data/metadata/qoTable.h"
#include "keelbase/data/query/ADOShape.h"
#include "keelbase/data/query/SelectList.h"
#include "keelbase/data/results/Datas.h"
#include "platform/Binding.h"
#include "platform/ClassRegistry.h"
#include "platform/Error.h"
#include "platform/data/Recordset.h"

#include <algorithm>
#include <vector>

namespace keelbase {

namespace {
// The factory gives a blank seed: it has an empty child list from the constructor, but no class,
// database or result until fInit or the stored fields supply them.
const pw::ClassRegistration getterSeedClassRegistration{
    "Keelbase", "GetterSeed", [] { return pw::Ref<pw::Object>(pw::makeRef<GetterSeed>()); }};
const pw::ClassRegistration getterSeedsClassRegistration{
    "Keelbase", "GetterSeeds", [] { return pw::Ref<pw::Object>(pw::makeRef<GetterSeeds>()); }};

const QString kSeedErrorSource = QStringLiteral("Keelbase.GetterSeed");

// Returns a host that callers can use without a null check. A null class or a class without a host
// raises kObjectNotSet; a host that is not an IClassHost raises kMemberNotFound.
pw::Ref<pw::IClassHost> classHostOf(const pw::Ref<pw::IClass>& cls)
{
    if (!cls) pw::raise(pw::err::kObjectNotSet);
    const pw::Ref<pw::Object> host = cls->Host();
    auto typed = pw::refCast<pw::IClassHost>(host);
    if (!typed) pw::raise(host ? pw::err::kMemberNotFound : pw::err::kObjectNotSet);
    return typed;
}

// Goes by the variant's type, not its content: a Long 5 is an identifier, while the text "5" is
// taken by keyColumns as a column name.
bool isPropertyId(const pw::Variant& v) { return v.type() == pw::vt::Integer || v.type() == pw::vt::Long; }

// Position 0 gives "Rs0". BuildShapeTree writes this name into the command and ReadResultTree
// looks the chapter up by it, so both must keep using this function.
QString chapterAlias(int32_t i) { return u"Rs"_qs + QString::number(i); }

// True when a seed under `seed` stands on its own path.
bool seedPathLoops(GetterSeed* seed, std::vector<GetterSeed*>& path)
{
    // The path holds only the seeds from the start down to this one. A seed shared by two branches
    // is therefore allowed: with A over B and C, both over D, D is met twice but is never on its
    // own path. D over A would be a loop.
    if (std::find(path.begin(), path.end(), seed) != path.end()) return true;
    const pw::Ref<GetterSeeds> children = seed->Children();
    if (!children) return false;
    path.push_back(seed);
    for (int32_t i = 0; i < children->Count(); ++i) {
        const pw::Ref<GetterSeed> child = children->fChild(i);
        if (child && seedPathLoops(child.get(), path)) return true;
    }
    // Takes the seed off again so that its siblings' branches do not mistake it for an ancestor.
    // The early return above skips this, which does no harm because every caller then stops too.
    path.pop_back();
    return false;
}
}  // namespace

// ---------------------------------------------------------------- GetterSeed

GetterSeed::GetterSeed() { record_.Children = pw::makeRef<GetterSeeds>(); }

const std::vector<Field<GetterSeedRecord>>& GetterSeed::fields()
{
    using R = GetterSeedRecord;
    static const std::vector<Field<R>> list = [] {
        // The class and the database are stored by ProgID and key and found
        // again in the reading thread's libraries and registry.
        Field<R> cls{u"ClassProgID"_qs, [](const R& r) { return pw::Variant(r.Class ? r.Class->ToString() : QString()); },
                     [](R& r, const pw::Variant& v) {
                         // A seed without a class is written as an empty text; reading that back
                         // skips the lookup and leaves r.Class as it was.
                         const QString progId = v.toString();
                         if (!progId.isEmpty()) r.Class = staticInstance<ClassStatic>()->GetClass(progId);
                     },
                     {}, {}};
        Field<R> database{u"DataBaseOn"_qs,
                          [](const R& r) { return pw::Variant(r.DataBase ? r.DataBase->Key() : QString()); },
                          [](R& r, const pw::Variant& v) {
                              // As with the class, an empty key means no database was set, and
                              // r.DataBase keeps its value.
                              pw::Variant key(v.toString());
                              if (!key.toString().isEmpty())
                                  r.DataBase = staticInstance<DataBaseStatic>()->DataBases()->Item(key);
                          },
                          {}, {}};
        // Some stored names differ from the members behind them: "TableOn" holds TableIndex, "Key"
        // holds ParentKey and "SubKey" holds Key. Data already written depends on these names.
        return std::vector<Field<R>>{field(u"Name"_qs, &R::Name),
                                     cls,
                                     field(u"DISTINCT"_qs, &R::DISTINCT),
                                     field(u"TopN"_qs, &R::TopN),
                                     field(u"PERCENT"_qs, &R::PERCENT),
                                     field(u"Props"_qs, &R::Props),
                                     field(u"Condition"_qs, &R::Condition),
                                     field(u"Sort"_qs, &R::Sort),
                                     field(u"ViewName"_qs, &R::ViewName),
                                     field(u"TableOn"_qs, &R::TableIndex),
                                     database,
                                     field(u"Children"_qs, &R::Children),
                                     field(u"Key"_qs, &R::ParentKey),
                                     field(u"SubKey"_qs, &R::Key),
                                     field(u"Result"_qs, &R::Result)};
    }();
    return list;
}

void GetterSeed::fInit(const pw::Ref<pw::IClass>& oClass, const pw::Ref<pw::Object>& oReadTo, int32_t lProps,
                       const pw::Variant& vCondition, const pw::Variant& vSort, const QString& sViewName,
                       const pw::Ref<qoTable>& oTableOn, bool DISTINCT, const pw::Variant& TopN, bool PERCENT)
{
    // Checked before the first assignment, so a refused call leaves the record as it was. Of the
    // descriptor only the index and the database are kept; name, keys and children are not touched
    // here.
    if (!oTableOn) pw::raise(pw::err::kObjectNotSet);
    record_.Class = oClass;
    record_.Result = oReadTo;
    record_.Props = lProps;
    record_.Condition = vCondition;
    record_.Sort = vSort;
    record_.ViewName = sViewName;
    record_.TableIndex = oTableOn->Index();
    record_.DataBase = oTableOn->DataBase();
    record_.DISTINCT = DISTINCT;
    record_.TopN = TopN;
    record_.PERCENT = PERCENT;
}

// The key pair is stored in the child itself, not in the link, so a seed appended under two
// parents keeps only the pair given last. The seed's name serves as its list key and should be set
// beforehand.
void GetterSeed::AppendChild(const pw::Variant& vKey, const pw::Variant& vSubKey, const pw::Ref<GetterSeed>& oSeed)
{
    if (!oSeed) return;
    oSeed->fSetParentKey(vKey);
    oSeed->fSetKey(vSubKey);
    if (!record_.Children) record_.Children = pw::makeRef<GetterSeeds>();
    record_.Children->Add(oSeed);
}

// Always returns false, so a failing step can record its error and leave in one statement.
bool GetterSeed::failRun(int32_t number, const QString& description)
{
    lastError_ = pw::makeRef<ErrInfo>();
    lastError_->fInit(QString(), number, kSeedErrorSource, description);
    return false;
}

// Must run before BuildShapeTree, which has no check of its own and would recurse without end on a
// loop.
bool GetterSeed::leadsBackIntoItself()
{
    std::vector<GetterSeed*> path;
    return seedPathLoops(this, path);
}

bool GetterSeed::GetIt()
{
    // Calling out holds the caller: a host or data object may drop the last
    // reference to this seed or its tree.
    const pw::Ref<GetterSeed> hold(this);
    // Cleared first so that an error from an earlier run does not outlive a successful one.
    lastError_ = nullptr;
    if (leadsBackIntoItself())
        return failRun(pw::err::kInvalidCall, QStringLiteral("A seed of the tree is its own ancestor."));
    pw::Ref<ADOShape> root;
    // root is still null here; without a parent seed BuildShapeTree creates the node and hands it
    // back through this reference.
    if (!BuildShapeTree(root, nullptr, {})) return false;
    const QString text = root->ToClause();
    if (text.isEmpty()) return failRun(pw::err::kInvalidCall, QStringLiteral("The query tree writes no command."));
    auto sql = pw::makeRef<SQL>();
    sql->fInit(text);
    const pw::Ref<DBOperation> operation = newOperationFor(pw::Variant(pw::Ref<pw::Object>(sql)));
    // The whole command runs on the root's database; the DataBase of a child seed is not
    // consulted.
    const pw::Ref<pw::IDataBase> db = record_.DataBase;
    if (!db) pw::raise(pw::err::kObjectNotSet);
    if (!db->Execute(operation)) {
        const pw::Ref<DBOperateResult> result = operation->Result();
        lastError_ = result ? result->ErrorInfo() : nullptr;
        // The operation may report failure without an ErrInfo, so a general one is recorded and a
        // false result still comes with an error.
        if (!lastError_) failRun(pw::err::kInvalidCall, QStringLiteral("The database did not run the query."));
        return false;
    }
    const pw::Variant value = operation->Result()->Value();
    const auto rs = value.isObject() ? pw::refCast<pw::data::Recordset>(value.toObject()) : nullptr;
    // A value that is not a record set arrives as null and counts as no rows. Only the root's rows
    // decide the outcome, since ReadResultTree ignores what its children return.
    if (!ReadResultTree(rs)) return failRun(pw::err::kInvalidCall, QStringLiteral("The query returned no rows."));
    return true;
}

bool GetterSeed::keyColumns(GetterSeed& parentSeed, QString& parentColumn, QString& childColumn)
{
    // One key that is not an identifier is enough for both to be used as column texts, without
    // looking at any property.
    if (!isPropertyId(record_.ParentKey) || !isPropertyId(record_.Key)) {
        parentColumn = record_.ParentKey.toString();
        childColumn = record_.Key.toString();
        return true;
    }
    const pw::Ref<pw::IClassHost> parentHost = classHostOf(parentSeed.fClass());
    const pw::Ref<pw::IClassHost> ownHost = classHostOf(record_.Class);
    const pw::Ref<qoProps> parentProps = parentHost->Props(), ownProps = ownHost->Props();
    if (!parentProps || !ownProps) pw::raise(pw::err::kObjectNotSet);
    const pw::Ref<qoProp> p = parentProps->Item(record_.ParentKey), c = ownProps->Item(record_.Key);
    if (!p || !c) pw::raise(pw::err::kObjectNotSet);
    // Data type 6 is an object-valued property, which no select list names.
    if (c->DataType() == 0 && p->DataType() == 6) {
        parentColumn = p->Name() + u'_' + c->DataSource();
        childColumn = c->DataSource();
        return true;
    }
    // The mirrored case: a parent data source ID and a child property named Owner of type 6 give
    // "ID" and "Owner_ID".
    if (c->DataType() == 6 && p->DataType() == 0) {
        parentColumn = p->DataSource();
        childColumn = c->Name() + u'_' + p->DataSource();
        return true;
    }
    // Two plain properties, or two object-valued ones, end here. Such columns can still be related
    // by passing their names instead of identifiers.
    return false;
}

// For the root, node is an output. For a child it is the parent's node, whose query text is
// extended so that it selects the key column.
bool GetterSeed::BuildShapeTree(pw::Ref<ADOShape>& node, GetterSeed* parentSeed, const QString& alias)
{
    const pw::Ref<GetterSeed> hold(this);
    const pw::Ref<pw::IClassHost> host = classHostOf(record_.Class);
    // The host is given local copies, so a variant it reassigns does not change the record; only
    // the table index is deliberately taken back below.
    pw::Variant topN = record_.TopN, condition = record_.Condition, sort = record_.Sort;
    pw::Variant tableIndex(record_.TableIndex);
    QString text = host->GetSelectSQL(record_.DISTINCT, topN, record_.PERCENT, record_.Props, pw::Variant::missing(),
                                      condition, pw::Variant::missing(), sort, record_.ViewName, tableIndex);
    // The host may point the seed at another table.
    if (tableIndex.isNumber()) record_.TableIndex = tableIndex.toLong();
    if (text.isEmpty())
        return failRun(pw::err::kInvalidCall,
                       QStringLiteral("The class %1 gives no query.").arg(record_.Class->ToString()));

    pw::Ref<ADOShape> own;
    if (!parentSeed) {
        node = pw::makeRef<ADOShape>();
        node->fInit(text, {}, {}, {}, 0, nullptr);
        own = node;
    } else {
        QString parentColumn, childColumn;
        if (!keyColumns(*parentSeed, parentColumn, childColumn))
            return failRun(pw::err::kInvalidCall, QStringLiteral("The key properties of %1 do not relate.")
                                                      .arg(record_.Class->ToString()));
        // Read afresh from the node because earlier children may already have added their key
        // columns. The relation can only match rows on columns that both queries select, so each
        // side is completed before the child node is made.
        QString parentQuery = node->QueryClause();
        EnsureSelectColumn(parentQuery, parentColumn);
        node->fLetQueryClause(parentQuery);
        EnsureSelectColumn(text, childColumn);
        // Keys and aliases that fail the name check make no node.
        own = node->AppendChild(text, parentColumn, childColumn, alias);
        if (!own)
            return failRun(pw::err::kInvalidCall,
                           QStringLiteral("The key columns of %1 are not names.").arg(record_.Class->ToString()));
    }
    const pw::Ref<GetterSeeds> children = record_.Children;
    // The index also counts empty entries. If child 1 is null, the next one is still "Rs2", and
    // ReadResultTree skips and counts in the same way.
    for (int32_t i = 0; children && i < children->Count(); ++i) {
        const pw::Ref<GetterSeed> child = children->fChild(i);
        if (!child) continue;
        if (!child->BuildShapeTree(own, this, chapterAlias(i))) {
            // Passes the error up one level at a time, so the caller finds it in the LastError of
            // the root it ran.
            lastError_ = child->LastError();
            return false;
        }
    }
    return true;
}

bool GetterSeed::ReadResultTree(const pw::Ref<pw::data::Recordset>& rs)
{
    // Bit 1 of the state marks an open record set, and BOF together with EOF means it has no rows.
    // Returning here leaves this holder and everything below it unchanged.
    if (!rs || (rs->State() & 1) == 0 || (rs->IsBOF() && rs->IsEOF())) return false;
    const pw::Ref<GetterSeed> hold(this);
    const pw::Ref<pw::IClass> cls = record_.Class;
    if (!record_.Result) {
        if (!cls) pw::raise(pw::err::kObjectNotSet);
        // A seed that was given no holder gets a new instance of its class, which callers then
        // fetch through Result.
        record_.Result = cls->NewInstance();
    }
    const pw::Ref<pw::Object> holder = record_.Result;
    if (auto data = pw::refCast<pw::IData>(holder)) {
        classHostOf(cls)->ReadDataFromRs(data, pw::Ref<pw::Object>(rs), record_.Props, record_.ViewName, 0, 0);
    } else if (auto set = pw::refCast<Datas>(holder)) {
        // Only the class and the record set come from this seed; the set's own primary key,
        // property flags and view name are read back and kept. A holder of neither kind is left
        // alone, but its children are still read.
        set->fInit(cls, pw::Ref<pw::Object>(rs), set->fPrimaryKey(), set->fProps(), set->fViewName(), false);
    }
    const pw::Ref<GetterSeeds> children = record_.Children;
    for (int32_t i = 0; children && i < children->Count(); ++i) {
        const pw::Ref<GetterSeed> child = children->fChild(i);
        if (!child) continue;
        // A chapter belongs to the row the cursor stands on, so the children are filled for that
        // one row, even when the holder is a Datas over many rows.
        const pw::Variant chapter = rs->GetFields()->Item(pw::Variant(chapterAlias(i)))->Value();
        // The result is ignored on purpose of the tree walk: a child without related rows keeps
        // its old holder, and its siblings are still read.
        child->ReadResultTree(chapter.isObject() ? pw::refCast<pw::data::Recordset>(chapter.toObject()) : nullptr);
    }
    return true;
}

// Both overloads hide a base version and must end in afterRead, whichever one a caller reaches.
void GetterSeed::ReadProperties(pw::Ref<pw::IProperties>& op)
{
    ValueClass::ReadProperties(op);
    afterRead();
}

void GetterSeed::ReadProperties(pw::IProperties& op)
{
    ValueClass::ReadProperties(op);
    afterRead();
}

// Runs after the fields are read because they may replace Children with nothing. The error is
// dropped since it belongs to a run made with the previous contents.
void GetterSeed::afterRead()
{
    lastError_ = nullptr;
    if (!record_.Children) record_.Children = pw::makeRef<GetterSeeds>();
}

const pw::MemberTable* GetterSeed::memberTable() const
{
    using pw::bind::member;
    using T = GetterSeed;
    // Built on the first call and shared by all seeds. Members that GetterSeed inherits name T
    // explicitly, because their address alone has the base class's type. BuildShapeTree and
    // ReadResultTree are not reachable by name.
    static const pw::MemberTable& table =
        pw::permanentTable(withProtocol(pw::MemberTable()
                                            .method("GetIt", member(&T::GetIt))
                                            .method("AppendChild", member(&T::AppendChild))
                                            .get("Name", member(&T::Name))
                                            .let("Name", member(&T::LetName))
                                            .get("Result", member(&T::Result))
                                            .get("fClass", member(&T::fClass))
                                            .get("fParentKey", member(&T::fParentKey))
                                            .get("fKey", member(&T::fKey))
                                            .get("Children", member(&T::Children))
                                            .get("LastError", member(&T::LastError))
                                            .method("Usable", member<T>(&T::Usable))
                                            .get("IsNull", member<T>(&T::IsNull))
                                            .method("IsError", member<T>(&T::IsError))));
    return &table;
}

// ---------------------------------------------------------------- GetterSeeds

const std::vector<Field<KeyedListRecord>>& GetterSeeds::fields()
{
    static const std::vector<Field<KeyedListRecord>> list = keyedListFields<KeyedListRecord>();
    return list;
}

const pw::MemberTable* GetterSeeds::memberTable() const
{
    using pw::bind::member;
    using L = GetterSeeds;
    // The lambda's local table is gone once it returns, so the reference must come from
    // permanentTable for the returned address to stay valid.
    static const pw::MemberTable& table = []() -> const pw::MemberTable& {
        pw::MemberTable own;
        return pw::permanentTable(withProtocol(withKeyedListRows<L, GetterSeed>(own)
                                                   .method("Usable", member<L>(&L::Usable))
                                                   .get("IsNull", member<L>(&L::IsNull))
                                                   .method("IsError", member<L>(&L::IsError))));
    }();
    return &table;
}

}  // namespace keelbase
