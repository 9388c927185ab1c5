#include "platform/controls/DataControl.h"

#include "platform/Binding.h"
#include "platform/Error.h"
#include "platform/controls/ControlRegistry.h"
#include "platform/controls/ControlState.h"
#include "platform/data/Engine.h"
#include "platform/data/SqlTokens.h"
#include "platform/window/Dialogs.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

#include <algorithm>
#include <chrono>

namespace pw::controls {

void addCommonMembers(MemberTable& table, bool styled);

namespace {

using bind::member;

// The bar: its resizes are the control's Resize.
class DataBar : public QWidget {
public:
    using QWidget::QWidget;
    std::function<void()> resized;

protected:
    void resizeEvent(QResizeEvent*) override
    {
        if (resized) resized();
    }
};

// The one table a source reads, as the author wrote its name: a source
// that is a name alone, or a SELECT whose FROM names one table and joins
// none. Empty for any other source.
QString tableOf(const QString& source)
{
    const sql::Spans spans = sql::scan(source);
    std::vector<sql::Span> words;
    for (const sql::Span& t : spans.items)
        if (t.kind != sql::TokenKind::Blank && t.kind != sql::TokenKind::LineComment &&
            t.kind != sql::TokenKind::BlockComment)
            words.push_back(t);
    auto isName = [](const sql::Span& t) {
        return t.kind == sql::TokenKind::Word || t.kind == sql::TokenKind::QuotedName ||
               t.kind == sql::TokenKind::BracketName;
    };
    if (!spans.closed || words.empty()) return {};
    if (words.size() == 1) return isName(words[0]) ? words[0].text(source).toString() : QString();
    for (size_t i = 0; i + 1 < words.size(); ++i) {
        if (!sql::isKeyword(source, words[i], u"FROM") || words[i].depth != 0) continue;
        if (!isName(words[i + 1])) return {};
        // A second table, a join or a sub-select makes it no single table.
        for (size_t j = i + 2; j < words.size(); ++j) {
            const QStringView text = words[j].text(source);
            if (text == u"," || text == u"(" || sql::isKeyword(source, words[j], u"JOIN")) return {};
            if (sql::isKeyword(source, words[j], u"WHERE") || sql::isKeyword(source, words[j], u"ORDER")) break;
        }
        return words[i + 1].text(source).toString();
    }
    return {};
}

QString quotedName(const QString& name) { return u'"' + QString(name).replace(u'"', QStringLiteral("\"\"")) + u'"'; }

// The control's number for an engine's or a record set's error.
int16_t dataErrOf(int32_t number)
{
    switch (number) {
        case data::kErrNoSuchTable: return kDataErrNoSuchTable;
        case data::kErrLimitReached: return kDataErrLimit;
        default: return kDataErrStatement;
    }
}

}  // namespace

struct DataControl::Data {
    QString caption, databaseName, recordSource;
    bool readOnly = false;
    std::unique_ptr<data::Engine> engine;
    Ref<data::Recordset> records;
    // The current record's values as read: what a change is told from.
    std::vector<Variant> asRead;
    QLabel* label = nullptr;
};

namespace {

// The bar and its parts, made before the control shows it, so that they
// show with it.
DataBar* newDataBar(QWidget* parent)
{
    auto* bar = new DataBar(parent);
    bar->setFocusPolicy(Qt::NoFocus);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto button = [&](const char* text, DataControl::Action action) {
        auto* b = new QToolButton(bar);
        b->setText(QString::fromUtf8(text));
        b->setObjectName(QStringLiteral("move%1").arg(int(action)));
        b->setFocusPolicy(Qt::NoFocus);
        row->addWidget(b);
    };
    button("|◀", DataControl::First);
    button("◀", DataControl::Previous);
    auto* label = new QLabel(bar);
    label->setAlignment(Qt::AlignCenter);
    row->addWidget(label, 1);
    button("▶", DataControl::Next);
    button("▶|", DataControl::Last);
    return bar;
}

}  // namespace

DataControl::DataControl(QWidget* parent, const QString& name)
    : WindowedControl(ControlKind::Data, newDataBar(parent), name), d_(std::make_unique<Data>())
{
    auto* bar = static_cast<DataBar*>(widget());
    for (Action action : {First, Previous, Next, Last}) {
        auto* b = bar->findChild<QToolButton*>(QStringLiteral("move%1").arg(int(action)));
        QObject::connect(b, &QToolButton::clicked, b, [this, action] { move(action); });
    }
    d_->label = bar->findChild<QLabel*>();
    bar->resized = [this] { raiseBare(*this, "Resize"); };
    LetCaption(name);
}

DataControl::~DataControl() = default;

QString DataControl::Caption() const { return d_->caption; }

void DataControl::LetCaption(const QString& value)
{
    d_->caption = value;
    showPlace();
}

void DataControl::showPlace()
{
    if (!widget()) return;
    QString text = d_->caption;
    if (const data::Recordset* r = d_->records.get()) {
        // The count only when known: counting would read the whole source.
        const qsizetype count = r->knownRecordCount();
        QString place = QStringLiteral("?");
        try {
            place = QString::number(std::max(r->AbsolutePosition(), 0));
        } catch (const Error&) {
        }
        text += QStringLiteral("  %1/%2").arg(place, count >= 0 ? QString::number(count) : QStringLiteral("?"));
    }
    d_->label->setText(text);
}

QString DataControl::DatabaseName() const { return d_->databaseName; }
void DataControl::LetDatabaseName(const QString& value) { d_->databaseName = value; }
QString DataControl::RecordSource() const { return d_->recordSource; }
void DataControl::LetRecordSource(const QString& value) { d_->recordSource = value; }
bool DataControl::ReadOnly() const { return d_->readOnly; }
void DataControl::LetReadOnly(bool value) { d_->readOnly = value; }
Ref<data::Recordset> DataControl::Recordset() const { return d_->records; }

void DataControl::error(int16_t number, const QString& text)
{
    Args args{Variant(number), Variant(int16_t(1))};
    raiseEvent(QStringLiteral("Error"), args);
    if (args[1].toInteger() != 0)
        window::dialogs::service().messageBox(text, Name(), window::dialogs::Buttons::Ok,
                                              window::dialogs::Icon::Critical, hWnd());
}

template <class Step>
bool DataControl::reading(Step&& step)
{
    try {
        step();
        return true;
    } catch (const Error& e) {
        error(dataErrOf(e.number()), e.description());
        return false;
    }
}

void DataControl::Refresh() { openWithin(QDeadlineTimer(QDeadlineTimer::Forever)); }

void DataControl::openWithin(const QDeadlineTimer& budget)
{
    bool settled = true;
    if (d_->records && !reading([&] { settled = settle(Close); })) return;
    if (!settled) return;
    d_->records.reset();
    d_->asRead.clear();
    showPlace();
    if (budget.hasExpired())
        return error(kDataErrLimit, QStringLiteral("The page's time for opening its record sources ran out before "
                                                   "this one's turn; Refresh opens it."));
    // The opening takes no longer than the page has left.
    const data::RecordSourceLimits limits = data::recordSourceLimits();
    std::chrono::milliseconds opening = limits.timeLimit;
    if (!budget.isForever()) {
        const std::chrono::milliseconds left(std::max<qint64>(1, budget.remainingTime()));
        opening = opening.count() > 0 ? std::min(opening, left) : left;
    }
    // A text with "=" is a connection text; anything else names a file.
    data::EngineConfig config;
    QString why;
    if (d_->databaseName.contains(u'=')) {
        const auto text = data::ConnectionText::parse(d_->databaseName, &why);
        const auto parsed = text ? data::engineConfigOf(*text, &why) : std::nullopt;
        if (!parsed) return error(kDataErrCannotOpen, why);
        config = *parsed;
    } else {
        config.dataSource = d_->databaseName.isEmpty() ? QString() : QFileInfo(d_->databaseName).absoluteFilePath();
    }
    d_->engine = data::makeEngine(config.engine);
    d_->engine->setTimeLimit(opening);
    d_->engine->setRowLimit(limits.rowLimit);
    if (!d_->engine->open(config, &why)) return error(kDataErrCannotOpen, why);
    // A name alone reads its table; any other source runs only when the
    // engine finds that it reads and nothing more.
    const QString table = tableOf(d_->recordSource);
    const bool nameAlone = !table.isEmpty() && table == d_->recordSource.trimmed();
    const data::StatementResult result =
        d_->engine->runReading(nameAlone ? QStringLiteral("SELECT * FROM ") + table : d_->recordSource);
    d_->engine->setTimeLimit(limits.timeLimit);
    if (!result.succeeded || !result.rows)
        return error(dataErrOf(result.errorNumber),
                     result.succeeded ? QStringLiteral("The record source answers no records.") : result.errorText);
    d_->records = result.rows;
    move(Action::Cancel);
}

void DataControl::UpdateRecord()
{
    if (d_->records) reading([&] { settle(Update); });
}

void DataControl::move(Action action)
{
    data::Recordset* r = d_->records.get();
    if (!r) return;
    // Cancel here is the first landing after Refresh: nothing to ask.
    bool settled = true;
    if (action != Cancel && !reading([&] { settled = settle(action); })) return;
    if (!settled) return;
    Variant before;
    if (!reading([&] {
            if (!r->IsBOF() && !r->IsEOF()) before = r->Bookmark();
        }))
        return;
    const bool moved = reading([&] {
        if (r->knownRecordCount() == 0) return;
        switch (action) {
            case First: r->MoveFirst(); break;
            case Last: r->MoveLast(); break;
            case Previous:
                r->MovePrevious();
                if (r->IsBOF()) r->MoveFirst();
                break;
            case Next:
                r->MoveNext();
                if (r->IsEOF()) r->MoveLast();
                break;
            default: break;
        }
    });
    if (!moved) {
        // Stopped at a limit: back to the record it left, as read.
        try {
            if (!before.isEmpty()) r->SetBookmark(before);
        } catch (const Error&) {
        }
        showPlace();
        return;
    }
    reading([&] {
        d_->asRead.clear();
        if (!r->IsBOF() && !r->IsEOF())
            for (size_t i = 0; i < r->fieldInfos().size(); ++i) d_->asRead.push_back(r->value(int(i)));
    });
    showPlace();
    raiseBare(*this, "Reposition");
}

bool DataControl::settle(Action action)
{
    data::Recordset* r = d_->records.get();
    bool changed = false;
    for (size_t i = 0; i < d_->asRead.size() && r && !r->IsBOF() && !r->IsEOF(); ++i)
        changed = changed || !r->value(int(i)).sameAs(d_->asRead[i]);
    Args args{Variant(int16_t(action)), Variant(int16_t(changed ? -1 : 0))};
    raiseEvent(QStringLiteral("Validate"), args);
    if (args[0].toInteger() == Cancel) return false;
    if (!changed) return true;
    if (args[1].toInteger() != 0 && !d_->readOnly) return writeBack();
    // Dropped: the record shows what was read.
    for (size_t i = 0; i < d_->asRead.size(); ++i) r->setValue(int(i), d_->asRead[i]);
    return true;
}

bool DataControl::writeBack()
{
    data::Recordset& r = *d_->records;
    const QString table = tableOf(d_->recordSource);
    if (table.isEmpty()) {
        error(kDataErrReadOnly, QStringLiteral("Records of \"%1\" cannot be written back: it reads no single table.")
                                    .arg(d_->recordSource));
        return false;
    }
    // The changed fields, found by every value as read; the values travel
    // bound, never inside the statement's text.
    const bool postgres = d_->engine->dialect() == data::Dialect::PostgreSQL;
    const QString same = postgres ? QStringLiteral(" IS NOT DISTINCT FROM ?") : QStringLiteral(" IS ?");
    QStringList sets, where;
    std::vector<Variant> values, keys;
    const auto& fields = r.fieldInfos();
    for (size_t i = 0; i < fields.size(); ++i) {
        const QString column = quotedName(fields[i].name);
        const Variant now = r.value(int(i));
        if (!now.sameAs(d_->asRead[i])) {
            sets << column + QStringLiteral(" = ?");
            values.push_back(now);
        }
        where << column + same;
        keys.push_back(d_->asRead[i]);
    }
    values.insert(values.end(), keys.begin(), keys.end());
    // Rows alike in every value read (duplicates, or columns the source
    // leaves out) all match: the write stays only when it found exactly one.
    data::Engine& engine = *d_->engine;
    if (const data::StatementResult begun = engine.begin(); !begun.succeeded) {
        error(dataErrOf(begun.errorNumber), begun.errorText);
        return false;
    }
    const data::StatementResult result = engine.runBound(
        QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(table, sets.join(u", "), where.join(QStringLiteral(" AND "))),
        values);
    if (!result.succeeded || result.affected != 1) {
        engine.rollback();
        if (!result.succeeded)
            error(dataErrOf(result.errorNumber), result.errorText);
        else
            error(kDataErrConflict,
                  QStringLiteral("The record was changed or removed since it was read, or is not the only one of "
                                 "its values (%1 records match); nothing was written.")
                      .arg(result.affected));
        return false;
    }
    if (const data::StatementResult committed = engine.commit(); !committed.succeeded) {
        engine.rollback();
        error(dataErrOf(committed.errorNumber), committed.errorText);
        return false;
    }
    for (size_t i = 0; i < fields.size(); ++i) d_->asRead[i] = r.value(int(i));
    return true;
}

const MemberTable* DataControl::memberTable() const
{
    using T = DataControl;
    static const MemberTable& table = permanentTable([] {
        MemberTable t;
        addCommonMembers(t, true);
        t.get("Caption", member(&T::Caption))
            .let("Caption", member(&T::LetCaption))
            .get("DatabaseName", member(&T::DatabaseName))
            .let("DatabaseName", member(&T::LetDatabaseName))
            .get("RecordSource", member(&T::RecordSource))
            .let("RecordSource", member(&T::LetRecordSource))
            .get("ReadOnly", member(&T::ReadOnly))
            .let("ReadOnly", member(&T::LetReadOnly))
            .get("Recordset", member(&T::Recordset))
            .method("Refresh", member(&T::Refresh))
            .method("UpdateRecord", member(&T::UpdateRecord));
        return t;
    }());
    return &table;
}

void registerDataKind()
{
    ControlRegistry::add(insertable(windowedEntry<DataControl>("Data", "数据控件"), tileIcon(QStringLiteral("⇆"), 0x00695C)));
}

}  // namespace pw::controls
