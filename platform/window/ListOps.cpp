/*
 * Does the work of the system's list messages directly on Qt combo boxes and list widgets reached
 * by window handle. Calls look the handle up afresh and cast the widget to the kind they need; a
 * failed cast leads to the empty answer. Additions to a combo box go through one helper that
 * protects its selection and edit text, and both searches share one scan over text(). What Qt does
 * not store is attached to the widget itself: a child event filter for the extended keyboard and a
 * property for the horizontal extent.
 */
#include "platform/window/ListOps.h"

#include "platform/window/AdoptedWidget.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>

namespace pw::window::list {

namespace {

QWidget* widgetOf(Handle h)
{
    // The cast yields null both for an unknown handle and for a host window that is not an adopted
    // widget.
    auto adopted = std::dynamic_pointer_cast<AdoptedWidget>(HostWindow::find(h));
    return adopted ? adopted->widget() : nullptr;
}

// qobject_cast passes null through, so callers need a single test for a bad handle and a wrong
// kind of widget.
QComboBox* comboOf(Handle h) { return qobject_cast<QComboBox*>(widgetOf(h)); }
QListWidget* listOf(Handle h) { return qobject_cast<QListWidget*>(widgetOf(h)); }

bool multiple(const QListWidget& l) { return l.selectionMode() == QAbstractItemView::MultiSelection || l.selectionMode() == QAbstractItemView::ExtendedSelection; }

// The 0 for a handle that names no list makes every index out of range, so bounds checks built on
// this also reject such handles.
int32_t entries(Handle h)
{
    if (QComboBox* c = comboOf(h)) return c->count();
    if (QListWidget* l = listOf(h)) return l->count();
    return 0;
}

// The first entry whose text passes test, from the top; -1 when none.
template <class Test>
int32_t findFirst(Handle h, Test test)
{
    // The count is read once, so test must not add or remove entries.
    const int32_t n = entries(h);
    for (int32_t i = 0; i < n; ++i)
        if (test(text(h, i))) return i;
    return -1;
}

// The extended keyboard interface: Down opens the list.
class ExtendedUi : public QObject {
public:
    // The combo box is the parent, so it owns the filter and deletes it when it goes.
    explicit ExtendedUi(QComboBox* combo) : QObject(combo), combo_(combo)
    {
        // extendedUiOf finds the filter by this name, so no other direct child of the combo box
        // may use it.
        setObjectName(QStringLiteral("pwExtendedUi"));
        combo->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == combo_ && event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            // The modifiers must be exactly none: Alt+Down and Shift+Down go on to Qt's own
            // handling.
            if (key->key() == Qt::Key_Down && key->modifiers() == Qt::NoModifier) {
                combo_->showPopup();
                // Swallows the key, which would otherwise also move the combo box to its next
                // entry.
                return true;
            }
        }
        return false;
    }

private:
    QComboBox* combo_;
};

ExtendedUi* extendedUiOf(QComboBox* combo) { return combo->findChild<ExtendedUi*>(QStringLiteral("pwExtendedUi"), Qt::FindDirectChildrenOnly); }

const char* const kExtentProperty = "pwHorizontalExtent";

// Adding an entry never chooses one (Qt chooses the first entry of an empty
// combo box) and leaves an edit window's text as it was.
void insertKeepingSelection(QComboBox& c, int index, const QStringList& texts)
{
    const int before = c.currentIndex();
    const QString shown = c.currentText();
    c.insertItems(index, texts);
    // Nothing was chosen before, so a choice now is Qt's own and is undone. An earlier choice
    // needs no repair: inserting above entry 2 makes it entry 3, still the same one.
    if (before < 0 && c.currentIndex() >= 0) c.setCurrentIndex(-1);
    // Comes last because setting the index to -1 also changes the edit text.
    if (c.isEditable() && c.currentText() != shown) c.setEditText(shown);
}

}  // namespace

int32_t append(Handle h, const QString& t)
{
    if (QComboBox* c = comboOf(h)) {
        insertKeepingSelection(*c, c->count(), {t});
        return c->count() - 1;
    }
    if (QListWidget* l = listOf(h)) {
        l->addItem(t);
        return l->count() - 1;
    }
    return -1;
}

int32_t appendAll(Handle h, const QStringList& texts)
{
    if (texts.isEmpty()) return -1;
    if (QComboBox* c = comboOf(h)) {
        // The count before the insertion is the first new position: three texts added to five
        // entries land at 5, 6 and 7, and the answer is 5.
        const int32_t first = c->count();
        insertKeepingSelection(*c, first, texts);
        return first;
    }
    if (QListWidget* l = listOf(h)) {
        const int32_t first = l->count();
        l->addItems(texts);
        return first;
    }
    return -1;
}

int32_t insert(Handle h, int32_t index, const QString& t)
{
    const int32_t n = entries(h);
    // Tested before the range check, which would refuse -1.
    if (index == -1) return append(h, t);
    // index equal to n is allowed and adds at the end. Without a list n is 0, so index 0 passes
    // here and meets the -1 at the bottom.
    if (index < 0 || index > n) return -1;
    if (QComboBox* c = comboOf(h)) {
        insertKeepingSelection(*c, index, {t});
        return index;
    }
    if (QListWidget* l = listOf(h)) {
        l->insertItem(index, t);
        return index;
    }
    return -1;
}

int32_t remove(Handle h, int32_t index)
{
    if (index < 0 || index >= entries(h)) return -1;
    if (QComboBox* c = comboOf(h)) {
        c->removeItem(index);
        return c->count();
    }
    // Not null here: the range check passed, so the entries belong to a combo box or a list, and
    // the combo box has returned.
    QListWidget* l = listOf(h);
    // takeItem gives up ownership of the item, so it must be deleted here or it leaks.
    delete l->takeItem(index);
    return l->count();
}

void clear(Handle h)
{
    if (QComboBox* c = comboOf(h)) c->clear();
    if (QListWidget* l = listOf(h)) l->clear();
}

int32_t count(Handle h) { return entries(h); }

int32_t currentIndex(Handle h)
{
    if (QComboBox* c = comboOf(h)) return c->currentIndex();
    if (QListWidget* l = listOf(h)) {
        // With several selections this is the entry the keyboard focus is on, which need not be
        // selected.
        if (multiple(*l)) return l->currentRow();
        // A single-selection list can have a current row that is not selected, so the selection
        // itself is asked.
        const auto chosen = l->selectedItems();
        return chosen.isEmpty() ? -1 : l->row(chosen.first());
    }
    return -1;
}

int32_t select(Handle h, int32_t index)
{
    const bool inside = index >= 0 && index < entries(h);
    if (QComboBox* c = comboOf(h)) {
        c->setCurrentIndex(inside ? index : -1);
        return c->currentIndex();
    }
    if (QListWidget* l = listOf(h)) {
        if (!inside) {
            // Selection and current row are separate state, and currentIndex reads one or the
            // other depending on the mode, so both are reset.
            l->clearSelection();
            l->setCurrentRow(-1);
            return -1;
        }
        // ClearAndSelect drops other selected entries, so a list of several selections ends with
        // just this one.
        l->setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
        return index;
    }
    return -1;
}

int32_t findExact(Handle h, const QString& t)
{
    return findFirst(h, [&](const QString& entry) { return entry.compare(t, Qt::CaseInsensitive) == 0; });
}

int32_t findPrefix(Handle h, const QString& t)
{
    // Looking for "ab" among "Cab", "ABC" and "abd" gives 1: case is ignored and the first match
    // wins.
    return findFirst(h, [&](const QString& entry) { return entry.startsWith(t, Qt::CaseInsensitive); });
}

int32_t textLength(Handle h, int32_t index)
{
    // Lets the caller tell a missing entry (-1) from one with an empty text (0); text() returns an
    // empty string for both.
    if (index < 0 || index >= entries(h)) return -1;
    // Counts UTF-16 code units, so a character stored as a surrogate pair counts as 2.
    return int32_t(text(h, index).size());
}

QString text(Handle h, int32_t index)
{
    if (QComboBox* c = comboOf(h)) return index >= 0 && index < c->count() ? c->itemText(index) : QString();
    if (QListWidget* l = listOf(h)) {
        QListWidgetItem* item = index >= 0 ? l->item(index) : nullptr;
        return item ? item->text() : QString();
    }
    return {};
}

bool isDroppedDown(Handle h)
{
    QComboBox* c = comboOf(h);
    return c && c->view() && c->view()->isVisible();
}

void setExtendedUi(Handle h, bool on)
{
    QComboBox* c = comboOf(h);
    if (!c) return;
    ExtendedUi* current = extendedUiOf(c);
    // The test for current keeps a repeated call from installing a second filter. The combo box
    // owns the new object.
    if (on && !current) new ExtendedUi(c);
    // Deleting the filter also removes it from the combo box; with none installed, deleting null
    // does nothing.
    if (!on) delete current;
}

bool extendedUi(Handle h)
{
    QComboBox* c = comboOf(h);
    return c && extendedUiOf(c);
}

// The handle returned is the one to give editText and setEditText.
Handle editWindow(Handle h)
{
    QComboBox* c = comboOf(h);
    if (!c || !c->isEditable() || !c->lineEdit()) return 0;
    auto edit = AdoptedWidget::adopt(c->lineEdit());
    return edit ? edit->handle() : 0;
}

int32_t selectedCount(Handle h)
{
    QListWidget* l = listOf(h);
    if (!l) return 0;
    // -1 marks a single-selection list, so check the sign before using the result as a size.
    if (!multiple(*l)) return -1;
    return int32_t(l->selectedItems().size());
}

bool isSelected(Handle h, int32_t index)
{
    QListWidget* l = listOf(h);
    QListWidgetItem* item = l && index >= 0 ? l->item(index) : nullptr;
    return item && item->isSelected();
}

std::vector<int32_t> selectedPositions(Handle h)
{
    std::vector<int32_t> out;
    QListWidget* l = listOf(h);
    if (!l) return out;
    // Walking the rows gives ascending positions, an order that selectedItems() does not promise.
    for (int32_t i = 0; i < l->count(); ++i)
        if (l->item(i)->isSelected()) out.push_back(i);
    return out;
}

void setHorizontalExtent(Handle h, int32_t width)
{
    QListWidget* l = listOf(h);
    if (!l) return;
    // Kept on the widget so that horizontalExtent can report it.
    l->setProperty(kExtentProperty, width);
    // On a list 300 pixels wide, an extent of 500 forces the bar on, while 300 or less leaves it
    // to Qt.
    l->setHorizontalScrollBarPolicy(width > l->width() ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded);
}

int32_t horizontalExtent(Handle h)
{
    QListWidget* l = listOf(h);
    // A property that was never set converts to 0.
    return l ? l->property(kExtentProperty).toInt() : 0;
}

QString editText(Handle h)
{
    // The handle must name the line edit itself; a combo box's own handle fails the cast and gives
    // an empty text.
    auto* edit = qobject_cast<QLineEdit*>(widgetOf(h));
    return edit ? edit->text() : QString();
}

void setEditText(Handle h, const QString& t)
{
    if (auto* edit = qobject_cast<QLineEdit*>(widgetOf(h))) edit->setText(t);
}

}  // namespace pw::window::list
