/*
 * Implements the standard controls on top of Qt widgets, together with a timer that has no widget,
 * and enters them in the control registry. A windowed control keeps a private record beside its
 * widget: setters check the value, store it and pass it to the widget if it still exists, so the
 * control can answer after its widget is gone. Changes made by the user come back through Qt
 * signals, which update the record before they raise the program's event. The combo and list boxes
 * also mirror the widget's rows into their own lists. The picture box stands on a host window of
 * the window layer and handles its paint and size messages itself.
 */
#include "platform/controls/Kinds.h"

#include "platform/Binding.h"
#include "platform/OleColor.h"
#include "platform/Reported.h"
#include "platform/Timer.h"
#include "platform/controls/ControlEvents.h"
#include "platform/controls/ControlRegistry.h"
#include "platform/controls/ControlState.h"
#include "platform/controls/Form.h"
#include "platform/graphics/Surface.h"
#include "platform/window/AdoptedWidget.h"
#include "platform/window/WidgetHost.h"

#include <QAbstractItemView>
#include <QScopedValueRollback>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>

#include <functional>
#include <limits>

namespace pw::controls {

void addCommonMembers(MemberTable& table, bool styled);

// Both ends are allowed. For a list index the range is -1 to count - 1, so an empty list accepts
// just -1.
void checkRange(int32_t value, int32_t low, int32_t high)
{
    if (value < low || value > high) raise(err::kInvalidPropertyValue);
}

void raiseBare(WindowedControl& c, const char* event)
{
    Args none;
    c.raiseEvent(QString::fromLatin1(event), none);
}

// The low byte is red, then green, then blue: 0x0000FF gives QColor(255, 0, 0). A colour that
// cannot be translated becomes white.
QColor colorOf(int32_t oleColor)
{
    const auto rgb = translateOleColor(uint32_t(oleColor)).value_or(0xFFFFFF);
    return QColor(int(rgb & 0xFF), int((rgb >> 8) & 0xFF), int((rgb >> 16) & 0xFF));
}

namespace {

using bind::member;

// 0 is left, 1 centre and 2 right. The caller adds the vertical part, which differs between text
// boxes and labels.
Qt::Alignment horizontalAlignment(int16_t alignment)
{
    return alignment == 1 ? Qt::AlignHCenter : alignment == 2 ? Qt::AlignRight : Qt::AlignLeft;
}

// The list rules the combo and list boxes share.
void checkInsertIndex(const Variant& index, int32_t count, int32_t& at)
{
    // An omitted index appends. The position just past the end is valid too: with 3 items, 0 to 3
    // pass and 4 raises.
    at = index.isMissing() ? count : index.toLong();
    if (at < 0 || at > count) raise(err::kInvalidCall);
}

}  // namespace

// Keeps a control's copy of its list's texts in step with the widget's
// model when the list changes from outside the control (the window
// layer's list operations): the control answers from the copy once its
// widget is gone. ownEdit is set while the control changes the widget itself.
// The mirror stops as the widget ends (a list widget's model resets after).
template <class TextAt>
void mirrorRows(QWidget* widget, QAbstractItemModel* model, QObject* context, QStringList& items, bool& ownEdit,
                TextAt textAt, std::function<void(int at, int count, bool inserted)> alongside = {})
{
    // Nothing here sets the flag back, so the rows a dying widget's model drops stay in the copy.
    // The lambdas refer to the owner's list and flag, so the context object has to end before
    // those do.
    QObject::connect(widget, &QObject::destroyed, context, [&ownEdit] { ownEdit = true; });
    QObject::connect(model, &QAbstractItemModel::rowsInserted, context, [&items, &ownEdit, textAt, alongside](const QModelIndex&, int first, int last) {
        if (ownEdit) return;
        // Going upwards puts each text at its final position, because the rows before it are
        // already in the copy.
        for (int i = first; i <= last; ++i) items.insert(i, textAt(i));
        if (alongside) alongside(first, last - first + 1, true);
    });
    QObject::connect(model, &QAbstractItemModel::rowsRemoved, context, [&items, &ownEdit, alongside](const QModelIndex&, int first, int last) {
        if (ownEdit) return;
        // Both ends of the range are included: rows 2 to 4 are 4 - 2 + 1 = 3 rows.
        items.remove(first, last - first + 1);
        if (alongside) alongside(first, last - first + 1, false);
    });
    QObject::connect(model, &QAbstractItemModel::dataChanged, context, [&items, &ownEdit, textAt](const QModelIndex& from, const QModelIndex& to) {
        if (ownEdit) return;
        // The second bound stops at the end of the copy if the model reports more rows than it
        // holds.
        for (int i = from.row(); i <= to.row() && i < items.size(); ++i) items[i] = textAt(i);
    });
    // A reset does not say which rows changed, so the copy is rebuilt. The companion callback
    // hears that the old rows went and then that the new ones came, which keeps its own data at
    // the same length.
    QObject::connect(model, &QAbstractItemModel::modelReset, context, [model, &items, &ownEdit, textAt, alongside] {
        if (ownEdit) return;
        if (alongside) alongside(0, int(items.size()), false);
        items.clear();
        for (int i = 0; i < model->rowCount(); ++i) items << textAt(i);
        if (alongside) alongside(0, int(items.size()), true);
    });
}

// ---------------------------------------------------------------- TextBox

// MaxLength 0: no limit but memory (Qt's own default would cut a longer
// text set by the program).
constexpr int kNoTextLimit = std::numeric_limits<int>::max();

// What the text box answers from without its widget. The text follows the widget's signal, while
// the selection fields hold what the program last set and are read when the widget is gone.
struct TextBox::Data {
    QString text;
    bool locked = false, rtl = false;
    int32_t maxLength = 0, selStart = 0, selLength = 0;
    int16_t alignment = 0;
    QString passwordChar;
};

TextBox::TextBox(QWidget* parent, const QString& name)
    : WindowedControl(ControlKind::TextBox, new QLineEdit(parent), name), d_(std::make_unique<Data>())
{
    state_->defaultBack = int32_t(0x80000005);
    state_->defaultFore = int32_t(0x80000008);
    lineEdit()->setMaxLength(kNoTextLimit);
    // The text is stored before Change is raised, so a handler that reads Text gets the new one.
    // The signal comes for typing and for text set by code alike.
    QObject::connect(lineEdit(), &QLineEdit::textChanged, lineEdit(), [this](const QString& text) {
        d_->text = text;
        raiseBare(*this, "Change");
    });
}

TextBox::~TextBox() = default;

// Null once the widget is gone, so callers test it before use.
QLineEdit* TextBox::lineEdit() const { return static_cast<QLineEdit*>(widget()); }

QString TextBox::Text() const { return d_->text; }

void TextBox::LetText(const QString& value)
{
    d_->text = value;
    // Change comes from the widget's signal, which is silent when the text is the same. Without a
    // widget the text is stored and no event follows.
    if (QLineEdit* e = lineEdit()) e->setText(value);
}

bool TextBox::Locked() const { return d_->locked; }

void TextBox::LetLocked(bool value)
{
    d_->locked = value;
    if (QLineEdit* e = lineEdit()) e->setReadOnly(value);
}

int32_t TextBox::MaxLength() const { return d_->maxLength; }

void TextBox::LetMaxLength(int32_t value)
{
    // 0 lifts the limit, so just negative values are refused.
    if (value < 0) raise(err::kInvalidPropertyValue);
    d_->maxLength = value;
    if (QLineEdit* e = lineEdit()) {
        // Text set before stays whole: only typing stops at the limit.
        const QString keep = e->text();
        const QSignalBlocker quiet(e);
        e->setMaxLength(value == 0 ? kNoTextLimit : value);
        if (e->text() != keep) e->setText(keep);
    }
}

int16_t TextBox::Alignment() const { return d_->alignment; }

void TextBox::LetAlignment(int16_t value)
{
    checkRange(value, 0, 2);
    d_->alignment = value;
    if (QLineEdit* e = lineEdit()) e->setAlignment(horizontalAlignment(value) | Qt::AlignVCenter);
}

QString TextBox::PasswordChar() const { return d_->passwordChar; }

void TextBox::LetPasswordChar(const QString& value)
{
    // One character is kept, so "*#" becomes "*". The widget learns whether to mask the text; the
    // style chooses the glyph it shows.
    d_->passwordChar = value.left(1);
    if (QLineEdit* e = lineEdit()) e->setEchoMode(value.isEmpty() ? QLineEdit::Normal : QLineEdit::Password);
}

bool TextBox::RightToLeft() const { return d_->rtl; }

void TextBox::LetRightToLeft(bool value)
{
    d_->rtl = value;
    if (QLineEdit* e = lineEdit()) e->setLayoutDirection(value ? Qt::RightToLeft : Qt::LeftToRight);
}

int32_t TextBox::SelStart() const
{
    QLineEdit* e = lineEdit();
    if (!e) return d_->selStart;
    // The cursor can stand at either end of a selection, so the selection's own start is used.
    // Without a selection Qt answers -1 for that start, and the cursor position serves.
    return e->hasSelectedText() ? e->selectionStart() : e->cursorPosition();
}

void TextBox::LetSelStart(int32_t value)
{
    if (value < 0) raise(err::kInvalidPropertyValue);
    d_->selStart = value;
    d_->selLength = 0;
    // Moving the cursor drops the selection, which matches the length of 0 stored above. A
    // position past the end is cut to the text: 10 in "abc" becomes 3.
    if (QLineEdit* e = lineEdit()) e->setCursorPosition(std::min<int32_t>(value, int32_t(e->text().size())));
}

int32_t TextBox::SelLength() const
{
    QLineEdit* e = lineEdit();
    return e ? int32_t(e->selectedText().size()) : d_->selLength;
}

void TextBox::LetSelLength(int32_t value)
{
    if (value < 0) raise(err::kInvalidPropertyValue);
    d_->selLength = value;
    if (QLineEdit* e = lineEdit()) {
        const int start = SelStart();
        // The length is cut to what follows the start: in "hello", start 3 and length 10 select
        // min(10, 5 - 3) = 2 characters.
        e->setSelection(start, std::min<int>(value, int(e->text().size()) - start));
    }
}

QString TextBox::SelText() const
{
    QLineEdit* e = lineEdit();
    return e ? e->selectedText() : QString();
}

void TextBox::LetSelText(const QString& value)
{
    // Replaces the selection, or inserts at the cursor when there is none; the text and Change
    // follow through the widget's signal. Without a widget the call has no effect.
    if (QLineEdit* e = lineEdit()) e->insert(value);
}

bool TextBox::ownMessage(window::Message& msg) { return WindowedControl::ownMessage(msg); }

const MemberTable* TextBox::memberTable() const
{
    using T = TextBox;
    // Built on the first call and shared by the text boxes of the program. The members common to
    // the controls go in first, then the class's own; the other windowed kinds here follow the
    // same pattern.
    static const MemberTable& table = permanentTable([] {
        MemberTable t;
        addCommonMembers(t, true);
        t.get("Text", member(&T::Text))
            .let("Text", member(&T::LetText))
            .get("Locked", member(&T::Locked))
            .let("Locked", member(&T::LetLocked))
            .get("MaxLength", member(&T::MaxLength))
            .let("MaxLength", member(&T::LetMaxLength))
            .get("Alignment", member(&T::Alignment))
            .let("Alignment", member(&T::LetAlignment))
            .get("PasswordChar", member(&T::PasswordChar))
            .let("PasswordChar", member(&T::LetPasswordChar))
            .get("RightToLeft", member(&T::RightToLeft))
            .let("RightToLeft", member(&T::LetRightToLeft))
            .get("SelStart", member(&T::SelStart))
            .let("SelStart", member(&T::LetSelStart))
            .get("SelLength", member(&T::SelLength))
            .let("SelLength", member(&T::LetSelLength))
            .get("SelText", member(&T::SelText))
            .let("SelText", member(&T::LetSelText));
        return t;
    }());
    return &table;
}

// ---------------------------------------------------------------- ComboBox

namespace {

// Tells the control before its list opens (DropDown); a locked box keeps
// its list shut.
class ControlComboBox : public QComboBox {
public:
    using QComboBox::QComboBox;
    // Answers whether the list may open; when no function is set, it opens.
    std::function<bool()> aboutToOpen;
    void showPopup() override
    {
        if (aboutToOpen && !aboutToOpen()) return;
        QComboBox::showPopup();
    }
};

}  // namespace

// The control's own state. List and ListCount answer from items even while the widget lives, so
// each change of rows has to reach both.
struct ComboBox::Data {
    QStringList items;
    QString text;
    int32_t listIndex = -1, selStart = 0, selLength = 0;
    int16_t style = 0;
    bool locked = false, rtl = false;
    bool ownEdit = false;  // the control changes the widget's list itself, or the widget is gone
    // The window of the edit part, null in style 2, which has no edit part.
    std::shared_ptr<window::HostWindow> edit;
    // The context of the mirror's connections; ends first, so no signal of
    // a widget that outlives this record reaches it.
    std::unique_ptr<QObject> mirror = std::make_unique<QObject>();
};

ComboBox::ComboBox(QWidget* parent, const QString& name)
    : WindowedControl(ControlKind::ComboBox, new ControlComboBox(parent), name), d_(std::make_unique<Data>())
{
    state_->defaultBack = int32_t(0x80000005);
    state_->defaultFore = int32_t(0x80000008);
    auto* box = static_cast<ControlComboBox*>(comboBox());
    box->setInsertPolicy(QComboBox::NoInsert);
    // The event comes before the lock is tested, so a DropDown handler can still lock the box and
    // keep this list shut.
    box->aboutToOpen = [this] {
        raiseBare(*this, "DropDown");
        return !d_->locked;
    };
    // This signal comes for a choice by the user and not for an index set by code, so
    // LetListIndex() raises its own Click.
    QObject::connect(box, &QComboBox::activated, box, [this](int index) {
        d_->listIndex = index;
        d_->text = comboBox()->currentText();
        raiseBare(*this, "Click");
    });
    QObject::connect(box->view()->verticalScrollBar(), &QScrollBar::valueChanged, box,
                     [this] { raiseBare(*this, "Scroll"); });
    mirrorRows(box, box->model(), d_->mirror.get(), d_->items, d_->ownEdit, [box](int i) { return box->itemText(i); });
    // A new QComboBox is not editable, so style 0 has to be applied even though the record already
    // says 0.
    LetStyle(0);
}

ComboBox::~ComboBox() = default;

QComboBox* ComboBox::comboBox() const { return static_cast<QComboBox*>(widget()); }

std::shared_ptr<window::HostWindow> ComboBox::editWindow() const
{
    // Answers null when the edit window has ended or the control is detached, although the record
    // may still hold the pointer.
    return d_->edit && !d_->edit->destroyed() && !detached() ? d_->edit : nullptr;
}

QString ComboBox::Text() const
{
    QComboBox* box = comboBox();
    return box ? box->currentText() : d_->text;
}

void ComboBox::LetText(const QString& value)
{
    QComboBox* box = comboBox();
    if (d_->style == 2) {
        // A drop-down list shows only its items.
        const int at = int(d_->items.indexOf(value));
        if (at < 0) raise(383, {}, QStringLiteral("'Text' property is read-only"));
        LetListIndex(at);
        return;
    }
    d_->text = value;
    if (box) box->setEditText(value);
    // Setting the edit text from code does not send textEdited, the signal that raises Change for
    // typing, so the event is raised here, even for an equal text.
    raiseBare(*this, "Change");
}

bool ComboBox::Locked() const { return d_->locked; }

void ComboBox::LetLocked(bool value)
{
    d_->locked = value;
    // Locks the typing; the list is kept shut by the test made when it is about to open. Style 2
    // has no line edit and needs just that test.
    if (QComboBox* box = comboBox(); box && box->lineEdit()) box->lineEdit()->setReadOnly(value);
}

bool ComboBox::RightToLeft() const { return d_->rtl; }

void ComboBox::LetRightToLeft(bool value)
{
    d_->rtl = value;
    if (QComboBox* box = comboBox()) box->setLayoutDirection(value ? Qt::RightToLeft : Qt::LeftToRight);
}

int16_t ComboBox::Style() const { return d_->style; }

void ComboBox::LetStyle(int16_t value)
{
    checkRange(value, 0, 2);
    d_->style = value;
    QComboBox* box = comboBox();
    if (!box) return;
    // Read before the switch, because changing whether the box is editable creates or deletes the
    // line edit that holds the text. It is put back into the edit below.
    const QString text = Text();
    // Styles 0 and 1 have an edit part and style 2 has none.
    box->setEditable(value != 2);
    if (QLineEdit* edit = box->lineEdit()) {
        edit->setReadOnly(d_->locked);
        // The edit window is a window of its own (validation attaches to it).
        d_->edit = window::AdoptedWidget::adopt(edit);
        QObject::connect(edit, &QLineEdit::textEdited, edit, [this](const QString& t) {
            d_->text = t;
            raiseBare(*this, "Change");
        });
        box->setEditText(text);
    } else {
        d_->edit.reset();
    }
}

// Reading outside the list answers an empty text, while LetList() raises there.
QString ComboBox::List(int32_t index) const { return index >= 0 && index < d_->items.size() ? d_->items[index] : QString(); }

void ComboBox::LetList(int32_t index, const QString& value)
{
    if (index < 0 || index >= d_->items.size()) raise(err::kInvalidPropertyValue);
    d_->items[index] = value;
    // The mirror hears this change and stores the same text again, which leaves the copy as it is.
    if (QComboBox* box = comboBox()) box->setItemText(index, value);
}

int32_t ComboBox::ListCount() const { return int32_t(d_->items.size()); }

int32_t ComboBox::ListIndex() const
{
    QComboBox* box = comboBox();
    // The widget knows the current choice, including one that moved as rows came and went; the
    // stored index serves once the widget is gone.
    return box ? box->currentIndex() : d_->listIndex;
}

void ComboBox::LetListIndex(int32_t value)
{
    checkRange(value, -1, ListCount() - 1);
    // Compared before the widget changes, since ListIndex() reads the widget. Choosing the current
    // item again raises no Click.
    const bool changed = value != ListIndex();
    d_->listIndex = value;
    if (QComboBox* box = comboBox()) box->setCurrentIndex(value);
    if (value >= 0) d_->text = d_->items[value];
    if (changed) raiseBare(*this, "Click");
}

void ComboBox::AddItem(const QString& item, const Variant& index)
{
    int32_t at = 0;
    checkInsertIndex(index, ListCount(), at);
    d_->items.insert(at, item);
    if (QComboBox* box = comboBox()) {
        // The item is already in the copy; without the flag the mirror would insert it a second
        // time. The old value returns when the scope ends, even on an exception.
        const QScopedValueRollback own(d_->ownEdit, true);
        // Qt chooses the first item put into an empty box and writes it into the edit, so the text
        // is saved here and restored after the insertion.
        const QString text = box->currentText();
        box->insertItem(at, item);
        // Adding an item never chooses one.
        if (box->currentIndex() != d_->listIndex && d_->listIndex < 0) box->setCurrentIndex(-1);
        if (box->isEditable()) box->setEditText(text);
    }
}

void ComboBox::RemoveItem(int32_t index)
{
    if (index < 0 || index >= ListCount()) raise(err::kInvalidCall);
    d_->items.removeAt(index);
    // The copy has lost the row already, so the mirror must ignore the widget's signal or it would
    // take out one more.
    const QScopedValueRollback own(d_->ownEdit, true);
    if (QComboBox* box = comboBox()) box->removeItem(index);
}

void ComboBox::Clear()
{
    d_->items.clear();
    d_->listIndex = -1;
    // Set before the widget is emptied, so the mirror leaves the copy that was just cleared alone.
    const QScopedValueRollback own(d_->ownEdit, true);
    if (QComboBox* box = comboBox()) box->clear();
}

int32_t ComboBox::SelStart() const
{
    QComboBox* box = comboBox();
    // In style 2 there is no line edit even while the widget lives, so the stored value answers
    // there as well.
    QLineEdit* e = box ? box->lineEdit() : nullptr;
    if (!e) return d_->selStart;
    return e->hasSelectedText() ? e->selectionStart() : e->cursorPosition();
}

void ComboBox::LetSelStart(int32_t value)
{
    if (value < 0) raise(err::kInvalidPropertyValue);
    d_->selStart = value;
    QComboBox* box = comboBox();
    // Cut to the length of the text, as in TextBox: a larger value puts the cursor at the end.
    if (QLineEdit* e = box ? box->lineEdit() : nullptr) e->setCursorPosition(std::min<int32_t>(value, int32_t(e->text().size())));
}

int32_t ComboBox::SelLength() const
{
    QComboBox* box = comboBox();
    QLineEdit* e = box ? box->lineEdit() : nullptr;
    return e ? int32_t(e->selectedText().size()) : d_->selLength;
}

void ComboBox::LetSelLength(int32_t value)
{
    if (value < 0) raise(err::kInvalidPropertyValue);
    d_->selLength = value;
    QComboBox* box = comboBox();
    if (QLineEdit* e = box ? box->lineEdit() : nullptr) {
        const int start = SelStart();
        // The length is cut to the characters after the start: in "abcd", start 1 and length 9
        // select 3.
        e->setSelection(start, std::min<int>(value, int(e->text().size()) - start));
    }
}

bool ComboBox::ownMessage(window::Message& msg)
{
    // The combo box has no mouse events; its event table leaves them out.
    return WindowedControl::ownMessage(msg);
}

const MemberTable* ComboBox::memberTable() const
{
    using T = ComboBox;
    static const MemberTable& table = permanentTable([] {
        MemberTable t;
        addCommonMembers(t, true);
        t.get("Text", member(&T::Text))
            .let("Text", member(&T::LetText))
            .get("Locked", member(&T::Locked))
            .let("Locked", member(&T::LetLocked))
            .get("RightToLeft", member(&T::RightToLeft))
            .let("RightToLeft", member(&T::LetRightToLeft))
            .get("Style", member(&T::Style))
            .let("Style", member(&T::LetStyle))
            .get("List", member(&T::List))
            .let("List", member(&T::LetList))
            .get("ListCount", member(&T::ListCount))
            .get("ListIndex", member(&T::ListIndex))
            .let("ListIndex", member(&T::LetListIndex))
            .method("AddItem", member(&T::AddItem))
            .method("RemoveItem", member(&T::RemoveItem))
            .method("Clear", member(&T::Clear))
            .get("SelStart", member(&T::SelStart))
            .let("SelStart", member(&T::LetSelStart))
            .get("SelLength", member(&T::SelLength))
            .let("SelLength", member(&T::LetSelLength));
        return t;
    }());
    return &table;
}

// ---------------------------------------------------------------- ListBox

struct ListBox::Data {
    QStringList items;
    // Runs parallel to items, one tick for each row. Whatever adds or removes rows has to change
    // both at the same position, since the index into one is used for the other.
    std::vector<bool> checks;
    int32_t listIndex = -1;
    int16_t appearance = 1, style = 0;
    bool filling = false;  // items being made: no ItemCheck
    bool ownEdit = false;  // the control changes the widget's list itself, or the widget is gone
    // The context of the mirror's connections; ends first, so no signal of
    // a widget that outlives this record reaches it.
    std::unique_ptr<QObject> mirror = std::make_unique<QObject>();
};

ListBox::ListBox(QWidget* parent, const QString& name)
    : WindowedControl(ControlKind::ListBox, new QListWidget(parent), name), d_(std::make_unique<Data>())
{
    state_->defaultBack = int32_t(0x80000005);
    state_->defaultFore = int32_t(0x80000008);
    QListWidget* list = listWidget();
    // No item until one is chosen: told to the view, so that taking the
    // focus does not make the first item current.
    list->setCurrentIndex(QModelIndex());
    // Comes when the current row changes, by the user or by code, so setters need no Click of
    // their own. The index is stored first for handlers that read ListIndex; -1 means no row.
    QObject::connect(list, &QListWidget::currentRowChanged, list, [this](int row) {
        d_->listIndex = row;
        raiseBare(*this, "Click");
    });
    QObject::connect(list, &QListWidget::itemChanged, list, [this](QListWidgetItem* item) {
        // This signal reports changes of text and flags as well as ticks. Changes made while rows
        // are being built, and lists without check boxes, raise nothing.
        if (d_->filling || d_->style != 1) return;
        const int row = listWidget()->row(item);
        const bool checked = item->checkState() == Qt::Checked;
        // A tick equal to the stored one is no change, which also filters out a new text. A row
        // the record does not hold is passed over.
        if (row < 0 || size_t(row) >= d_->checks.size() || d_->checks[row] == checked) return;
        d_->checks[row] = checked;
        Args args{Variant(int16_t(row))};
        raiseEvent(QStringLiteral("ItemCheck"), args);
    });
    QObject::connect(list->verticalScrollBar(), &QScrollBar::valueChanged, list, [this] { raiseBare(*this, "Scroll"); });
    mirrorRows(list, list->model(), d_->mirror.get(), d_->items, d_->ownEdit, [list](int i) { return list->item(i)->text(); },
               [this](int at, int count, bool inserted) {
                   // Keeps the ticks in step when rows change from outside; new rows start clear.
                   // Two rows inserted at 1 put two clear ticks at 1 and 2.
                   if (inserted)
                       d_->checks.insert(d_->checks.begin() + at, size_t(count), false);
                   else
                       d_->checks.erase(d_->checks.begin() + at, d_->checks.begin() + at + count);
               });
}

ListBox::~ListBox() = default;

QListWidget* ListBox::listWidget() const { return static_cast<QListWidget*>(widget()); }

int16_t ListBox::Appearance() const { return d_->appearance; }

void ListBox::LetAppearance(int16_t value)
{
    checkRange(value, 0, 1);
    d_->appearance = value;
    // 1 draws the frame sunken and 0 plain.
    if (QListWidget* list = listWidget()) list->setFrameShadow(value ? QFrame::Sunken : QFrame::Plain);
}

int16_t ListBox::Style() const { return d_->style; }

void ListBox::LetStyle(int16_t value)
{
    checkRange(value, 0, 1);
    d_->style = value;
    QListWidget* list = listWidget();
    if (!list) return;
    // Changing flags and ticks sends itemChanged for the rows; the flag keeps those from reaching
    // the program as ItemCheck.
    d_->filling = true;
    for (int i = 0; i < list->count(); ++i) {
        QListWidgetItem* item = list->item(i);
        if (value == 1) {
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            // The ticks are kept while the list is in style 0, so they reappear when the check
            // boxes return.
            item->setCheckState(d_->checks[i] ? Qt::Checked : Qt::Unchecked);
        } else {
            item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
            // The view draws a check box for a row that has a check state, even a clear one, so
            // the value itself is removed.
            item->setData(Qt::CheckStateRole, QVariant());
        }
    }
    d_->filling = false;
}

QString ListBox::List(int32_t index) const { return index >= 0 && index < d_->items.size() ? d_->items[index] : QString(); }

void ListBox::LetList(int32_t index, const QString& value)
{
    if (index < 0 || index >= d_->items.size()) raise(err::kInvalidPropertyValue);
    d_->items[index] = value;
    // The row reports a change here as well, but its tick is the same, so no ItemCheck follows.
    if (QListWidget* list = listWidget()) list->item(index)->setText(value);
}

int32_t ListBox::ListCount() const { return int32_t(d_->items.size()); }
int32_t ListBox::ListIndex() const { return d_->listIndex; }

void ListBox::LetListIndex(int32_t value)
{
    checkRange(value, -1, ListCount() - 1);
    d_->listIndex = value;
    // Click comes through currentRowChanged, so choosing the current row again raises nothing, and
    // -1 clears the choice.
    if (QListWidget* list = listWidget()) list->setCurrentRow(value);
}

bool ListBox::Selected(int32_t index) const
{
    if (index < 0 || index >= ListCount()) raise(err::kInvalidPropertyValue);
    // With check boxes this is the row's tick; without them just the chosen row is selected.
    return d_->style == 1 ? bool(d_->checks[index]) : index == d_->listIndex;
}

void ListBox::LetSelected(int32_t index, bool value)
{
    if (index < 0 || index >= ListCount()) raise(err::kInvalidPropertyValue);
    if (d_->style != 1) {
        // In style 0, True chooses the row and False is ignored, so it does not clear the choice.
        if (value) LetListIndex(index);
        return;
    }
    QListWidget* list = listWidget();
    // The record must not be changed here while the widget lives: the itemChanged handler compares
    // the tick with it and would raise no ItemCheck if they already agreed.
    if (list)
        list->item(index)->setCheckState(value ? Qt::Checked : Qt::Unchecked);  // ItemCheck through itemChanged
    else
        d_->checks[index] = value;
}

void ListBox::AddItem(const QString& item, const Variant& index)
{
    int32_t at = 0;
    checkInsertIndex(index, ListCount(), at);
    d_->items.insert(at, item);
    // The tick goes in at the same position before the widget is touched, so signals sent during
    // the insertion find both lists at their new length.
    d_->checks.insert(d_->checks.begin() + at, false);
    if (QListWidget* list = listWidget()) {
        const QScopedValueRollback own(d_->ownEdit, true);
        d_->filling = true;
        // Made without a parent list, since one given here would append the row at once;
        // insertItem() puts it in place and hands its ownership to the list.
        auto* row = new QListWidgetItem(item);
        if (d_->style == 1) {
            row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
            row->setCheckState(Qt::Unchecked);
        }
        list->insertItem(at, row);
        d_->filling = false;
    }
}

void ListBox::RemoveItem(int32_t index)
{
    if (index < 0 || index >= ListCount()) raise(err::kInvalidCall);
    d_->items.removeAt(index);
    d_->checks.erase(d_->checks.begin() + index);
    const QScopedValueRollback own(d_->ownEdit, true);
    // Taking an item out hands it to the caller, so it is deleted here.
    if (QListWidget* list = listWidget()) delete list->takeItem(index);
}

void ListBox::Clear()
{
    d_->items.clear();
    d_->checks.clear();
    d_->listIndex = -1;
    const QScopedValueRollback own(d_->ownEdit, true);
    if (QListWidget* list = listWidget()) {
        list->clear();
        // Leaves no current item, as after construction, so taking the focus does not choose one.
        list->setCurrentIndex(QModelIndex());
    }
}

const MemberTable* ListBox::memberTable() const
{
    using T = ListBox;
    static const MemberTable& table = permanentTable([] {
        MemberTable t;
        addCommonMembers(t, true);
        t.get("Appearance", member(&T::Appearance))
            .let("Appearance", member(&T::LetAppearance))
            .get("Style", member(&T::Style))
            .let("Style", member(&T::LetStyle))
            .get("List", member(&T::List))
            .let("List", member(&T::LetList))
            .get("ListCount", member(&T::ListCount))
            .get("ListIndex", member(&T::ListIndex))
            .let("ListIndex", member(&T::LetListIndex))
            .get("Selected", member(&T::Selected))
            .let("Selected", member(&T::LetSelected))
            .method("AddItem", member(&T::AddItem))
            .method("RemoveItem", member(&T::RemoveItem))
            .method("Clear", member(&T::Clear));
        return t;
    }());
    return &table;
}

// ---------------------------------------------------------------- PictureBox

std::shared_ptr<window::WidgetHost> childWidgetHost(QWidget* parent, const QString& className)
{
    // Makes a host window of 100 by 100 inside the parent. The parent's window may be an adopted
    // widget or a host's own widget, and both are tried.
    std::shared_ptr<window::HostWindow> parentWindow = window::AdoptedWidget::of(parent);
    if (parent && !parentWindow) {
        // handleOf answers for any widget inside a host: only the host's own widget is its window.
        auto host = std::dynamic_pointer_cast<window::WidgetHost>(
            window::HostWindow::find(window::WidgetHost::handleOf(parent)));
        if (host && host->widget() == parent) parentWindow = host;
    }
    auto host = window::WidgetHost::create(className, QSize(100, 100), parentWindow);
    // A parent without a window in the window layer cannot be given to create(), so the widget is
    // placed in it through Qt.
    if (parent && !parentWindow) host->widget()->setParent(parent);
    return host;
}

// The host owns the widget the control stands on, so this record has to hold it for as long as the
// control uses the widget.
struct PictureBox::Data {
    std::shared_ptr<window::WidgetHost> host;
    Ref<pw::Picture> picture;
    int16_t appearance = 1, borderStyle = 1;
    bool autoRedraw = false;
};

// The base class needs the host's widget, so the host is made first and passed to the other
// constructor.
PictureBox::PictureBox(QWidget* parent, const QString& name)
    : PictureBox(childWidgetHost(parent, QStringLiteral("PictureBox")), name)
{
}

PictureBox::PictureBox(std::shared_ptr<window::WidgetHost> host, const QString& name)
    : WindowedControl(ControlKind::PictureBox, host->widget(), name), d_(std::make_unique<Data>())
{
    // Moved in the body, after the base class has read the widget from it.
    d_->host = std::move(host);
}

PictureBox::~PictureBox()
{
    // The host ends its window and deletes its widget; a host whose widget
    // its container deleted has ended already.
    if (d_->host && !d_->host->destroyed()) d_->host->destroy();
}

// A detached control answers null although its record may still hold the host.
std::shared_ptr<window::WidgetHost> PictureBox::host() const { return detached() ? nullptr : d_->host; }

Ref<Object> PictureBox::Controls() const { return controlsOf(widget()); }

int16_t PictureBox::Appearance() const { return d_->appearance; }

void PictureBox::LetAppearance(int16_t value)
{
    checkRange(value, 0, 1);
    d_->appearance = value;
}

int16_t PictureBox::BorderStyle() const { return d_->borderStyle; }

void PictureBox::LetBorderStyle(int16_t value)
{
    checkRange(value, 0, 1);
    d_->borderStyle = value;
}

Ref<pw::Picture> PictureBox::Picture() const { return d_->picture; }

void PictureBox::SetPicture(const Ref<pw::Picture>& value)
{
    d_->picture = value;
    if (auto h = host()) {
        // The picture is drawn on the drawing surface at its top-left corner.
        if (auto surface = h->surface()) {
            if (auto drawing = gfx::Surface::draw(surface, this)) {
                // The whole client area is filled first, so a smaller picture, or none, leaves
                // nothing of the old one behind.
                drawing->fillRect(QRect(QPoint(), h->clientSize()), colorOf(BackColor()));
                if (value) drawing->drawImage(QPoint(), value->image());
            }
        }
        h->invalidateRect();
    }
    // Raised for each assignment, also when the control has no host left to draw on.
    raiseBare(*this, "Change");
}

bool PictureBox::AutoRedraw() const { return d_->autoRedraw; }
void PictureBox::LetAutoRedraw(bool value) { d_->autoRedraw = value; }

bool PictureBox::ownMessage(window::Message& msg)
{
    if (msg.msg == window::WM_PAINT) {
        // With AutoRedraw on, the message is still taken but no Paint event is raised.
        if (!d_->autoRedraw) raiseBare(*this, "Paint");
        return true;
    }
    if (msg.msg == window::WM_SIZE) {
        // The stored size is brought up to date first, so that it is already the new one when the
        // Resize handlers run.
        if (QWidget* w = widget()) state_->geometry.setSize(w->size());
        raiseBare(*this, "Resize");
        return true;
    }
    return WindowedControl::ownMessage(msg);
}

const MemberTable* PictureBox::memberTable() const
{
    using T = PictureBox;
    // Picture is entered for both kinds of assignment with the same setter, so a program may write
    // it with or without Set.
    static const MemberTable& table = permanentTable([] {
        MemberTable t;
        addCommonMembers(t, true);
        t.get("Appearance", member(&T::Appearance))
            .let("Appearance", member(&T::LetAppearance))
            .get("BorderStyle", member(&T::BorderStyle))
            .let("BorderStyle", member(&T::LetBorderStyle))
            .get("Picture", member(&T::Picture))
            .set("Picture", member(&T::SetPicture))
            .let("Picture", member(&T::SetPicture))
            .get("AutoRedraw", member(&T::AutoRedraw))
            .let("AutoRedraw", member(&T::LetAutoRedraw))
            .get("Controls", member(&T::Controls));
        return t;
    }());
    return &table;
}

// ---------------------------------------------------------------- CommandButton

struct CommandButton::Data {
    QString caption;
    bool cancel = false, isDefault = false;
};

CommandButton::CommandButton(QWidget* parent, const QString& name)
    : WindowedControl(ControlKind::CommandButton, new QPushButton(parent), name), d_(std::make_unique<Data>())
{
    QPushButton* b = button();
    // The window's Default and Cancel buttons are ours to click, not Qt's.
    b->setAutoDefault(false);
    b->setDefault(false);
    // A mouse click, a key and a click() from code all arrive here, so Click is raised in one
    // place.
    QObject::connect(b, &QPushButton::clicked, b, [this] { raiseBare(*this, "Click"); });
}

CommandButton::~CommandButton() = default;

QPushButton* CommandButton::button() const { return static_cast<QPushButton*>(widget()); }

QString CommandButton::Caption() const { return d_->caption; }

void CommandButton::LetCaption(const QString& value)
{
    d_->caption = value;
    if (QPushButton* b = button()) b->setText(value);
}

bool CommandButton::Cancel() const { return d_->cancel; }
bool CommandButton::Default() const { return d_->isDefault; }

// Setting it clears the flag of the other command buttons in the same top-level window, at
// whatever depth they lie. Clearing it changes this button alone.
void CommandButton::LetCancel(bool value)
{
    d_->cancel = value;
    QWidget* w = widget();
    // One Cancel button per window.
    if (value && w)
        for (QWidget* other : w->window()->findChildren<QPushButton*>())
            if (auto c = refCast<CommandButton>(controlOf(other)); c && c.get() != this) c->d_->cancel = false;
}

void CommandButton::LetDefault(bool value)
{
    d_->isDefault = value;
    QWidget* w = widget();
    // Follows the same rule as Cancel: the last button set in a window is its one Default button.
    if (value && w)
        for (QWidget* other : w->window()->findChildren<QPushButton*>())
            if (auto c = refCast<CommandButton>(controlOf(other)); c && c.get() != this) c->d_->isDefault = false;
}

bool CommandButton::ownMessage(window::Message& msg)
{
    // The base class handles the message first. Its handlers may end the widget, so the button is
    // looked up after that call and not before.
    const bool pass = WindowedControl::ownMessage(msg);
    if (msg.msg == window::WM_KEYDOWN && msg.wParam == window::VK_RETURN)
        if (QPushButton* b = button()) {
            b->click();  // Enter clicks the button that has the focus
            // Enter was used up by the click, so the answer is false whatever the base class said.
            return false;
        }
    return pass;
}

const MemberTable* CommandButton::memberTable() const
{
    using T = CommandButton;
    static const MemberTable& table = permanentTable([] {
        MemberTable t;
        addCommonMembers(t, true);
        t.get("Caption", member(&T::Caption))
            .let("Caption", member(&T::LetCaption))
            .get("Cancel", member(&T::Cancel))
            .let("Cancel", member(&T::LetCancel))
            .get("Default", member(&T::Default))
            .let("Default", member(&T::LetDefault));
        return t;
    }());
    return &table;
}

// ---------------------------------------------------------------- CheckBox

namespace {

// A user's click ticks a clear box and clears a ticked or greyed one.
class ControlCheckBox : public QCheckBox {
public:
    using QCheckBox::QCheckBox;

protected:
    // Replaces Qt's cycle through three states: a box at 2 goes to 0 with one click and to 1 with
    // the next, and clicks do not grey it.
    void nextCheckState() override { setCheckState(checkState() == Qt::Unchecked ? Qt::Checked : Qt::Unchecked); }
};

// The inverse of the mapping in the constructor of CheckBox; the two have to agree, or a value set
// would read back as another.
Qt::CheckState checkStateOf(int16_t value)
{
    return value == 1 ? Qt::Checked : value == 2 ? Qt::PartiallyChecked : Qt::Unchecked;
}

}  // namespace

struct CheckBox::Data {
    QString caption;
    int16_t value = 0, appearance = 1;
};

CheckBox::CheckBox(QWidget* parent, const QString& name)
    : WindowedControl(ControlKind::CheckBox, new ControlCheckBox(parent), name), d_(std::make_unique<Data>())
{
    QCheckBox* box = checkBox();
    // Allows the greyed state, value 2, which the program can set.
    box->setTristate(true);
    QObject::connect(box, &QCheckBox::stateChanged, box, [this](int state) {
        // Stored before Click, so a handler that reads Value gets the new state. The signal comes
        // for clicks and for values set by code.
        d_->value = int16_t(state == Qt::Checked ? 1 : state == Qt::PartiallyChecked ? 2 : 0);
        raiseBare(*this, "Click");
    });
}

CheckBox::~CheckBox() = default;

QCheckBox* CheckBox::checkBox() const { return static_cast<QCheckBox*>(widget()); }

int16_t CheckBox::Appearance() const { return d_->appearance; }

void CheckBox::LetAppearance(int16_t value)
{
    checkRange(value, 0, 1);
    d_->appearance = value;
}

QString CheckBox::Caption() const { return d_->caption; }

void CheckBox::LetCaption(const QString& value)
{
    d_->caption = value;
    if (QCheckBox* b = checkBox()) b->setText(value);
}

int16_t CheckBox::Value() const { return d_->value; }

void CheckBox::LetValue(int16_t value)
{
    checkRange(value, 0, 2);
    // With a widget the record is written by its signal, and an unchanged value raises no Click.
    // Without one the value is stored directly and no event follows.
    if (QCheckBox* b = checkBox())
        b->setCheckState(checkStateOf(value));  // Click through stateChanged
    else
        d_->value = value;
}

const MemberTable* CheckBox::memberTable() const
{
    using T = CheckBox;
    static const MemberTable& table = permanentTable([] {
        MemberTable t;
        addCommonMembers(t, true);
        t.get("Appearance", member(&T::Appearance))
            .let("Appearance", member(&T::LetAppearance))
            .get("Caption", member(&T::Caption))
            .let("Caption", member(&T::LetCaption))
            .get("Value", member(&T::Value))
            .let("Value", member(&T::LetValue));
        return t;
    }());
    return &table;
}

// ---------------------------------------------------------------- OptionButton

struct OptionButton::Data {
    QString caption;
    bool value = false;
    int16_t appearance = 1;
};

OptionButton::OptionButton(QWidget* parent, const QString& name)
    : WindowedControl(ControlKind::OptionButton, new QRadioButton(parent), name), d_(std::make_unique<Data>())
{
    QRadioButton* b = radioButton();
    // The signal comes for both directions. A button that another one turned off updates its value
    // silently, and the button turned on raises Click.
    QObject::connect(b, &QRadioButton::toggled, b, [this](bool on) {
        d_->value = on;
        if (on) raiseBare(*this, "Click");
    });
}

OptionButton::~OptionButton() = default;

QRadioButton* OptionButton::radioButton() const { return static_cast<QRadioButton*>(widget()); }

int16_t OptionButton::Appearance() const { return d_->appearance; }

void OptionButton::LetAppearance(int16_t value)
{
    checkRange(value, 0, 1);
    d_->appearance = value;
}

QString OptionButton::Caption() const { return d_->caption; }

void OptionButton::LetCaption(const QString& value)
{
    d_->caption = value;
    if (QRadioButton* b = radioButton()) b->setText(value);
}

bool OptionButton::Value() const { return d_->value; }

void OptionButton::LetValue(bool value)
{
    QRadioButton* b = radioButton();
    // With no widget there is no group to keep, so the value is stored without touching other
    // buttons.
    if (!b) {
        d_->value = value;
        return;
    }
    if (value) {
        b->setChecked(true);  // the container's others clear; Click through toggled
        return;
    }
    // Qt keeps one of an exclusive group ticked; a False from code clears it.
    b->setAutoExclusive(false);
    // The record is updated through toggled, which raises no Click for a button going off.
    b->setChecked(false);
    // Restored at once, or later clicks would stop clearing the other buttons of the group.
    b->setAutoExclusive(true);
}

const MemberTable* OptionButton::memberTable() const
{
    using T = OptionButton;
    static const MemberTable& table = permanentTable([] {
        MemberTable t;
        addCommonMembers(t, true);
        t.get("Appearance", member(&T::Appearance))
            .let("Appearance", member(&T::LetAppearance))
            .get("Caption", member(&T::Caption))
            .let("Caption", member(&T::LetCaption))
            .get("Value", member(&T::Value))
            .let("Value", member(&T::LetValue));
        return t;
    }());
    return &table;
}

// ---------------------------------------------------------------- Label

struct Label::Data {
    QString caption;
    int16_t alignment = 0, backStyle = 1;
};

Label::Label(QWidget* parent, const QString& name)
    : WindowedControl(ControlKind::Label, new QLabel(parent), name), d_(std::make_unique<Data>())
{
    QLabel* l = label();
    // Keeps markup in a caption as it is written; Qt would otherwise guess, and "<b>x</b>" could
    // appear as a bold x.
    l->setTextFormat(Qt::PlainText);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    l->setAutoFillBackground(true);
    // A label takes no keyboard focus, so neither Tab nor a click moves the focus to it.
    l->setFocusPolicy(Qt::NoFocus);
}

Label::~Label() = default;

QLabel* Label::label() const { return static_cast<QLabel*>(widget()); }

QString Label::Caption() const { return d_->caption; }

void Label::LetCaption(const QString& value)
{
    d_->caption = value;
    if (QLabel* l = label()) l->setText(value);
    // Raised for each assignment, even when the caption is the same or the widget is gone.
    raiseBare(*this, "Change");
}

int16_t Label::Alignment() const { return d_->alignment; }

void Label::LetAlignment(int16_t value)
{
    checkRange(value, 0, 2);
    d_->alignment = value;
    // setAlignment() replaces both directions at once, so the top has to be named again.
    if (QLabel* l = label()) l->setAlignment(horizontalAlignment(value) | Qt::AlignTop);
}

int16_t Label::BackStyle() const { return d_->backStyle; }

void Label::LetBackStyle(int16_t value)
{
    checkRange(value, 0, 1);
    d_->backStyle = value;
    // 1 fills the label's background and 0 lets what lies behind it show through.
    if (QLabel* l = label()) l->setAutoFillBackground(value == 1);
}

const MemberTable* Label::memberTable() const
{
    using T = Label;
    static const MemberTable& table = permanentTable([] {
        MemberTable t;
        addCommonMembers(t, true);
        t.get("Caption", member(&T::Caption))
            .let("Caption", member(&T::LetCaption))
            .get("Alignment", member(&T::Alignment))
            .let("Alignment", member(&T::LetAlignment))
            .get("BackStyle", member(&T::BackStyle))
            .let("BackStyle", member(&T::LetBackStyle));
        return t;
    }());
    return &table;
}

// ---------------------------------------------------------------- Image

struct Image::Data {
    Ref<pw::Picture> picture;
    bool stretch = false;
};

Image::Image(QWidget* parent, const QString& name)
    : WindowedControl(ControlKind::Image, new PaintedWidget(parent), name), d_(std::make_unique<Data>())
{
    widget()->setFocusPolicy(Qt::NoFocus);
    // The widget hands its painting back to paintOn(), which draws from the record, so a change of
    // picture needs just a repaint.
    static_cast<PaintedWidget*>(widget())->painter = [this](QWidget& w) { paintOn(w); };
}

Image::~Image() = default;

Ref<pw::Picture> Image::Picture() const { return d_->picture; }

void Image::SetPicture(const Ref<pw::Picture>& value)
{
    // A null picture leaves the size alone, and the repaint then draws nothing.
    d_->picture = value;
    // Without Stretch the control takes the picture's size.
    if (value && !d_->stretch) Move(Left(), Top(), Variant(int32_t(value->size().width())),
                                    Variant(int32_t(value->size().height())));
    if (QWidget* w = widget()) w->update();
}

bool Image::Stretch() const { return d_->stretch; }

void Image::LetStretch(bool value)
{
    // Repaints without resizing: turning Stretch off keeps the current size until a picture is
    // next set.
    d_->stretch = value;
    if (QWidget* w = widget()) w->update();
}

void Image::paintOn(QWidget& widget) const
{
    if (!d_->picture) return;
    // Drawn at the size it is shown: a metafile is played at that size.
    const QImage shown = d_->picture->imageAt(d_->stretch ? widget.size() : d_->picture->size());
    if (shown.isNull()) return;
    QPainter p(&widget);
    if (d_->stretch)
        p.drawImage(widget.rect(), shown);
    else
        p.drawImage(QPoint(), shown);
}

const MemberTable* Image::memberTable() const
{
    using T = Image;
    static const MemberTable& table = permanentTable([] {
        MemberTable t;
        // Passes false where the other windowed kinds here pass true, which asks for the common
        // members without the styled ones.
        addCommonMembers(t, false);
        t.get("Picture", member(&T::Picture))
            .set("Picture", member(&T::SetPicture))
            .let("Picture", member(&T::SetPicture))
            .get("Stretch", member(&T::Stretch))
            .let("Stretch", member(&T::LetStretch));
        return t;
    }());
    return &table;
}

// ---------------------------------------------------------------- Timer

TimerControl::TimerControl(const QString& name)
    : name_(name), timer_(makeRef<pw::Timer>(QStringLiteral("VB"))), events_(&eventTable(ControlKind::Timer))
{
    // The timer keeps the connected function, and the control keeps the timer. A strong reference
    // here would close that circle, and neither would end.
    WeakRef<TimerControl> weak(this);
    cookie_ = timer_->eventSource().connect([weak](const QString&, Args&) {
        Ref<TimerControl> self = weak.lock();  // held while its handlers run
        // A tick that arrives after Remove() raises nothing.
        if (!self || self->removed_) return;
        runReported(QStringLiteral("The Timer event of %1").arg(self->name_),
                    [&] { self->events_.raise(QStringLiteral("Timer")); });
    });
    // Started after the connection is made, so a new timer control is enabled from the beginning.
    timer_->LetEnabled(true);
}

TimerControl::~TimerControl()
{
    // Disconnected before the timer stops, so the event source keeps no function of a control that
    // is ending.
    timer_->eventSource().disconnect(cookie_);
    timer_->LetEnabled(false);
}

void TimerControl::Remove()
{
    // Final: LetEnabled() ignores later calls, so a removed timer cannot be started again through
    // the control.
    removed_ = true;
    timer_->LetEnabled(false);
}

int32_t TimerControl::Interval() const { return timer_->Interval(); }

void TimerControl::LetInterval(int32_t value)
{
    // 0 is accepted; just negative intervals raise.
    if (value < 0) raise(err::kInvalidPropertyValue);
    timer_->LetInterval(value);
}

bool TimerControl::Enabled() const { return timer_->Enabled(); }

void TimerControl::LetEnabled(bool value)
{
    if (!removed_) timer_->LetEnabled(value);
}

const MemberTable* TimerControl::memberTable() const
{
    using T = TimerControl;
    static const MemberTable& table = permanentTable(MemberTable()
                                                         .get("Name", member(&T::Name))
                                                         .let("Name", member(&T::LetName))
                                                         .get("Interval", member(&T::Interval))
                                                         .let("Interval", member(&T::LetInterval))
                                                         .get("Enabled", member(&T::Enabled))
                                                         .let("Enabled", member(&T::LetEnabled))
                                                         .get("Tag", member(&T::Tag))
                                                         .let("Tag", member(&T::LetTag)));
    return &table;
}

// ---------------------------------------------------------------- the registry's entries

ControlEntry layerEntry(const char* className, const char* description, ControlMaker make)
{
    ControlEntry e;
    e.library = QStringLiteral("VB");
    e.className = QString::fromLatin1(className);
    // The ProgID joins library and class with a dot, as in "VB.Timer".
    e.progId = e.library + u'.' + e.className;
    e.description = QString::fromUtf8(description);
    e.make = std::move(make);
    return e;
}

void registerMoreKinds();

void registerLayerKinds()
{
    // The kinds that make sense on a page are insertable, each in its one line.
    ControlRegistry::add(insertable(windowedEntry<TextBox>("TextBox", "文本框"), tileIcon(QStringLiteral("ab"), 0x2E7D32)));
    ControlRegistry::add(insertable(windowedEntry<ComboBox>("ComboBox", "组合框"), tileIcon(QStringLiteral("▾"), 0x00838F)));
    ControlRegistry::add(insertable(windowedEntry<ListBox>("ListBox", "列表框"), tileIcon(QStringLiteral("≡"), 0x1565C0)));
    ControlRegistry::add(insertable(windowedEntry<PictureBox>("PictureBox", "图片框"), tileIcon(QStringLiteral("▣"), 0x6A1B9A)));
    ControlRegistry::add(
        insertable(windowedEntry<CommandButton>("CommandButton", "命令按钮"), tileIcon(QStringLiteral("▭"), 0x455A64)));
    ControlRegistry::add(insertable(windowedEntry<CheckBox>("CheckBox", "复选框"), tileIcon(QStringLiteral("✓"), 0x558B2F)));
    ControlRegistry::add(
        insertable(windowedEntry<OptionButton>("OptionButton", "单选按钮"), tileIcon(QStringLiteral("◉"), 0xEF6C00)));
    ControlRegistry::add(insertable(windowedEntry<Label>("Label", "标签"), tileIcon(QStringLiteral("A"), 0x5D4037)));
    ControlRegistry::add(insertable(windowedEntry<Image>("Image", "图像"), tileIcon(QStringLiteral("◩"), 0xAD1457)));
    // A timer has no widget, so the parent is ignored and the entry is built directly, without the
    // steps for windowed or insertable kinds.
    ControlRegistry::add(layerEntry("Timer", "计时器", [](QWidget*, const QString& name) -> Ref<IControl> {
        return makeRef<TimerControl>(name);
    }));
    registerMoreKinds();
}

}  // namespace pw::controls
