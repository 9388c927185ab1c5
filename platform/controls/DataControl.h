#pragma once
// The data control (VB.Data, code 18): a bar with four move buttons
// (first, previous, next, last) and a caption, over a record set of the
// data library.
//
// Refresh opens DatabaseName (a SQLite file's path, or a connection text
// such as "Provider=SQLOLEDB.1;Data Source=…;Initial Catalog=…") and runs
// RecordSource: a table's name reads the whole table; any other text must
// be one statement that only reads records, as the engine itself tells
// (Engine::runReading), else it is refused. The record set stands on its
// first record as soon as the engine gives it, and Reposition follows. It
// reads its rows as it moves (Recordset::fromSource): every statement and
// every move stops at the time limit of the record-source limits
// (data::recordSourceLimits), and what needs every row at their row limit.
// A page opens its data controls once it has made its controls, all of
// them within the page budget (openWithin). The bar shows the caption and
// the current record's place ("2/5", or "2/?" while the count is not yet
// known).
//
// Each move asks first with Validate(Action, Save): Action 1 first,
// 2 previous, 3 next, 4 last, 6 UpdateRecord, 10 close; a handler that
// sets Action to 0 cancels it. Save tells whether form code changed the
// current record's values (through Recordset.Fields); if it stays True the
// changed fields are written back to the source's table with bound values
// before the move, else the changes are dropped. The write finds its row by
// every value as read, in a transaction that stays only when exactly one
// row matched. Moving before the first record stays on it, and after the
// last likewise. Reposition follows each move.
//
// Failures (a database that cannot be opened, a statement the engine
// refuses, a write that finds its record gone, changed or not alone, a
// write to a source of more than one table, a limit reached) raise
// Error(DataErr, Response); Response 1, as it comes, shows the error's text
// in a message box, 0 shows nothing. A move stopped at a limit leaves the
// record where it was.

#include "platform/controls/Kinds.h"

#include <QDeadlineTimer>

namespace pw::data {
class Recordset;
}

namespace pw::controls {

// Error numbers of the data control.
inline constexpr int16_t kDataErrCannotOpen = 3024;
inline constexpr int16_t kDataErrReadOnly = 3027;
inline constexpr int16_t kDataErrStatement = 3146;
inline constexpr int16_t kDataErrNoSuchTable = 3078;
inline constexpr int16_t kDataErrConflict = 3197;
// A time limit, the row limit or the page budget reached.
inline constexpr int16_t kDataErrLimit = 3035;

class PW_CONTROLS_API DataControl : public WindowedControl {
public:
    enum Action : int16_t { Cancel = 0, First = 1, Previous = 2, Next = 3, Last = 4, Update = 6, Close = 10 };

    DataControl(QWidget* parent, const QString& name);
    ~DataControl() override;
    const MemberTable* memberTable() const override;

    QString Caption() const;
    void LetCaption(const QString& value);
    QString DatabaseName() const;
    void LetDatabaseName(const QString& value);
    QString RecordSource() const;
    void LetRecordSource(const QString& value);
    // True: no change is ever written back (Validate still asks).
    bool ReadOnly() const;
    void LetReadOnly(bool value);
    // Nothing until Refresh opened one.
    Ref<data::Recordset> Recordset() const;
    void Refresh();
    // Refresh as a page shows: the opening ends by the budget's deadline,
    // and with the budget spent it is refused unrun with kDataErrLimit.
    void openWithin(const QDeadlineTimer& budget);
    // Writes the current record's changes, as a move would, staying on it.
    void UpdateRecord();
    // A move of the buttons (First, Previous, Next, Last).
    void move(Action action);

protected:
    bool focusable() const override { return false; }

private:
    struct Data;
    // Asks Validate, then writes or drops the changes; false when cancelled.
    bool settle(Action action);
    bool writeBack();
    void error(int16_t number, const QString& text);
    // Runs a step that reads from the record set; what it raises takes the
    // error path, and false is answered.
    template <class Step>
    bool reading(Step&& step);
    void showPlace();
    std::unique_ptr<Data> d_;
};

}  // namespace pw::controls
