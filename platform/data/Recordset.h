#pragma once
// The record set: named, typed fields over rows of values with a static,
// disconnected cursor. Engines fill one from a query; a client may also
// build one in memory (fields appended while closed, then Open). It holds
// nothing of the connection that filled it, so it outlives it, and changes
// made to it never reach a database: writes go through statements.
//
// A record set read from a row source (an engine's reading statement)
// holds a window of at most kWindowRows rows and reads more as the cursor
// moves; rows behind the window are read again from the first when the
// cursor goes back to them. Each row's place in the source is its
// bookmark. What needs every row (RecordCount, MoveLast, a filter, a sort,
// a change of rows, the rows in view) reads on to the end, and stops with
// kErrLimitReached past the row limit or the source's time limit. A filter,
// a sort and a change of rows read every row into the record set, which
// then holds them all as one filled from rows does; so does a source whose
// rows all fit the first window.
//
// The cursor stands on a row of the view, or before the first (BOF) or
// after the last (EOF); an empty view is at both. The view is the rows that
// pass the filter, in sort order. Every row keeps the bookmark it was given
// when it came, whatever the filter or the order.
//
// A chapter field (type 136) holds, for each row, a record set of the
// related child rows.
//
// A record set belongs to the thread that made it; a call from another
// thread raises 5 before anything is read or changed.

#include "platform/OwnerThread.h"
#include "platform/SystemStream.h"
#include "platform/Variant.h"
#include "platform/data/Api.h"
#include "platform/data/Criterion.h"

#include <QDeadlineTimer>
#include <QString>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace pw::data {

// Field type codes, as database clients know them.
namespace ft {
enum : int32_t {
    SmallInt = 2,
    Integer = 3,
    Single = 4,
    Double = 5,
    Currency = 6,
    Date = 7,
    Boolean = 11,
    Variant = 12,
    Decimal = 14,
    TinyInt = 16,
    UnsignedTinyInt = 17,
    BigInt = 20,
    Guid = 72,
    Binary = 128,
    Char = 129,
    WChar = 130,
    Numeric = 131,
    DBDate = 133,
    DBTimeStamp = 135,
    Chapter = 136,
    VarChar = 200,
    LongVarChar = 201,
    VarWChar = 202,
    LongVarWChar = 203,
    VarBinary = 204,
    LongVarBinary = 205,
};
}

// Field attribute bits.
inline constexpr int32_t kFieldMayBeNull = 0x40;
inline constexpr int32_t kFieldIsNullable = 0x20;

// Positions of AbsolutePosition, start codes of Move and GetRows, search
// directions of Find.
inline constexpr int32_t kPosUnknown = -1, kPosBOF = -2, kPosEOF = -3;
inline constexpr int32_t kStartCurrent = 0, kStartFirst = 1, kStartLast = 2;
inline constexpr int32_t kSearchForward = 1, kSearchBackward = -1;

struct PW_DATA_API FieldInfo {
    QString name;
    int32_t type = ft::VarWChar;
    int32_t size = 0;
    bool nullable = true;
};

class Fields;

// Rows of a record set read from a source: the most it holds at once, and
// how many it asks the source for at a time.
inline constexpr qsizetype kWindowRows = 1000;
inline constexpr qsizetype kFetchRows = 250;

// Where a record set's rows come from as it moves: an engine's statement.
class PW_DATA_API RowSource {
public:
    virtual ~RowSource() = default;
    // Up to count rows after the ones given so far, appended to *out, or
    // passed over when out is null; answers how many. Fewer come only at
    // the end (atEnd) or, at least one, when the deadline passed between
    // rows. Raises kErrLimitReached when the deadline passes before the
    // first, and the engine's failure as its own error.
    virtual qsizetype fetch(qsizetype count, const QDeadlineTimer& deadline, std::vector<std::vector<Variant>>* out) = 0;
    // True once the rows given are all there are.
    virtual bool atEnd() const = 0;
    // The next fetch gives the first row again: the statement runs anew.
    virtual void restart() = 0;
    // How long one move of the record set may wait on the source; zero for
    // no limit.
    virtual std::chrono::milliseconds timeLimit() const = 0;
};

class PW_DATA_API Recordset : public IPersistStream {
public:
    Recordset() = default;

    // ---- Engines and readers (library-internal)
    // An open record set over rows whose values already have their fields'
    // kinds (the materialiser's output); the cursor on the first row.
    static Ref<Recordset> fromRows(std::vector<FieldInfo> fields, std::vector<std::vector<Variant>> rows);
    // The same over a field list shared with other record sets (a field
    // appended later gives this one a list of its own).
    using FieldList = std::shared_ptr<const std::vector<FieldInfo>>;
    static Ref<Recordset> fromRows(FieldList fields, std::vector<std::vector<Variant>> rows);
    // An open record set over a source's rows, the first ones read and the
    // cursor on the first. rowLimit bounds what needs every row (0: no
    // bound). Raises what the source's first fetch raises.
    static Ref<Recordset> fromSource(std::vector<FieldInfo> fields, std::unique_ptr<RowSource> source,
                                     qsizetype rowLimit);
    // Reads our binary form from the stream's position, leaving the position
    // after it. Raises 3709 for bytes that are not one, or are cut.
    static Ref<Recordset> load(SystemStream& stream);
    const std::vector<FieldInfo>& fieldInfos() const { return *fields_; }
    // The count of records in view when it is known without reading on;
    // -1 while a source has rows not yet read.
    qsizetype knownRecordCount() const;
    // Rows held now (the window's size, for a record set read from a source).
    qsizetype rowsHeld() const { return static_cast<qsizetype>(rows_.size()); }
    const FieldList& sharedFieldInfos() const { return fields_; }
    // -1 when no field has the name (case ignored).
    int fieldIndex(const QString& name) const;
    // The current row's value; raises 3021 at BOF or EOF.
    Variant value(int field) const { return valueRef(field); }
    // The same without a copy, for walks that only look: valid until the
    // cursor moves or the row changes. Every field of every row read
    // passes here: one test for the common case, the full checks only to
    // raise.
    const Variant& valueRef(int field) const
    {
        if (!open_ || !holdsCurrent() || !owner_.isCurrent()) checkCurrent();
        return currentRow().cells.at(static_cast<size_t>(field));
    }
    // Converts to the field's kind; raises 3421 when it cannot hold the value.
    void setValue(int field, const Variant& value);
    // Appends a field while closed; raises 3705 when open.
    void appendField(FieldInfo field);
    // The values of the rows in the view, in its order (the cursor stays).
    std::vector<std::vector<Variant>> rowsInView() const;
    // The same rows moved out, leaving none: for a record set that no one
    // else holds yet (an engine's fresh result).
    std::vector<std::vector<Variant>> takeRowsInView();

    // ---- Members
    Ref<Fields> GetFields();
    int32_t RecordCount() const;
    bool IsBOF() const;
    bool IsEOF() const;
    int32_t State() const;
    int32_t AbsolutePosition() const;
    void SetAbsolutePosition(int32_t position);
    Variant Bookmark() const;
    void SetBookmark(const Variant& bookmark);

    // start: 0 current, 1 first, 2 last, or a bookmark.
    void Move(int32_t count, const Variant& start = Variant::missing());
    void MoveFirst();
    void MoveLast();
    void MoveNext();
    void MovePrevious();
    // Searches from start (the current row unless given) after skipping
    // `skip` rows, forward or backward. Nothing found: EOF forward, BOF back.
    void Find(const QString& criterion, const Variant& skip = Variant::missing(),
              const Variant& direction = Variant::missing(), const Variant& start = Variant::missing());

    // A criterion text, an array of bookmarks, or 0 / "" for none.
    Variant Filter() const { return filter_; }
    void SetFilter(const Variant& filter);
    // "A ASC, B DESC"; "" for the order the rows came in. Stable.
    QString Sort() const { return sort_; }
    void SetSort(const QString& sort);

    // A new row, current, with Null in every field (or the given values:
    // one field name or position and a value, or an array of each).
    void AddNew(const Variant& fieldList = Variant::missing(), const Variant& values = Variant::missing());
    void Update(const Variant& fieldList = Variant::missing(), const Variant& values = Variant::missing());
    // Removes the current row; the cursor moves to the row after it.
    void Delete(const Variant& affect = Variant::missing());

    // A two-dimensional array, one field per first index and one row per
    // second, of up to `count` rows (-1 for all) from start (0 current,
    // 1 first, 2 last, or a bookmark); the cursor is left after them.
    // fields: a name or position, or an array of them; all when missing.
    Variant GetRows(const Variant& count = Variant::missing(), const Variant& start = Variant::missing(),
                    const Variant& fields = Variant::missing());

    // With no source, opens the fields appended while closed. A stream
    // source is read in our binary form.
    void Open(const Variant& source = Variant::missing());
    void Close();
    // Writes the view's rows in our binary form into a stream object.
    void SaveTo(const Variant& destination);

    // IPersistStream: the binary form of the rows in the view.
    void Save(SystemStream& stream) override;

    const MemberTable* memberTable() const override;

private:
    struct Row {
        double bookmark = 0;
        std::vector<Variant> cells;
    };
    friend class RecordsetFormAccess;

    void checkThread() const;
    void checkOpen() const;
    void checkCurrent() const;
    bool beforeFirst() const { return pos_ < 0 || (!source_ && view_.empty()); }
    // Reads on from a source to learn whether the position holds a row.
    bool afterLast() const { return source_ ? !reach(pos_) : pos_ >= static_cast<qsizetype>(view_.size()); }
    // The cursor stands on a row held now.
    bool holdsCurrent() const
    {
        return source_ ? pos_ >= windowStart_ && pos_ < windowEnd()
                       : pos_ >= 0 && pos_ < static_cast<qsizetype>(view_.size());
    }
    Row& currentRow() const { return rowAt(pos_); }
    // The row at a view position (read from the source when it is not held);
    // the position must hold one.
    Row& rowAt(qsizetype position) const;
    // The view position a start code or bookmark names; -1 for BOF.
    qsizetype positionOf(const Variant& start) const;
    qsizetype positionOfBookmark(const Variant& bookmark) const;
    void rebuildView();

    // ---- Reading from a source
    qsizetype windowEnd() const { return windowStart_ + static_cast<qsizetype>(rows_.size()); }
    QDeadlineTimer moveDeadline() const;
    // Makes the row at position held when the source has it; false past
    // the end.
    bool reach(qsizetype position, const QDeadlineTimer& deadline) const;
    bool reach(qsizetype position) const { return reach(position, moveDeadline()); }
    // One fetch into the window (keepAll: nothing dropped in front); false
    // when no row came.
    bool readMore(const QDeadlineTimer& deadline, bool keepAll) const;
    void passOver(qsizetype count, const QDeadlineTimer& deadline) const;
    void restartSource() const;
    // The count of rows, read to the end within the row limit.
    qsizetype countAll(const QDeadlineTimer& deadline) const;
    // Every row read into the record set, which then holds them all.
    void holdAll() const;
    // The source has given every row and all are held: read no more.
    void settleRows() const;
    // The position after the last row.
    qsizetype endPosition() const { return source_ ? total_ : static_cast<qsizetype>(view_.size()); }
    [[noreturn]] void raiseRowLimit() const;
    // Keeps a change of a row read from a source for when it is read again.
    void noteChange();
    // Field positions of a criterion's names; raises 3265 for an unknown one.
    std::vector<int> resolve(const Criterion& criterion) const;
    bool passes(const Criterion& criterion, const std::vector<int>& columns, const Row& row) const;
    int fieldIndexOf(const Variant& nameOrPosition) const;
    void assign(const Variant& fieldList, const Variant& values);
    Row newRow();

    OwnerThread owner_;
    bool open_ = false;
    static FieldList noFields();
    FieldList fields_ = noFields();
    mutable std::vector<Row> rows_;
    mutable std::vector<size_t> view_;  // indexes into rows_; unused while a source is read
    qsizetype pos_ = 0;  // the view position, or the source's row number while one is read
    // The source of rows still to read; none once every row is held.
    mutable std::unique_ptr<RowSource> source_;
    mutable qsizetype windowStart_ = 0;  // the source's row number of rows_[0]
    mutable qsizetype sourceAt_ = 0;     // the row number the source gives next
    mutable qsizetype total_ = -1;       // the source's count of rows, once known
    qsizetype rowLimit_ = 0;
    mutable std::map<qsizetype, std::vector<Variant>> changed_;  // changed rows of a source, by row number
    mutable double nextBookmark_ = 1;
    Variant filter_ = Variant(int32_t(0));
    std::optional<Criterion> filterCriterion_;
    std::vector<int> filterColumns_;
    std::vector<double> filterBookmarks_;  // sorted; used when filter_ is an array
    QString sort_;
    std::vector<std::pair<int, bool>> sortKeys_;  // field, descending
};

// The fields of a record set, by position (from 0) or by name.
class PW_DATA_API Field : public virtual Object {
public:
    Field(Ref<Recordset> recordset, int index) : recordset_(std::move(recordset)), index_(index) {}
    QString Name() const;
    int32_t Type() const;
    int32_t DefinedSize() const;
    int32_t Attributes() const;
    Variant Value() const;
    void SetValue(const Variant& value);
    const MemberTable* memberTable() const override;

private:
    const FieldInfo& info() const;
    Ref<Recordset> recordset_;
    int index_;
};

class PW_DATA_API Fields : public virtual Object {
public:
    explicit Fields(Ref<Recordset> recordset) : recordset_(std::move(recordset)) {}
    int32_t Count() const;
    // Raises 3265 for a name or position that names no field.
    Ref<Field> Item(const Variant& index) const;
    // While the record set is closed; 3705 when open.
    void Append(const QString& name, int32_t type, const Variant& definedSize = Variant::missing(),
                const Variant& attributes = Variant::missing());
    const MemberTable* memberTable() const override;

private:
    Ref<Recordset> recordset_;
};

}  // namespace pw::data
