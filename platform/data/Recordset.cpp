#include "platform/data/Recordset.h"

#include "platform/Binding.h"
#include "platform/data/DataErrors.h"
#include "platform/data/RecordsetForm.h"
#include "platform/data/SqlTokens.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace pw::data {

namespace {

[[noreturn]] void raiseData(int32_t number, const QString& text) { raise(number, kDataSource, text); }

[[noreturn]] void raiseNoCurrentRecord()
{
    raiseData(kErrNoCurrentRecord, QStringLiteral("Either BOF or EOF is True, or the current record has been deleted. "
                                                  "Requested operation requires a current record."));
}

bool isStartCode(const Variant& v)
{
    switch (v.type()) {
        case vt::Integer:
        case vt::Long:
        case vt::Byte: return true;
        default: return false;
    }
}

int32_t intOr(const Variant& v, int32_t fallback) { return v.isMissing() || v.isEmpty() ? fallback : v.toLong(); }

// The value converted to the kind the field keeps.
Variant coerced(const FieldInfo& field, const Variant& value)
{
    if (value.isNull() || value.isEmpty()) {
        if (!field.nullable)
            raiseData(kErrFieldValue, QStringLiteral("The field \"%1\" cannot be Null.").arg(field.name));
        return Variant::null();
    }
    try {
        switch (field.type) {
            case ft::SmallInt: return value.toInteger();
            case ft::Integer: return value.toLong();
            case ft::BigInt:
            case ft::Decimal:
            case ft::Numeric: return value.toDecimal();
            case ft::Single: return value.toSingle();
            case ft::Double: return value.toDouble();
            case ft::Currency: return value.toCurrency();
            case ft::Date:
            case ft::DBDate:
            case ft::DBTimeStamp: return value.toDate();
            case ft::Boolean: return value.toBool();
            case ft::TinyInt:
            case ft::UnsignedTinyInt: return value.toByte();
            case ft::Binary:
            case ft::VarBinary:
            case ft::LongVarBinary: return Variant::fromBytes(value.toBytes());
            case ft::Chapter:
                if (refCast<Recordset>(value.toObject())) return value;
                raise(err::kTypeMismatch);
            case ft::Variant: return value;
            default: return value.toString();
        }
    } catch (const Error& e) {
        raiseData(kErrFieldValue,
                  QStringLiteral("The field \"%1\" cannot hold this value: %2").arg(field.name, e.description()));
    }
}

}  // namespace

// ---------------------------------------------------------------- building

Recordset::FieldList Recordset::noFields()
{
    static const FieldList none = std::make_shared<const std::vector<FieldInfo>>();
    return none;
}

Ref<Recordset> Recordset::fromRows(std::vector<FieldInfo> fields, std::vector<std::vector<Variant>> rows)
{
    return fromRows(std::make_shared<const std::vector<FieldInfo>>(std::move(fields)), std::move(rows));
}

Ref<Recordset> Recordset::fromRows(FieldList fields, std::vector<std::vector<Variant>> rows)
{
    PW_ASSERT(fields, "a field list");
    auto rs = makeRef<Recordset>();
    rs->fields_ = std::move(fields);
    rs->rows_.reserve(rows.size());
    for (auto& cells : rows) {
        PW_ASSERT(cells.size() == rs->fields_->size(), "a row with a value per field");
        rs->rows_.push_back(Row{rs->nextBookmark_++, std::move(cells)});
    }
    rs->open_ = true;
    rs->rebuildView();
    return rs;
}

Ref<Recordset> Recordset::fromSource(std::vector<FieldInfo> fields, std::unique_ptr<RowSource> source,
                                     qsizetype rowLimit)
{
    PW_ASSERT(source, "a row source");
    auto rs = makeRef<Recordset>();
    rs->fields_ = std::make_shared<const std::vector<FieldInfo>>(std::move(fields));
    rs->source_ = std::move(source);
    rs->rowLimit_ = rowLimit;
    rs->open_ = true;
    rs->readMore(rs->moveDeadline(), false);
    return rs;
}

Ref<Recordset> Recordset::load(SystemStream& stream) { return RecordsetForm::read(stream); }

void Recordset::appendField(FieldInfo field)
{
    checkThread();
    if (open_) raiseData(kErrObjectOpen, QStringLiteral("Operation is not allowed when the object is open."));
    if (field.name.isEmpty() || fieldIndex(field.name) >= 0)
        raiseData(kErrBadArguments, QStringLiteral("A field needs a name of its own: \"%1\".").arg(field.name));
    auto grown = std::make_shared<std::vector<FieldInfo>>(*fields_);
    grown->push_back(std::move(field));
    fields_ = std::move(grown);
}

std::vector<std::vector<Variant>> Recordset::rowsInView() const
{
    checkThread();
    holdAll();
    std::vector<std::vector<Variant>> out;
    out.reserve(view_.size());
    for (size_t index : view_) out.push_back(rows_[index].cells);
    return out;
}

std::vector<std::vector<Variant>> Recordset::takeRowsInView()
{
    checkThread();
    holdAll();
    std::vector<std::vector<Variant>> out;
    out.reserve(view_.size());
    for (size_t index : view_) out.push_back(std::move(rows_[index].cells));
    rows_.clear();
    rebuildView();
    return out;
}

int Recordset::fieldIndex(const QString& name) const
{
    const std::vector<FieldInfo>& fields = *fields_;
    for (size_t i = 0; i < fields.size(); ++i)
        if (fields[i].name.compare(name, Qt::CaseInsensitive) == 0) return static_cast<int>(i);
    return -1;
}

void Recordset::setValue(int field, const Variant& value)
{
    checkThread();
    checkCurrent();
    currentRow().cells.at(field) = coerced(fields_->at(size_t(field)), value);
    noteChange();
}

qsizetype Recordset::knownRecordCount() const { return endPosition(); }

// ---------------------------------------------------------------- reading from a source

QDeadlineTimer Recordset::moveDeadline() const
{
    const std::chrono::milliseconds limit = source_ ? source_->timeLimit() : std::chrono::milliseconds(0);
    return limit.count() > 0 ? QDeadlineTimer(limit) : QDeadlineTimer(QDeadlineTimer::Forever);
}

void Recordset::raiseRowLimit() const
{
    raiseData(kErrLimitReached, QStringLiteral("The record source has more than %1 rows, the most that are read to "
                                               "count them, reach the last or hold them all.")
                                    .arg(rowLimit_));
}

bool Recordset::readMore(const QDeadlineTimer& deadline, bool keepAll) const
{
    std::vector<std::vector<Variant>> got;
    const qsizetype count = source_->fetch(kFetchRows, deadline, &got);
    for (std::vector<Variant>& cells : got) {
        PW_ASSERT(cells.size() == fields_->size(), "a row with a value per field");
        if (auto changed = changed_.find(sourceAt_); changed != changed_.end()) cells = changed->second;
        rows_.push_back(Row{double(sourceAt_ + 1), std::move(cells)});
        ++sourceAt_;
    }
    if (source_->atEnd()) total_ = sourceAt_;
    if (!keepAll && static_cast<qsizetype>(rows_.size()) > kWindowRows) {
        const qsizetype drop = static_cast<qsizetype>(rows_.size()) - kWindowRows;
        rows_.erase(rows_.begin(), rows_.begin() + drop);
        windowStart_ += drop;
    }
    if (windowStart_ == 0 && windowEnd() == total_) settleRows();
    return count > 0;
}

void Recordset::settleRows() const
{
    source_.reset();
    windowStart_ = sourceAt_ = 0;
    total_ = -1;
    changed_.clear();
    nextBookmark_ = double(rows_.size() + 1);
    view_.resize(rows_.size());
    std::iota(view_.begin(), view_.end(), size_t(0));
}

void Recordset::passOver(qsizetype count, const QDeadlineTimer& deadline) const
{
    while (count > 0 && !source_->atEnd()) {
        const qsizetype passed = source_->fetch(count, deadline, nullptr);
        sourceAt_ += passed;
        count -= passed;
        if (passed == 0) break;
    }
    if (source_->atEnd()) total_ = sourceAt_;
}

void Recordset::restartSource() const
{
    source_->restart();
    sourceAt_ = 0;
}

bool Recordset::reach(qsizetype position, const QDeadlineTimer& deadline) const
{
    if (!source_) return position >= 0 && position < static_cast<qsizetype>(view_.size());
    if (position >= windowStart_ && position < windowEnd()) return true;
    if (position < 0 || (total_ >= 0 && position >= total_)) return false;
    if (position < windowStart_ || sourceAt_ != windowEnd() || position >= windowEnd() + kWindowRows) {
        // A window of its own from half a window before the row, so that
        // steps back from it read nothing again.
        const qsizetype start = std::max<qsizetype>(0, position - kWindowRows / 2);
        if (sourceAt_ > start) restartSource();
        rows_.clear();
        windowStart_ = sourceAt_;
        passOver(start - sourceAt_, deadline);
        windowStart_ = sourceAt_;
        if (total_ >= 0 && position >= total_) return false;
    }
    while (source_ && position >= windowEnd())
        if (!readMore(deadline, false)) break;
    return position >= windowStart_ && position < windowEnd();
}

qsizetype Recordset::countAll(const QDeadlineTimer& deadline) const
{
    if (!source_) return static_cast<qsizetype>(view_.size());
    // Rows after the window are counted, not kept.
    if (total_ < 0 && rowLimit_ > 0) passOver(rowLimit_ + 1 - sourceAt_, deadline);
    while (total_ < 0 && rowLimit_ <= 0) passOver(kWindowRows, deadline);
    if (total_ < 0 || (rowLimit_ > 0 && total_ > rowLimit_)) raiseRowLimit();
    return total_;
}

void Recordset::holdAll() const
{
    if (!source_) return;
    const QDeadlineTimer deadline = moveDeadline();
    try {
        if (windowStart_ != 0 || sourceAt_ != windowEnd()) {
            restartSource();
            rows_.clear();
            windowStart_ = 0;
        }
        while (source_) {
            if (rowLimit_ > 0 && sourceAt_ > rowLimit_) raiseRowLimit();
            if (!readMore(deadline, true) && source_) break;
        }
    } catch (...) {
        // What was read past the window is let go.
        if (source_ && static_cast<qsizetype>(rows_.size()) > kWindowRows) {
            const qsizetype drop = static_cast<qsizetype>(rows_.size()) - kWindowRows;
            rows_.erase(rows_.begin(), rows_.begin() + drop);
            windowStart_ += drop;
        }
        throw;
    }
    PW_ASSERT(!source_, "a source gives a row or ends");
}

void Recordset::noteChange()
{
    if (source_) changed_[pos_] = currentRow().cells;
}

Recordset::Row& Recordset::rowAt(qsizetype position) const
{
    if (source_ && !reach(position)) raiseNoCurrentRecord();
    if (source_) return rows_[static_cast<size_t>(position - windowStart_)];
    return rows_[view_[static_cast<size_t>(position)]];
}

// ---------------------------------------------------------------- checks

void Recordset::checkThread() const
{
    if (!owner_.isCurrent())
        raiseData(err::kInvalidCall, QStringLiteral("A record set is used only on the thread that made it."));
}

void Recordset::checkOpen() const
{
    checkThread();
    if (!open_) raiseData(kErrObjectClosed, QStringLiteral("Operation is not allowed when the object is closed."));
}

void Recordset::checkCurrent() const
{
    checkOpen();
    if (beforeFirst() || afterLast()) raiseNoCurrentRecord();
}


// ---------------------------------------------------------------- cursor

int32_t Recordset::RecordCount() const
{
    checkOpen();
    return static_cast<int32_t>(std::min<qsizetype>(countAll(moveDeadline()), INT32_MAX));
}

bool Recordset::IsBOF() const
{
    checkOpen();
    return beforeFirst();
}

bool Recordset::IsEOF() const
{
    checkOpen();
    return afterLast();
}

int32_t Recordset::State() const
{
    checkThread();
    return open_ ? 1 : 0;
}

int32_t Recordset::AbsolutePosition() const
{
    checkOpen();
    if (!source_ && view_.empty()) return kPosUnknown;
    if (pos_ < 0) return kPosBOF;
    if (afterLast()) return kPosEOF;
    return static_cast<int32_t>(pos_ + 1);
}

void Recordset::SetAbsolutePosition(int32_t position)
{
    checkOpen();
    if (position < 1 || !reach(position - 1))
        raiseData(kErrBadArguments, QStringLiteral("Position %1 is outside the record set.").arg(position));
    pos_ = position - 1;
}

Variant Recordset::Bookmark() const
{
    checkCurrent();
    return currentRow().bookmark;
}

void Recordset::SetBookmark(const Variant& bookmark)
{
    checkOpen();
    pos_ = positionOfBookmark(bookmark);
}

qsizetype Recordset::positionOfBookmark(const Variant& bookmark) const
{
    double wanted = 0;
    try {
        wanted = bookmark.toDouble();
    } catch (const Error&) {
        raiseData(kErrBadArguments, QStringLiteral("Not a bookmark of this record set."));
    }
    // A source's rows are bookmarked by their place in it.
    if (source_) {
        if (wanted >= 1 && wanted < 9e15 && std::floor(wanted) == wanted && reach(qsizetype(wanted) - 1))
            return qsizetype(wanted) - 1;
        raiseData(kErrBadArguments, QStringLiteral("Not a bookmark of this record set."));
    }
    for (size_t i = 0; i < view_.size(); ++i)
        if (rows_[view_[i]].bookmark == wanted) return static_cast<qsizetype>(i);
    raiseData(kErrBadArguments, QStringLiteral("Not a bookmark of this record set."));
}

qsizetype Recordset::positionOf(const Variant& start) const
{
    if (start.isMissing() || start.isEmpty()) return pos_;
    if (isStartCode(start)) {
        switch (start.toLong()) {
            case kStartCurrent: return pos_;
            case kStartFirst: return 0;
            case kStartLast: return countAll(moveDeadline()) - 1;
            default: raiseData(kErrBadArguments, QStringLiteral("Not a start position: %1.").arg(start.toLong()));
        }
    }
    return positionOfBookmark(start);
}

void Recordset::Move(int32_t count, const Variant& start)
{
    checkOpen();
    bool fromCurrent = start.isMissing() || start.isEmpty() || (isStartCode(start) && start.toLong() == kStartCurrent);
    if (fromCurrent && ((beforeFirst() && count <= 0) || (afterLast() && count >= 0))) raiseNoCurrentRecord();
    const qsizetype target = positionOf(start) + count;
    if (target < 0)
        pos_ = -1;
    else
        pos_ = reach(target) ? target : endPosition();
}

void Recordset::MoveFirst()
{
    checkOpen();
    pos_ = 0;
}

void Recordset::MoveLast()
{
    checkOpen();
    if (source_) {
        // Read on to the end, keeping the last window.
        const QDeadlineTimer deadline = moveDeadline();
        while (source_ && total_ < 0 && sourceAt_ == windowEnd()) {
            if (rowLimit_ > 0 && sourceAt_ > rowLimit_) raiseRowLimit();
            if (!readMore(deadline, false)) break;
        }
        if (source_) {
            const qsizetype last = countAll(deadline) - 1;
            reach(last, deadline);
            pos_ = last;
            return;
        }
    }
    pos_ = view_.empty() ? 0 : static_cast<qsizetype>(view_.size()) - 1;
}

void Recordset::MoveNext()
{
    checkOpen();
    if (afterLast()) raiseNoCurrentRecord();
    ++pos_;
}

void Recordset::MovePrevious()
{
    checkOpen();
    if (beforeFirst()) raiseNoCurrentRecord();
    --pos_;
}

void Recordset::Find(const QString& criterion, const Variant& skip, const Variant& direction, const Variant& start)
{
    checkOpen();
    Criterion parsed = Criterion::parse(criterion);
    std::vector<int> columns = resolve(parsed);
    int32_t step = intOr(direction, kSearchForward) == kSearchBackward ? -1 : 1;
    const QDeadlineTimer deadline = moveDeadline();
    qsizetype from = positionOf(start);
    if (from < 0 && step > 0) from = 0;
    if (from >= 0 && step < 0 && !reach(from, deadline)) from = countAll(deadline) - 1;
    qsizetype looked = 0;
    for (qsizetype i = from + qsizetype(intOr(skip, 0)) * step; i >= 0 && reach(i, deadline); i += step) {
        // A search of a source may read every row: within the row limit.
        if (source_ && rowLimit_ > 0 && ++looked > rowLimit_) raiseRowLimit();
        if (passes(parsed, columns, rowAt(i))) {
            pos_ = i;
            return;
        }
    }
    pos_ = step > 0 ? endPosition() : -1;
}

// ---------------------------------------------------------------- view

std::vector<int> Recordset::resolve(const Criterion& criterion) const
{
    std::vector<int> columns;
    for (const QString& name : criterion.fieldNames()) {
        int index = fieldIndex(name);
        if (index < 0) raiseData(kErrItemNotFound, QStringLiteral("No field is named \"%1\".").arg(name));
        columns.push_back(index);
    }
    return columns;
}

bool Recordset::passes(const Criterion& criterion, const std::vector<int>& columns, const Row& row) const
{
    return criterion.matches([&](int n) { return row.cells[static_cast<size_t>(columns[static_cast<size_t>(n)])]; });
}

void Recordset::rebuildView()
{
    view_.resize(rows_.size());
    std::iota(view_.begin(), view_.end(), size_t(0));
    if (!sortKeys_.empty())
        std::stable_sort(view_.begin(), view_.end(), [&](size_t a, size_t b) {
            for (auto [field, descending] : sortKeys_) {
                int c = compareValues(rows_[a].cells[static_cast<size_t>(field)], rows_[b].cells[static_cast<size_t>(field)]);
                if (c != 0) return descending ? c > 0 : c < 0;
            }
            return false;
        });
    if (filterCriterion_)
        std::erase_if(view_, [&](size_t i) { return !passes(*filterCriterion_, filterColumns_, rows_[i]); });
    else if (filter_.isArray())
        std::erase_if(view_, [&](size_t i) {
            return !std::binary_search(filterBookmarks_.begin(), filterBookmarks_.end(), rows_[i].bookmark);
        });
    pos_ = 0;
}

void Recordset::SetFilter(const Variant& filter)
{
    checkOpen();
    std::optional<Criterion> criterion;
    std::vector<int> columns;
    std::vector<double> bookmarks;
    if (filter.isArray()) {
        for (const Variant& item : filter.array().items()) bookmarks.push_back(item.toDouble());
        std::sort(bookmarks.begin(), bookmarks.end());
    } else if (filter.isString()) {
        if (!filter.toString().trimmed().isEmpty()) {
            criterion = Criterion::parse(filter.toString());
            columns = resolve(*criterion);
        }
    } else if (!(filter.isEmpty() || (filter.isNumber() && filter.toLong() == 0))) {
        raiseData(kErrBadArguments, QStringLiteral("A filter is a criterion, an array of bookmarks, or 0."));
    }
    bool none = !criterion && !filter.isArray();
    if (source_ && none) {
        pos_ = 0;
        return;
    }
    holdAll();
    filter_ = none ? Variant(int32_t(0)) : filter;
    filterCriterion_ = std::move(criterion);
    filterColumns_ = std::move(columns);
    filterBookmarks_ = std::move(bookmarks);
    rebuildView();
}

void Recordset::SetSort(const QString& sort)
{
    checkOpen();
    sql::Tokens tokens = sql::tokenize(sort);
    auto refuse = [&](const QString& why) {
        raiseData(kErrBadArguments, QStringLiteral("Invalid sort \"%1\": %2").arg(sort, why));
    };
    if (!tokens.closed) refuse(tokens.error);
    std::vector<std::pair<int, bool>> keys;
    QString name;
    enum { Unsaid, Ascending, Descending } direction = Unsaid;
    auto endKey = [&] {
        if (name.isEmpty()) refuse(QStringLiteral("a field name is missing"));
        int index = fieldIndex(name);
        if (index < 0) raiseData(kErrItemNotFound, QStringLiteral("No field is named \"%1\".").arg(name));
        keys.emplace_back(index, direction == Descending);
        name.clear();
        direction = Unsaid;
    };
    bool any = false;
    for (const sql::Token& t : tokens.items) {
        if (t.kind == sql::TokenKind::Blank) continue;
        any = true;
        if (t.kind == sql::TokenKind::Punct && t.text == u",") {
            endKey();
        } else if (name.isEmpty() && t.kind == sql::TokenKind::Word) {
            name = t.text;
        } else if (name.isEmpty() && t.kind == sql::TokenKind::BracketName) {
            name = sql::nameOf(t.text, t.kind);
        } else if (!name.isEmpty() && direction == Unsaid && (sql::isKeyword(t, u"ASC") || sql::isKeyword(t, u"DESC"))) {
            direction = sql::isKeyword(t, u"DESC") ? Descending : Ascending;
        } else {
            refuse(QStringLiteral("unexpected \"%1\"").arg(t.text));
        }
    }
    if (any) endKey();
    if (source_ && keys.empty()) {
        sort_ = sort;
        pos_ = 0;
        return;
    }
    holdAll();
    sort_ = sort;
    sortKeys_ = std::move(keys);
    rebuildView();
}

// ---------------------------------------------------------------- changes

Recordset::Row Recordset::newRow()
{
    Row row{nextBookmark_++, {}};
    row.cells.assign(fields_->size(), Variant::null());
    return row;
}

int Recordset::fieldIndexOf(const Variant& nameOrPosition) const
{
    if (nameOrPosition.isString()) {
        int index = fieldIndex(nameOrPosition.toString());
        if (index >= 0) return index;
    } else if (nameOrPosition.isNumber()) {
        int32_t index = nameOrPosition.toLong();
        if (index >= 0 && index < static_cast<int32_t>(fields_->size())) return index;
    }
    raiseData(kErrItemNotFound, QStringLiteral("Item cannot be found in the collection corresponding to the "
                                               "requested name or ordinal."));
}

void Recordset::assign(const Variant& fieldList, const Variant& values)
{
    if (fieldList.isMissing() || fieldList.isEmpty()) return;
    if (fieldList.isArray() != values.isArray())
        raiseData(kErrBadArguments, QStringLiteral("Give one field and one value, or an array of each."));
    if (!fieldList.isArray()) {
        setValue(fieldIndexOf(fieldList), values);
        return;
    }
    auto names = fieldList.array().items();
    auto given = values.array().items();
    if (names.size() != given.size())
        raiseData(kErrBadArguments, QStringLiteral("The arrays of fields and values differ in length."));
    // Every value converts before any is stored, so a refused one changes nothing.
    std::vector<std::pair<int, Variant>> converted;
    for (size_t i = 0; i < names.size(); ++i) {
        int index = fieldIndexOf(names[i]);
        converted.emplace_back(index, coerced((*fields_)[static_cast<size_t>(index)], given[i]));
    }
    for (auto& [index, value] : converted) currentRow().cells[static_cast<size_t>(index)] = std::move(value);
    noteChange();
}

void Recordset::AddNew(const Variant& fieldList, const Variant& values)
{
    checkOpen();
    holdAll();
    qsizetype before = pos_;
    rows_.push_back(newRow());
    view_.push_back(rows_.size() - 1);
    pos_ = static_cast<qsizetype>(view_.size()) - 1;
    try {
        assign(fieldList, values);
    } catch (...) {
        // A refused value leaves no half-made row behind.
        rows_.pop_back();
        view_.pop_back();
        pos_ = before;
        throw;
    }
}

void Recordset::Update(const Variant& fieldList, const Variant& values)
{
    checkCurrent();
    assign(fieldList, values);
}

void Recordset::Delete(const Variant& affect)
{
    checkCurrent();
    if (intOr(affect, 1) != 1)
        raiseData(kErrBadArguments, QStringLiteral("Only the current record can be deleted."));
    holdAll();
    size_t gone = view_[static_cast<size_t>(pos_)];
    rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(gone));
    view_.erase(view_.begin() + pos_);
    for (size_t& index : view_)
        if (index > gone) --index;
}

Variant Recordset::GetRows(const Variant& count, const Variant& start, const Variant& fields)
{
    checkOpen();
    const QDeadlineTimer deadline = moveDeadline();
    const qsizetype from = positionOf(start);
    if (from < 0 || !reach(from, deadline)) raiseNoCurrentRecord();
    std::vector<int> columns;
    if (fields.isMissing() || fields.isEmpty()) {
        columns.resize(fields_->size());
        std::iota(columns.begin(), columns.end(), 0);
    } else if (fields.isArray()) {
        for (const Variant& f : fields.array().items()) columns.push_back(fieldIndexOf(f));
    } else {
        columns.push_back(fieldIndexOf(fields));
    }
    const int32_t wanted = intOr(count, -1);
    const qsizetype rowsRead =
        wanted >= 0 && (wanted == 0 || reach(from + wanted - 1, deadline)) ? wanted : countAll(deadline) - from;
    // The array holds every row asked for: from a source, no more than the row limit.
    if (source_ && rowLimit_ > 0 && rowsRead > rowLimit_) raiseRowLimit();
    Array out = Array::sized(vt::Variant, {ArrayBound{0, static_cast<int32_t>(columns.size())},
                                           ArrayBound{0, static_cast<int32_t>(rowsRead)}});
    int64_t at = 0;  // the first index varies fastest
    for (qsizetype r = 0; r < rowsRead; ++r) {
        if (!reach(from + r, deadline)) raiseNoCurrentRecord();
        const Row& row = rowAt(from + r);
        for (int column : columns) out.setAt(at++, row.cells[static_cast<size_t>(column)]);
    }
    pos_ = from + rowsRead;
    return Variant(std::move(out));
}

// ---------------------------------------------------------------- open, close, save

void Recordset::Open(const Variant& source)
{
    checkThread();
    if (open_) raiseData(kErrObjectOpen, QStringLiteral("Operation is not allowed when the object is open."));
    if (source.isMissing() || source.isEmpty()) {
        if (fields_->empty()) raiseData(kErrBadArguments, QStringLiteral("A record set needs a field to open."));
        rows_.clear();
    } else if (auto stream = refCast<SystemStream>(source.toObject())) {
        Ref<Recordset> read = load(*stream);
        fields_ = read->fields_;
        rows_ = std::move(read->rows_);
        nextBookmark_ = read->nextBookmark_;
    } else {
        raiseData(kErrBadArguments, QStringLiteral("A record set opens from a stream or from its own fields."));
    }
    open_ = true;
    filter_ = Variant(int32_t(0));
    filterCriterion_.reset();
    sort_.clear();
    sortKeys_.clear();
    rebuildView();
}

void Recordset::Close()
{
    checkOpen();
    open_ = false;
    source_.reset();
    windowStart_ = sourceAt_ = 0;
    total_ = -1;
    changed_.clear();
    rows_.clear();
    view_.clear();
    filter_ = Variant(int32_t(0));
    filterCriterion_.reset();
    filterBookmarks_.clear();
    sort_.clear();
    sortKeys_.clear();
    pos_ = 0;
}

void Recordset::Save(SystemStream& stream)
{
    checkThread();
    holdAll();
    std::vector<const std::vector<Variant>*> rows;
    if (open_)
        for (size_t index : view_) rows.push_back(&rows_[index].cells);
    RecordsetForm::write(stream, open_, *fields_, rows);
}

void Recordset::SaveTo(const Variant& destination)
{
    auto stream = refCast<SystemStream>(destination.isObject() ? destination.toObject() : Ref<Object>());
    if (!stream) raiseData(kErrBadArguments, QStringLiteral("A record set is saved into a stream object."));
    Save(*stream);
}

Ref<Fields> Recordset::GetFields()
{
    checkThread();
    return makeRef<Fields>(Ref<Recordset>(this));
}

const MemberTable* Recordset::memberTable() const
{
    using bind::member;
    using T = Recordset;
    static const MemberTable& table = permanentTable(MemberTable()
                                                         .get("Fields", member(&T::GetFields), DISPID_VALUE)
                                                         .get("RecordCount", member(&T::RecordCount))
                                                         .get("EOF", member(&T::IsEOF))
                                                         .get("BOF", member(&T::IsBOF))
                                                         .get("State", member(&T::State))
                                                         .get("AbsolutePosition", member(&T::AbsolutePosition))
                                                         .let("AbsolutePosition", member(&T::SetAbsolutePosition))
                                                         .get("Bookmark", member(&T::Bookmark))
                                                         .let("Bookmark", member(&T::SetBookmark))
                                                         .method("Move", member(&T::Move))
                                                         .method("MoveFirst", member(&T::MoveFirst))
                                                         .method("MoveLast", member(&T::MoveLast))
                                                         .method("MoveNext", member(&T::MoveNext))
                                                         .method("MovePrevious", member(&T::MovePrevious))
                                                         .method("Find", member(&T::Find))
                                                         .get("Filter", member(&T::Filter))
                                                         .let("Filter", member(&T::SetFilter))
                                                         .get("Sort", member(&T::Sort))
                                                         .let("Sort", member(&T::SetSort))
                                                         .method("AddNew", member(&T::AddNew))
                                                         .method("Update", member(&T::Update))
                                                         .method("Delete", member(&T::Delete))
                                                         .method("GetRows", member(&T::GetRows))
                                                         .method("Open", member(&T::Open))
                                                         .method("Close", member(&T::Close))
                                                         .method("Save", member(&T::SaveTo)));
    return &table;
}

// ---------------------------------------------------------------- Field, Fields

const FieldInfo& Field::info() const
{
    const auto& fields = recordset_->fieldInfos();
    // Fields can only be appended, so a position once valid stays valid.
    return fields.at(static_cast<size_t>(index_));
}

QString Field::Name() const { return info().name; }
int32_t Field::Type() const { return info().type; }
int32_t Field::DefinedSize() const { return info().size; }
int32_t Field::Attributes() const { return info().nullable ? kFieldMayBeNull | kFieldIsNullable : 0; }
Variant Field::Value() const { return recordset_->value(index_); }
void Field::SetValue(const Variant& value) { recordset_->setValue(index_, value); }

const MemberTable* Field::memberTable() const
{
    using bind::member;
    using T = Field;
    static const MemberTable& table = permanentTable(MemberTable()
                                                         .get("Value", member(&T::Value), DISPID_VALUE)
                                                         .let("Value", member(&T::SetValue), DISPID_VALUE)
                                                         .get("Name", member(&T::Name))
                                                         .get("Type", member(&T::Type))
                                                         .get("DefinedSize", member(&T::DefinedSize))
                                                         .get("Attributes", member(&T::Attributes)));
    return &table;
}

int32_t Fields::Count() const { return static_cast<int32_t>(recordset_->fieldInfos().size()); }

Ref<Field> Fields::Item(const Variant& index) const
{
    if (index.isString()) {
        int at = recordset_->fieldIndex(index.toString());
        if (at >= 0) return makeRef<Field>(recordset_, at);
    } else if (index.isNumber()) {
        int32_t at = index.toLong();
        if (at >= 0 && at < Count()) return makeRef<Field>(recordset_, at);
    }
    raise(kErrItemNotFound, kDataSource,
          QStringLiteral("Item cannot be found in the collection corresponding to the requested name or ordinal."));
}

void Fields::Append(const QString& name, int32_t type, const Variant& definedSize, const Variant& attributes)
{
    int32_t bits = intOr(attributes, kFieldMayBeNull);
    recordset_->appendField(FieldInfo{name, type, intOr(definedSize, 0), (bits & (kFieldMayBeNull | kFieldIsNullable)) != 0});
}

const MemberTable* Fields::memberTable() const
{
    using bind::member;
    using T = Fields;
    static const MemberTable& table = permanentTable(MemberTable()
                                                         .get("Item", member(&T::Item), DISPID_VALUE)
                                                         .get("Count", member(&T::Count))
                                                         .method("Append", member(&T::Append)));
    return &table;
}

}  // namespace pw::data
