/*
 * Shows rows of name and value as a two-column tree grouped by category and lets the user edit the
 * values in place. A change to a row or a list of rows goes through PropertyGridModel, which keeps
 * its own grouping of the top-level rows and tells the view. An edit travels the other way: the
 * view's one delegate picks the editor for the row's type, and commitUserEdit() asks the
 * listeners, writes to the browsed object if there is one, and stores the result. Rows are
 * reference-counted and can outlive the grid, so their back pointers are cleared when they leave a
 * list.
 */
#include "platform/widgets/PropertyGrid.h"

#include "platform/Dispatch.h"
#include "platform/Error.h"
#include "platform/OleColor.h"
#include "platform/Picture.h"

#include <QAbstractItemModel>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionHeaderV2>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QToolTip>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <map>
#include <memory>
#include <optional>

namespace pw::widgets {

namespace {

// Error numbers the lists raise: a bad call, a position out of range and a
// missing row.
constexpr int32_t kErrInvalidCall = 5;
constexpr int32_t kErrSubscript = 9;
constexpr int32_t kErrNoObject = 91;

// The name column's width before it fits its names, and the least it takes;
// fitting, it takes at most two thirds of the grid, the values the rest.
constexpr int kNameColumnWidth = 110;
constexpr int kNameColumnShare = 3;  // the values keep a third

// The conversion error is swallowed, as this text is asked for while Qt paints and loads editors,
// where an exception must not escape. A value without a text form shows as empty.
QString gridTextOf(const pw::Variant& value)
{
    try {
        return value.toString();
    } catch (const pw::Error&) {
        return {};
    }
}

// Numbers compare by value across their types, so a Long 2 matches an entry stored as a Double 2.
// Objects are equal by identity alone, anything else needs the same type and the same text, and a
// failed conversion counts as different.
bool gridSameValue(const pw::Variant& a, const pw::Variant& b)
{
    try {
        if (a.isNumber() && b.isNumber()) return a.toDouble() == b.toDouble();
        if (a.isObject() || b.isObject()) return a.isObject() && b.isObject() && a.toObject() == b.toObject();
        return a.type() == b.type() && a.toString() == b.toString();
    } catch (const pw::Error&) {
        return false;
    }
}

pw::Ref<pw::StdFont> gridFontOf(const pw::Variant& value)
{
    return value.isObject() ? pw::refCast<pw::StdFont>(value.toObject()) : pw::Ref<pw::StdFont>();
}

pw::Ref<pw::Picture> gridPictureOf(const pw::Variant& value)
{
    return value.isObject() ? pw::refCast<pw::Picture>(value.toObject()) : pw::Ref<pw::Picture>();
}

// The 32-bit colour number (0x00BBGGRR) a colour row's value stands for:
// a system colour's own colour, else its low three bytes.
int32_t gridShownColor(int32_t color)
{
    return int32_t(pw::translateOleColor(uint32_t(color)).value_or(uint32_t(color) & 0xFFFFFFu));
}

QColor gridColorOf(int32_t color)
{
    const auto v = uint32_t(gridShownColor(color));
    // The number holds red in its lowest byte: 0x00336699 gives red 0x99, green 0x66 and blue
    // 0x33.
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

}  // namespace

// The rows as Qt's views see them: category rows at the top level (in the
// order first seen), the grid's rows under their category in the order
// added, and each row's children under it. An index's internal pointer is
// its row, or null for a category.
class PropertyGridModel final : public QAbstractItemModel {
public:
    PropertyGridModel(PropertyGrid* grid, PropertyRows* top) : QAbstractItemModel(grid), grid_(grid), top_(top) {}

    // The pointers in rows own nothing: the references are in the top list. An entry therefore has
    // to leave its category before the list lets the row go, which is why removeAt() calls
    // beginRemove() ahead of the erase.
    struct Category {
        QString name;
        std::vector<PropertyRow*> rows;
    };

    PropertyGrid* grid() const { return grid_; }
    const std::vector<Category>& categories() const { return categories_; }

    // A group goes by its text without blanks at either end: " 杂项", as
    // some rows write it to come first, and the default "杂项" are one.
    static QString categoryOf(const PropertyRow* row)
    {
        const QString category = row->category().trimmed();
        return category.isEmpty() ? PropertyGrid::defaultCategory() : category;
    }
    int categoryPosition(const QString& name) const
    {
        for (size_t i = 0; i < categories_.size(); ++i)
            if (categories_[i].name == name) return int(i);
        return -1;
    }

    void beginAdd(PropertyRows* list, PropertyRow* row)
    {
        // Qt wants the positions announced before the data changes. A child list holds its own
        // rows, so the announcement is enough here and PropertyRows::add() appends after it;
        // count() is still the old count and thus the new row's position.
        if (list != top_) {
            const QModelIndex parent = indexOfRow(list->owner_, 0);
            beginInsertRows(parent, list->count(), list->count());
            return;
        }
        // The category a row is filed under is remembered apart from its category text, which
        // changes before refile() runs. Lookups go by shownUnder_, so they match categories_ in
        // the meantime too.
        row->shownUnder_ = categoryOf(row);
        const int c = categoryPosition(row->shownUnder_);
        if (c < 0) {
            // A new category is announced as one top-level row, and its first row arrives inside
            // it without an announcement of its own. With two categories present it is inserted at
            // 2; a row joining a category of four is inserted at 4 under that category.
            beginInsertRows(QModelIndex(), int(categories_.size()), int(categories_.size()));
            categories_.push_back({row->shownUnder_, {}});
        } else {
            beginInsertRows(index(c, 0), int(categories_[c].rows.size()), int(categories_[c].rows.size()));
        }
        categories_[size_t(categoryPosition(row->shownUnder_))].rows.push_back(row);
    }
    void endAdd() { endInsertRows(); }

    void beginRemove(PropertyRows* list, int position)
    {
        if (list != top_) {
            beginRemoveRows(indexOfRow(list->owner_, 0), position, position);
            return;
        }
        PropertyRow* row = list->rows_[size_t(position)].get();
        const int c = categoryPosition(row->shownUnder_);
        std::vector<PropertyRow*>& rows = categories_[size_t(c)].rows;
        const auto at = std::find(rows.begin(), rows.end(), row);
        // The last row takes its category with it, so no empty category stays behind, and Qt hears
        // of the category's removal alone. Either way the begin call comes first, as views still
        // read the old rows while it runs.
        if (rows.size() == 1) {
            beginRemoveRows(QModelIndex(), c, c);
            categories_.erase(categories_.begin() + c);
        } else {
            beginRemoveRows(index(c, 0), int(at - rows.begin()), int(at - rows.begin()));
            rows.erase(at);
        }
    }
    void endRemove() { endRemoveRows(); }

    void beginClear() { beginResetModel(); }
    void endClear()
    {
        // Emptied before endResetModel(), because the views and the grid's modelReset handler
        // count the categories during that call.
        categories_.clear();
        endResetModel();
    }

    // A top-level row changed its category: the categories are filed again.
    void refile()
    {
        // One move can remove a category, create another and change their order, so the whole
        // model is reset. Order is again that of first appearance: rows in X, Y, X give X, Y;
        // moving the first row to Z gives Z, Y, X.
        beginResetModel();
        categories_.clear();
        for (const pw::Ref<PropertyRow>& row : top_->rows_) {
            row->shownUnder_ = categoryOf(row.get());
            int c = categoryPosition(row->shownUnder_);
            if (c < 0) {
                categories_.push_back({row->shownUnder_, {}});
                c = int(categories_.size()) - 1;
            }
            categories_[size_t(c)].rows.push_back(row.get());
        }
        endResetModel();
    }

    void rowChanged(PropertyRow* row)
    {
        const QModelIndex first = indexOfRow(row, 0);
        if (first.isValid()) emit dataChanged(first, first.siblingAtColumn(1));
    }

    QModelIndex indexOfRow(const PropertyRow* row, int column) const
    {
        // A row outside the grid, or in a list of another grid, has no index here. For a child the
        // index row is its place in its list, for a top-level row its place within the category:
        // with rows filed under X, Y, X the third has row 1 under X.
        if (!row || !row->list_ || row->list_->model_ != this) return {};
        const PropertyRows* list = row->list_;
        if (list != top_) return createIndex(list->indexOf(row), column, const_cast<PropertyRow*>(row));
        const int c = categoryPosition(row->shownUnder_);
        if (c < 0) return {};
        const std::vector<PropertyRow*>& rows = categories_[size_t(c)].rows;
        const auto at = std::find(rows.begin(), rows.end(), row);
        return at == rows.end() ? QModelIndex() : createIndex(int(at - rows.begin()), column, const_cast<PropertyRow*>(row));
    }
    static PropertyRow* rowOf(const QModelIndex& index) { return static_cast<PropertyRow*>(index.internalPointer()); }

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override
    {
        if (row < 0 || column < 0 || column > 1) return {};
        // The invalid root index and a category index both carry a null pointer, so validity is
        // tested first to tell them apart.
        if (!parent.isValid())
            return row < int(categories_.size()) ? createIndex(row, column, nullptr) : QModelIndex();
        if (PropertyRow* owner = rowOf(parent)) {
            const PropertyRows& children = *owner->children();
            return row < children.count() ? createIndex(row, column, children.rows_[size_t(row)].get()) : QModelIndex();
        }
        if (parent.row() >= int(categories_.size())) return {};
        const std::vector<PropertyRow*>& rows = categories_[size_t(parent.row())].rows;
        return row < int(rows.size()) ? createIndex(row, column, rows[size_t(row)]) : QModelIndex();
    }
    QModelIndex parent(const QModelIndex& child) const override
    {
        const PropertyRow* row = rowOf(child);
        // A category has no row and so answers the root. By Qt's convention a parent index has
        // column 0, whichever column the child is in.
        if (!row || !row->list_) return {};
        if (row->list_ == top_) {
            const int c = categoryPosition(row->shownUnder_);
            return c < 0 ? QModelIndex() : createIndex(c, 0, nullptr);
        }
        return indexOfRow(row->list_->owner_, 0);
    }
    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        if (!parent.isValid()) return int(categories_.size());
        if (parent.column() != 0) return 0;
        if (const PropertyRow* row = rowOf(parent)) return row->children()->count();
        return parent.row() < int(categories_.size()) ? int(categories_[size_t(parent.row())].rows.size()) : 0;
    }
    int columnCount(const QModelIndex& = QModelIndex()) const override { return 2; }

    QVariant data(const QModelIndex& index, int role) const override
    {
        const PropertyRow* row = rowOf(index);
        if (!row) {
            if (index.row() >= int(categories_.size())) return {};
            if (role == Qt::DisplayRole && index.column() == 0) return categories_[size_t(index.row())].name;
            if (role == Qt::FontRole) {
                QFont bold = grid_->font();
                bold.setBold(true);
                return bold;
            }
            return {};
        }
        switch (role) {
            case Qt::DisplayRole: return index.column() == 0 ? row->name() : row->displayText();
            case Qt::ToolTipRole: return row->description();
            case Qt::DecorationRole:
                // A colour given as the decoration is painted by Qt's item delegate as a swatch
                // before the text.
                if (index.column() == 1 && row->type() == int32_t(RowType::Color) && row->value().isNumber())
                    return gridColorOf(row->value().toLong());
                return {};
            default: return {};
        }
    }
    static bool editable(const PropertyRow& row)
    {
        // Both the item flags and the choice of editor ask this. A colour must already be a number
        // and a font row must already hold a font, since their choosers start from the present
        // value, while a picture row may be empty. The text and combo types refuse objects, which
        // they could not write back as text.
        const pw::Variant& v = row.value();
        switch (RowType(row.type())) {
            case RowType::Label: return false;
            case RowType::Enum: return !row.enums().empty();
            case RowType::Color: return v.isNumber();
            case RowType::Font: return bool(gridFontOf(v));
            case RowType::Picture: return v.isEmpty() || v.isNothing() || bool(gridPictureOf(v));
            case RowType::Button: return true;
            case RowType::String:
            case RowType::Boolean:
            case RowType::StringCombo: return !v.isObject();
        }
        // setType() takes any number, so a type outside the enumeration ends up here and cannot be
        // edited.
        return false;
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        const PropertyRow* row = rowOf(index);
        if (!row) return Qt::ItemIsEnabled;
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (index.column() == 1 && editable(*row)) f |= Qt::ItemIsEditable;
        return f;
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
        return section == 0 ? QStringLiteral("名称") : QStringLiteral("值");
    }

private:
    PropertyGrid* grid_;
    PropertyRows* top_;
    std::vector<Category> categories_;
};

// ---- rows ----------------------------------------------------------------

PropertyRows::~PropertyRows()
{
    // Rows can live on with other holders. Without this their list_ would point at a destroyed
    // list, and add() would refuse them elsewhere.
    for (const pw::Ref<PropertyRow>& row : rows_) row->list_ = nullptr;
}

pw::Ref<PropertyRow> PropertyRows::item(int32_t position) const
{
    return position >= 0 && position < count() ? rows_[size_t(position)] : pw::Ref<PropertyRow>();
}

int32_t PropertyRows::indexOf(const PropertyRow* row) const
{
    for (size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].get() == row) return int32_t(i);
    return -1;
}

void PropertyRows::add(const pw::Ref<PropertyRow>& row)
{
    // The checks come before the first change, so a raised error leaves the list and the model as
    // they were.
    if (!row) pw::raise(kErrNoObject, QStringLiteral("PropertyRows"), QStringLiteral("no row to add"));
    if (row->list_)
        pw::raise(kErrInvalidCall, QStringLiteral("PropertyRows"), QStringLiteral("the row is already in a list"));
    // Walks up from this list through the rows that own it. If A holds B and A is added to B's
    // children, the walk goes from B to A and stops there; a ring would send attach() into endless
    // recursion.
    for (const PropertyRow* up = owner_; up; up = up->list_ ? up->list_->owner_ : nullptr)
        if (up == row.get())
            pw::raise(kErrInvalidCall, QStringLiteral("PropertyRows"), QStringLiteral("a row cannot hold itself"));
    // The order matters: beginAdd() reads count() as the new position, so it precedes the push,
    // and endAdd() makes the views ask for the row's parent and children, so list_ and the
    // children's model are set by then.
    if (model_) model_->beginAdd(this, row.get());
    rows_.push_back(row);
    row->list_ = this;
    row->children_->attach(model_);
    if (model_) model_->endAdd();
}

void PropertyRows::remove(const pw::Variant& index)
{
    const uint16_t type = index.baseType();
    // Whole-number types alone are accepted: a text "1" or a Double 1.0 raises the subscript error
    // instead of being converted.
    const bool integer = !index.isArray() && (type == pw::vt::Integer || type == pw::vt::Long || type == pw::vt::Byte);
    if (!integer || index.toLong() < 0 || index.toLong() >= count())
        pw::raise(kErrSubscript, QStringLiteral("PropertyRows"), QStringLiteral("no row at that position"));
    removeAt(index.toLong());
}

void PropertyRows::removeAt(int32_t position)
{
    // The caller must have checked the position. The reference held here keeps the row alive past
    // the erase, so that it can still be detached; once list_ is null it may be added to another
    // list.
    const pw::Ref<PropertyRow> row = rows_[size_t(position)];
    if (model_) model_->beginRemove(this, position);
    rows_.erase(rows_.begin() + position);
    row->list_ = nullptr;
    row->children_->attach(nullptr);
    if (model_) model_->endRemove();
}

void PropertyRows::attach(PropertyGridModel* model)
{
    // The model is handed down the whole subtree, since a change in a child list reports through
    // that list's own pointer. Null cuts the subtree off from the grid.
    model_ = model;
    for (const pw::Ref<PropertyRow>& row : rows_) row->children_->attach(model);
}

PropertyRow::PropertyRow() : children_(pw::makeRef<PropertyRows>()) { children_->owner_ = this; }

// Others may still hold the child list, so its pointer back to this row is cleared.
PropertyRow::~PropertyRow() { children_->owner_ = nullptr; }

void PropertyRow::changed()
{
    // A row in no list, or in a list without a grid, changes silently; selectObject() uses this to
    // fill its rows before adding them.
    if (list_ && list_->model_) list_->model_->rowChanged(this);
}

void PropertyRow::setName(const QString& name)
{
    name_ = name;
    changed();
}

void PropertyRow::setValue(const pw::Variant& value)
{
    value_ = value;
    changed();
}

void PropertyRow::setDescription(const QString& description)
{
    description_ = description;
    changed();
}

void PropertyRow::setType(int32_t type)
{
    type_ = type;
    changed();
}

void PropertyRow::setCategory(const QString& category)
{
    category_ = category;
    // Grouping concerns top-level rows alone, and the comparison uses the trimmed name: going from
    // "X" to " X" causes no reset, which would cost the view its selection and open editor.
    if (list_ && list_->model_ && !list_->owner_ && PropertyGridModel::categoryOf(this) != shownUnder_)
        list_->model_->refile();
}

void PropertyRow::addEnum(const pw::Variant& value, const QString& description)
{
    enums_.push_back({value, description});
    changed();
}

void PropertyRow::clearEnums()
{
    enums_.clear();
    changed();
}

QString PropertyRow::displayText() const
{
    // An object's text depends on its class, whatever the row type says: a font reads as name and
    // size, a picture as its kind and size, such as "Bitmap 16×16", and other objects as a
    // placeholder.
    if (value_.isObject()) {
        if (const auto font = gridFontOf(value_)) return QStringLiteral("%1, %2").arg(font->Name()).arg(font->Size());
        if (const auto picture = gridPictureOf(value_)) {
            static const char* const kinds[] = {"None", "Bitmap", "Metafile", "Icon"};
            const int kind = std::clamp(int(picture->kind()), 0, 3);
            return QStringLiteral("%1 %2×%3")
                .arg(QLatin1String(kinds[kind]))
                .arg(picture->size().width())
                .arg(picture->size().height());
        }
        return value_.isNothing() ? QString() : QStringLiteral("(Object)");
    }
    switch (RowType(type_)) {
        case RowType::Boolean:
            if (value_.isNumber() || value_.type() == pw::vt::Boolean)
                return value_.toBool() ? QStringLiteral("True") : QStringLiteral("False");
            break;
        case RowType::Enum:
            // A value that matches no entry falls through to its plain text below.
            for (const EnumEntry& entry : enums_)
                if (gridSameValue(entry.value, value_)) return entry.description;
            break;
        case RowType::Color:
            if (value_.isNumber()) {
                const QString system = pw::systemColorName(uint32_t(value_.toLong()));
                if (!system.isEmpty()) return system;
                // Unsigned and padded to eight hex digits, so 255 reads "&H000000FF&" and a number
                // with the top bit set shows no minus sign.
                return QStringLiteral("&H%1&").arg(uint32_t(value_.toLong()), 8, 16, QLatin1Char('0')).toUpper();
            }
            break;
        default: break;
    }
    return gridTextOf(value_);
}

// ---- editors ---------------------------------------------------------------

namespace {

// The editor of one row type. The grid's delegate hands each call to the
// editor of the row's type.
class RowEditorDelegate : public QStyledItemDelegate {
public:
    explicit RowEditorDelegate(PropertyGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

protected:
    // Stores an edit; a cancelled one puts the row's value back into the
    // editor.
    void commit(QWidget* editor, const QModelIndex& index, const pw::Variant& value) const
    {
        PropertyRow* row = grid_->rowAt(index);
        // False comes back both when a handler cancels and when a browsed object refuses the
        // value.
        if (row && !grid_->commitUserEdit(row, value)) setEditorData(editor, grid_->indexOf(row));
    }
    PropertyGrid* grid_;
};

class StringRowDelegate final : public RowEditorDelegate {
public:
    using RowEditorDelegate::RowEditorDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        return new QLineEdit(parent);
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        if (PropertyRow* row = grid_->rowAt(index)) static_cast<QLineEdit*>(editor)->setText(gridTextOf(row->value()));
    }
    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override
    {
        const PropertyRow* row = grid_->rowAt(index);
        const QString text = static_cast<QLineEdit*>(editor)->text();
        // Editors open as the current cell moves and are committed when left, so unchanged text is
        // dropped here. Without the test, walking over a numeric row would pass its value on as a
        // string and raise valueChanged.
        if (row && text != gridTextOf(row->value())) commit(editor, index, pw::Variant(text));
    }
};

class LabelRowDelegate final : public RowEditorDelegate {
public:
    using RowEditorDelegate::RowEditorDelegate;
    QWidget* createEditor(QWidget*, const QStyleOptionViewItem&, const QModelIndex&) const override { return nullptr; }
};

// Enumerations, Booleans and the editable combo share a combo box.
class ComboRowDelegate final : public RowEditorDelegate {
public:
    ComboRowDelegate(PropertyGrid* grid, RowType type) : RowEditorDelegate(grid), type_(type) {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        auto* box = new QComboBox(parent);
        box->setEditable(type_ == RowType::StringCombo);
        if (type_ == RowType::Boolean) {
            // True at 0 and False at 1 is the order that setEditorData() and setModelData() count
            // on.
            box->addItems({QStringLiteral("True"), QStringLiteral("False")});
        } else if (const PropertyRow* row = grid_->rowAt(index)) {
            // Entries go in by their order in enums(), so the box's index is the entry's index.
            for (const EnumEntry& entry : row->enums()) box->addItem(entry.description);
        }
        // A pick is an edit at once, as a grid's drop-down is.
        QObject::connect(box, &QComboBox::activated, box, [this, box] {
            // The signal goes out from this delegate, and PropertyGridDelegate passes it to the
            // view, which then calls setModelData(). The cast is needed because createEditor() is
            // const and the signal is not.
            emit const_cast<ComboRowDelegate*>(this)->commitData(box);
        });
        return box;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        auto* box = static_cast<QComboBox*>(editor);
        const PropertyRow* row = grid_->rowAt(index);
        if (!row) return;
        if (type_ == RowType::Boolean) {
            box->setCurrentIndex(row->value().toBool() ? 0 : 1);
        } else if (type_ == RowType::StringCombo) {
            box->setCurrentText(gridTextOf(row->value()));
        } else {
            int at = -1;
            for (size_t i = 0; i < row->enums().size(); ++i)
                if (gridSameValue(row->enums()[i].value, row->value())) at = int(i);
            // No match gives -1, an empty box; setModelData() ignores that index, so leaving the
            // editor keeps a value that is not among the entries.
            box->setCurrentIndex(at);
        }
    }
    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override
    {
        const auto* box = static_cast<QComboBox*>(editor);
        const PropertyRow* row = grid_->rowAt(index);
        if (!row) return;
        pw::Variant value;
        if (type_ == RowType::Boolean) {
            value = pw::Variant(box->currentIndex() == 0);
            // Equal truth is not enough to skip the edit: a numeric value is still committed, so
            // that a real Boolean is passed on.
            if (row->value().toBool() == value.toBool() && row->value().type() == pw::vt::Boolean) return;
        } else if (type_ == RowType::StringCombo) {
            if (box->currentText() == gridTextOf(row->value())) return;
            value = pw::Variant(box->currentText());
        } else {
            const int at = box->currentIndex();
            if (at < 0 || at >= int(row->enums().size())) return;
            value = row->enums()[size_t(at)].value;
            if (gridSameValue(value, row->value())) return;
        }
        commit(editor, index, value);
    }

private:
    RowType type_;
};

// Colour, picture, font and button rows: the value as text (a swatch for a
// colour) and a "…" that asks for a new value, or raises the button event.
class ChooserRowDelegate final : public RowEditorDelegate {
public:
    ChooserRowDelegate(PropertyGrid* grid, RowType type) : RowEditorDelegate(grid), type_(type) {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        auto* editor = new QWidget(parent);
        // Filled, or the cell's own text painted beneath would show through.
        editor->setAutoFillBackground(true);
        auto* line = new QHBoxLayout(editor);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(2);
        auto* shown = new QLabel(editor);
        shown->setObjectName(QStringLiteral("value"));
        line->addWidget(shown, 1);
        auto* more = new QToolButton(editor);
        more->setObjectName(QStringLiteral("choose"));
        more->setText(QStringLiteral("…"));
        line->addWidget(more);
        // The click handler keeps a reference to the row rather than the index, which can go stale
        // as rows come and go. With the editor as its context the connection ends, and the
        // reference with it, when the editor is deleted.
        const pw::Ref<PropertyRow> row(grid_->rowAt(index));
        QObject::connect(more, &QToolButton::clicked, editor, [this, editor, row] { choose(editor, row); });
        return editor;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        if (const PropertyRow* row = grid_->rowAt(index)) show(editor, *row);
    }
    // There is nothing to take over when the view commits: choose() stores a new value as soon as
    // it is picked.
    void setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const override {}

private:
    static void show(QWidget* editor, const PropertyRow& row)
    {
        auto* shown = editor->findChild<QLabel*>(QStringLiteral("value"));
        shown->setText(row.displayText());
        // A colour shows its swatch at the text's left.
        const bool swatch = RowType(row.type()) == RowType::Color && row.value().isNumber();
        shown->setStyleSheet(swatch ? QStringLiteral("QLabel { border-left: 12px solid %1; padding-left: 2px; }")
                                          .arg(gridColorOf(row.value().toLong()).name())
                                    : QString());
    }
    void choose(QWidget* editor, const pw::Ref<PropertyRow>& row) const
    {
        if (!row) return;
        const PropertyGridChoosers& ask = grid_->choosers();
        pw::Variant value;
        switch (type_) {
            // A button row stores no value; the event is its whole effect.
            case RowType::Button: grid_->pressButton(row.get()); return;
            case RowType::Color: {
                if (!ask.color || !row->value().isNumber()) return;
                // The colour shown, answered unchanged, leaves the value as
                // it is: a system colour stays one.
                const int32_t shown = gridShownColor(row->value().toLong());
                const std::optional<int32_t> chosen = ask.color(shown);
                if (!chosen || *chosen == shown) return;
                value = pw::Variant(*chosen);
                break;
            }
            case RowType::Font: {
                const pw::Ref<pw::StdFont> current = gridFontOf(row->value());
                if (!ask.font || !current) return;
                const pw::Ref<pw::StdFont> chosen = ask.font(current);
                if (!chosen) return;
                value = pw::Variant(pw::Ref<pw::Object>(chosen));
                break;
            }
            case RowType::Picture: {
                // With no chooser set, no file picked or no picture loaded, the present value
                // stays.
                const QString file = ask.pictureFile ? ask.pictureFile() : QString();
                const pw::Ref<pw::Picture> picture = file.isEmpty() ? nullptr : pw::Picture::loadFile(file);
                if (!picture) return;
                value = pw::Variant(pw::Ref<pw::Object>(picture));
                break;
            }
            default: return;
        }
        grid_->commitUserEdit(row.get(), value);
        // Shows the stored value: the new one, or the old after a cancel.
        show(editor, *row);
    }
    RowType type_;
};

// The view's one delegate: each call goes to the editor of the row's type.
class PropertyGridDelegate final : public QStyledItemDelegate {
public:
    explicit PropertyGridDelegate(PropertyGrid* grid) : QStyledItemDelegate(grid), grid_(grid)
    {
        editors_[RowType::String] = new StringRowDelegate(grid);
        editors_[RowType::Label] = new LabelRowDelegate(grid);
        for (RowType t : {RowType::Enum, RowType::Boolean, RowType::StringCombo})
            editors_[t] = new ComboRowDelegate(grid, t);
        for (RowType t : {RowType::Color, RowType::Picture, RowType::Font, RowType::Button})
            editors_[t] = new ChooserRowDelegate(grid, t);
        for (const auto& [type, editor] : editors_) {
            // The view listens to the delegate it was given and knows nothing of the editors
            // behind it, so their signals are passed on through this one. A combo box pick depends
            // on this to reach setModelData().
            connect(editor, &QAbstractItemDelegate::commitData, this, &QAbstractItemDelegate::commitData);
            connect(editor, &QAbstractItemDelegate::closeEditor, this, &QAbstractItemDelegate::closeEditor);
        }
    }
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QStyledItemDelegate* editor = editorFor(index);
        return editor ? editor->createEditor(parent, option, index) : nullptr;
    }
    void setEditorData(QWidget* widget, const QModelIndex& index) const override
    {
        if (const QStyledItemDelegate* editor = editorFor(index)) editor->setEditorData(widget, index);
    }
    void setModelData(QWidget* widget, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        if (const QStyledItemDelegate* editor = editorFor(index)) editor->setModelData(widget, model, index);
    }
    // A name or a value cut by its column is read whole in its tool tip.
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override
    {
        if (event->type() == QEvent::ToolTip && grid_->rowAt(index)) {
            QStyleOptionViewItem shown = option;
            initStyleOption(&shown, index);
            const QStyle* style = view->style();
            const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
            const QRect text = style->subElementRect(QStyle::SE_ItemViewItemText, &shown, view);
            // The style keeps a margin on both sides of the text: a rectangle 100 wide with a
            // margin of 3 leaves 94. Text that fits goes on to the base class, which shows the
            // row's description instead.
            if (shown.fontMetrics.horizontalAdvance(shown.text) > text.width() - 2 * margin) {
                QToolTip::showText(event->globalPos(), shown.text, view->viewport(), option.rect);
                return true;
            }
        }
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    }

private:
    const QStyledItemDelegate* editorFor(const QModelIndex& index) const
    {
        const PropertyRow* row = grid_->rowAt(index);
        // Names, categories and rows that cannot be edited get no editor, and a null editor tells
        // Qt to leave the cell alone.
        if (!row || index.column() != 1 || !PropertyGridModel::editable(*row)) return nullptr;
        const auto found = editors_.find(RowType(row->type()));
        return found == editors_.end() ? nullptr : found->second;
    }
    PropertyGrid* grid_;
    std::map<RowType, QStyledItemDelegate*> editors_;
};

// Qt measures every header caption in bold, as a highlighted section would
// draw it; this header never highlights, so it measures in its own font and
// a grid that is built but not shown loads no bold face for its captions.
class PropertyGridHeader final : public QHeaderView {
public:
    // Set up as a tree view's own header.
    explicit PropertyGridHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent)
    {
        setSectionsMovable(true);
        setStretchLastSection(true);
        setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }

protected:
    QSize sectionSizeFromContents(int logicalIndex) const override
    {
        // Highlighted sections do need the bold measure, and without a model there is nothing to
        // measure; both cases are left to Qt.
        if (highlightSections() || !model()) return QHeaderView::sectionSizeFromContents(logicalIndex);
        // Polishing applies the style's font to the header, so it has to precede the measuring.
        ensurePolished();
        const QVariant hint = model()->headerData(logicalIndex, orientation(), Qt::SizeHintRole);
        if (hint.isValid()) return hint.toSize();
        QStyleOptionHeaderV2 opt;
        initStyleOption(&opt);
        opt.section = logicalIndex;
        const QVariant font = model()->headerData(logicalIndex, orientation(), Qt::FontRole);
        // A font from the model wins over the header's own; PropertyGridModel gives none for its
        // captions.
        opt.fontMetrics = font.canConvert<QFont>() ? QFontMetrics(qvariant_cast<QFont>(font)) : fontMetrics();
        opt.text = model()->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString();
        const QVariant decoration = model()->headerData(logicalIndex, orientation(), Qt::DecorationRole);
        opt.icon = qvariant_cast<QIcon>(decoration);
        if (opt.icon.isNull()) opt.icon = qvariant_cast<QPixmap>(decoration);
        if (isSortIndicatorShown()) opt.sortIndicator = QStyleOptionHeader::SortDown;
        return style()->sizeFromContents(QStyle::CT_HeaderSection, &opt, QSize(), this);
    }
};

}  // namespace

// ---- the grid ----------------------------------------------------------------

PropertyGrid::PropertyGrid(QWidget* parent) : QWidget(parent), items_(pw::makeRef<PropertyRows>())
{
    model_ = new PropertyGridModel(this, items_.get());
    items_->attach(model_);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    view_ = new QTreeView(this);
    view_->setObjectName(QStringLiteral("propertyView"));
    view_->setHeader(new PropertyGridHeader(view_));
    // The model comes before the header work and the selection connection below: it gives the
    // header its two sections, and setting it creates the selection model.
    view_->setModel(model_);
    view_->setItemDelegate(new PropertyGridDelegate(this));
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    // CurrentChanged opens a value's editor as soon as its cell becomes current, without a second
    // click.
    view_->setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::SelectedClicked |
                           QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    view_->setUniformRowHeights(true);
    QHeaderView* header = view_->header();
    header->setSectionResizeMode(0, QHeaderView::Interactive);
    fitting_ = true;
    header->resizeSection(0, kNameColumnWidth);
    fitting_ = false;
    // The values take what the names leave. A stretched column keeps its
    // width from before the stretch as its least, so it starts at the
    // least any column takes.
    header->setStretchLastSection(false);
    header->resizeSection(1, header->minimumSectionSize());
    header->setStretchLastSection(true);
    // A width the user gives the name column is kept from then on.
    connect(header, &QHeaderView::sectionResized, this, [this](int section, int, int size) {
        // Resizes made by the grid itself run under fitting_, which leaves the user's drags to be
        // recorded; fitNameColumn() does nothing once a width is stored.
        if (section == 0 && !fitting_) draggedNameWidth_ = size;
    });
    column->addWidget(view_, 1);
    description_ = new QLabel(this);
    description_->setObjectName(QStringLiteral("description"));
    description_->setWordWrap(true);
    description_->setMinimumHeight(40);
    description_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    // Descriptions are shown as they are written; text that looks like markup is not interpreted.
    description_->setTextFormat(Qt::PlainText);
    column->addWidget(description_);

    // Category rows span both columns and open as they appear.
    connect(model_, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex& parent, int first, int last) {
        fitNameColumnLater();
        // A valid parent means the row joined an existing category or another row; spanning and
        // expanding concern new categories.
        if (parent.isValid()) return;
        for (int r = first; r <= last; ++r) {
            view_->setFirstColumnSpanned(r, QModelIndex(), true);
            view_->expand(model_->index(r, 0));
        }
    });
    connect(model_, &QAbstractItemModel::dataChanged, this, [this] { fitNameColumnLater(); });
    connect(model_, &QAbstractItemModel::modelReset, this, [this] {
        fitNameColumnLater();
        // A reset makes the view forget which rows were spanned and expanded, so both are applied
        // to each category anew.
        for (int r = 0; r < model_->rowCount(); ++r) {
            view_->setFirstColumnSpanned(r, QModelIndex(), true);
            view_->expand(model_->index(r, 0));
        }
    });
    connect(view_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { showDescription(); });
}

PropertyGrid::~PropertyGrid()
{
    // The view and its editors go while the rows they show still live; the
    // rows may outlive the grid in the hands of their holders.
    delete view_;
    delete model_;
    // Detaches the surviving rows, whose later changes would otherwise reach the deleted model.
    items_->attach(nullptr);
}

void PropertyGrid::fitNameColumnLater()
{
    // Rows come one by one as a grid fills: the column is fitted once after.
    if (fitPending_) return;
    // The queued call runs after the present burst of insertions, so a hundred rows added in one
    // go need one fit. With the grid as its context, the call is dropped if the grid is destroyed
    // first.
    fitPending_ = true;
    QMetaObject::invokeMethod(this, [this] { fitNameColumn(); }, Qt::QueuedConnection);
}

void PropertyGrid::fitNameColumn()
{
    // Names are read whole, but the values keep a share of the grid.
    fitPending_ = false;
    if (draggedNameWidth_) return;
    // A viewport 600 wide allows 600 * 2 / 3 = 400, so a wanted 450 becomes 400 and a wanted 80
    // becomes 110. At 120 the share would be 80; raising it to 110 keeps the upper bound from
    // falling below the lower, which std::clamp requires.
    const int most = std::max(kNameColumnWidth, view_->viewport()->width() * (kNameColumnShare - 1) / kNameColumnShare);
    // The tree's measure counts each row's indentation and skips the
    // categories, which span both columns; it is public on the base.
    const int wanted = static_cast<QAbstractItemView*>(view_)->sizeHintForColumn(0);
    // Marks the resize as the grid's own, so the sectionResized handler does not record it as the
    // user's width.
    fitting_ = true;
    view_->header()->resizeSection(0, std::clamp(wanted, kNameColumnWidth, most));
    fitting_ = false;
}

void PropertyGrid::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    fitNameColumnLater();
}

QString PropertyGrid::defaultCategory() { return QStringLiteral("杂项"); }

PropertyRow* PropertyGrid::rowAt(const QModelIndex& index) const
{
    // An index of another model would carry a foreign pointer, so the model is compared before the
    // pointer is read as a row. Categories give null as well.
    return index.isValid() && index.model() == model_ ? PropertyGridModel::rowOf(index) : nullptr;
}

QModelIndex PropertyGrid::indexOf(const PropertyRow* row, int column) const { return model_->indexOfRow(row, column); }

QModelIndex PropertyGrid::categoryIndex(const QString& category) const
{
    // Trimmed as categoryOf() does it, but an empty name finds nothing: rows without a category
    // are filed under the default one's name.
    const int c = model_->categoryPosition(category.trimmed());
    return c < 0 ? QModelIndex() : model_->index(c, 0);
}

void PropertyGrid::clear()
{
    // The rows go in one reset rather than one removal each. Holders may keep them, so each is
    // detached and can be added to a list again.
    model_->beginClear();
    for (const pw::Ref<PropertyRow>& row : items_->rows_) {
        row->list_ = nullptr;
        row->children_->attach(nullptr);
    }
    items_->rows_.clear();
    model_->endClear();
    // A reset clears the current cell without a currentChanged signal, so the description is
    // brought up to date by hand.
    showDescription();
}

namespace {

// The row type of a property: what its table says of it, else a guess from
// its value.
RowType browsedRowType(const pw::Member& member, const pw::Variant& value)
{
    using Kind = pw::PropertyDescription::Kind;
    // Comes first, so a read-only property is a label whatever its description says.
    if (member.readOnly()) return RowType::Label;
    switch (member.description ? member.description->kind : Kind::Unknown) {
        case Kind::Enumeration: return RowType::Enum;
        case Kind::Boolean: return RowType::Boolean;
        case Kind::OleColor: return RowType::Color;
        case Kind::Picture: return RowType::Picture;
        case Kind::Font: return RowType::Font;
        case Kind::Unknown: break;
    }
    if (value.type() == pw::vt::Boolean) return RowType::Boolean;
    if (gridFontOf(value)) return RowType::Font;
    if (gridPictureOf(value)) return RowType::Picture;
    // Fonts and pictures have been picked out above; other objects have no editor and become
    // labels.
    if (value.isObject()) return RowType::Label;
    return RowType::String;
}

// Writes a user's edit of a browsed row to its object, and answers the
// value the object then holds; nullopt when the object refuses it.
std::optional<pw::Variant> writtenToObject(pw::Object& object, const QString& name, const pw::Variant& value)
{
    const pw::MemberTable* table = object.memberTable();
    const pw::Member* member = table ? table->find(name) : nullptr;
    if (!member) return std::nullopt;
    // An object goes through the Set form when the member has one; a plain value, or an object for
    // a member without it, goes through Let.
    const int kind = value.isObject() && member->set ? pw::kPropertySet : pw::kPropertyLet;
    try {
        pw::Args args{value};
        pw::invoke(object, name, kind, args);
    } catch (const pw::Error&) {
        return std::nullopt;
    }
    // Read back because the object may round, clip or convert what it was given. A failed read
    // does not undo the write, so the value sent stands in for the answer.
    try {
        pw::Args none;
        return pw::invoke(object, name, pw::kPropertyGet, none);
    } catch (const pw::Error&) {
        return value;
    }
}

}  // namespace

void PropertyGrid::selectObject(const pw::Ref<pw::Object>& object)
{
    // Comes before the checks, so selecting null or an object without a member table leaves an
    // empty grid.
    clear();
    const pw::MemberTable* table = object ? object->memberTable() : nullptr;
    if (!table) return;
    for (const pw::Member& member : table->members()) {
        // Without a getter there is no value to show. A getter that raises an error drops its own
        // property and the loop goes on to the next.
        if (!member.get) continue;
        pw::Variant value;
        try {
            pw::Args none;
            value = member.get(*object, none);
        } catch (const pw::Error&) {
            continue;
        } catch (const std::exception&) {
            continue;
        }
        const RowType type = browsedRowType(member, value);
        auto row = pw::makeRef<PropertyRow>();
        row->setName(member.name);
        row->setType(int32_t(type));
        // browsedRowType() answers Enum just for a described enumeration, so the description is
        // not null here.
        if (type == RowType::Enum)
            for (const pw::PropertyDescription::Entry& entry : member.description->entries)
                row->addEnum(pw::Variant(entry.value), entry.name);
        row->setValue(value);
        // This pair makes the row a browsed one: commitUserEdit() then writes edits to the
        // object's member. The value itself is a snapshot, and changes made in the object by other
        // means are not followed.
        row->browsed_ = object;
        row->member_ = member.name;
        row->setDescription(member.description ? member.description->text : QString());
        // Added last, so the view hears of one finished row instead of each setter.
        items_->add(row);
    }
}

bool PropertyGrid::commitUserEdit(PropertyRow* row, pw::Variant value)
{
    if (!row) return false;
    // A handler may take the row off the grid; this reference keeps it alive to the end of the
    // call.
    const pw::Ref<PropertyRow> hold(row);
    bool cancel = false;
    // Handlers can replace the value as well as cancel, through the pointers to these locals, and
    // so must answer before emit returns.
    emit valueChanging(row, &value, &cancel);
    if (cancel) {
        // Nothing was stored, but the signal makes the view reload the row's value into an open
        // editor.
        model_->rowChanged(row);
        return false;
    }
    if (row->browsed_) {
        const std::optional<pw::Variant> held = writtenToObject(*row->browsed_, row->member_, value);
        if (!held) {
            model_->rowChanged(row);
            return false;
        }
        value = *held;
    }
    // Stored before valueChanged goes out, so handlers read the new value from the row. Neither a
    // cancelled nor a refused edit gets this far.
    row->setValue(value);
    emit valueChanged(row);
    return true;
}

void PropertyGrid::pressButton(PropertyRow* row)
{
    if (!row) return;
    // As in commitUserEdit(), a handler may remove the row while it runs.
    const pw::Ref<PropertyRow> hold(row);
    emit buttonClicked(row);
}

void PropertyGrid::showDescription()
{
    // Works from either column; a category or no current cell gives an empty text.
    const PropertyRow* row = rowAt(view_->currentIndex());
    description_->setText(row ? row->description() : QString());
}

}  // namespace pw::widgets
