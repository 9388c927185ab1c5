#pragma once
// The property grid: a tree of rows shown by category, a name and a value
// column, and the selected row's description under the tree. The name
// column fits the longest name, up to two thirds of the grid, and the
// values take the rest; once the user drags it, it keeps the user's width.
// A name or value cut by its column shows whole in its tool tip.
// Rows are counted objects that exist before they are added to the grid or
// to another row's children; changes made through a row show at once.
//
// Each row type has its own editor. Colours, fonts and picture files are
// asked for through choosers the owner gives the grid. The three events
// (valueChanging, valueChanged, buttonClicked) come only from the user's
// edits, never from values set through the rows.

#include "platform/Object.h"
#include "platform/StdFont.h"
#include "platform/Variant.h"
#include "platform/widgets/Api.h"

#include <QModelIndex>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QResizeEvent;
class QTreeView;

namespace pw::widgets {

class PropertyGridModel;
class PropertyRow;

// A row's type, which gives it its editor; numbered as the page library's
// row types.
enum class RowType : int32_t {
    String = 0,       // a line edit
    Label = 1,        // read-only
    Enum = 2,         // one of the row's entries, picked by its description
    Boolean = 3,      // True or False
    Color = 4,        // a 32-bit colour number (0x00BBGGRR) or system colour, asked for
    StringCombo = 5,  // free text or one of the entries
    Picture = 6,      // a pw::Picture, from a picture file
    Font = 7,         // a pw::StdFont, asked for
    Button = 16,      // no value editor; "…" raises buttonClicked
};

struct PW_WIDGETS_API EnumEntry {
    pw::Variant value;
    QString description;
};

// A list of rows: the grid's top level or a row's children, in the order
// they were added.
class PW_WIDGETS_API PropertyRows final : public pw::Object {
public:
    ~PropertyRows() override;
    int32_t count() const { return int32_t(rows_.size()); }
    // Null when the position is out of range.
    pw::Ref<PropertyRow> item(int32_t position) const;
    // A row already in a list raises 5 and changes nothing.
    void add(const pw::Ref<PropertyRow>& row);
    // An integer position in range removes that row; anything else raises 9.
    void remove(const pw::Variant& index);
    int32_t indexOf(const PropertyRow* row) const;

private:
    friend class PropertyRow;
    friend class PropertyGridModel;
    friend class PropertyGrid;
    void attach(PropertyGridModel* model);
    void removeAt(int32_t position);

    PropertyRow* owner_ = nullptr;  // the row whose children these are
    PropertyGridModel* model_ = nullptr;
    std::vector<pw::Ref<PropertyRow>> rows_;
};

class PW_WIDGETS_API PropertyRow final : public pw::Object {
public:
    PropertyRow();
    ~PropertyRow() override;

    const QString& name() const { return name_; }
    void setName(const QString& name);
    const pw::Variant& value() const { return value_; }
    void setValue(const pw::Variant& value);
    const QString& category() const { return category_; }
    void setCategory(const QString& category);
    const QString& description() const { return description_; }
    void setDescription(const QString& description);
    int32_t type() const { return type_; }
    void setType(int32_t type);
    const std::vector<EnumEntry>& enums() const { return enums_; }
    void addEnum(const pw::Variant& value, const QString& description);
    void clearEnums();
    const pw::Ref<PropertyRows>& children() const { return children_; }
    // The list holding the row; null while it is free-standing.
    PropertyRows* list() const { return list_; }

    // The value as the grid shows it.
    QString displayText() const;

private:
    friend class PropertyRows;
    friend class PropertyGridModel;
    friend class PropertyGrid;
    void changed();

    QString name_, category_, description_;
    pw::Variant value_;
    // A row selectObject made: the object and the member it shows, which
    // a user's edit is written to.
    pw::Ref<pw::Object> browsed_;
    QString member_;
    int32_t type_ = int32_t(RowType::String);
    std::vector<EnumEntry> enums_;
    pw::Ref<PropertyRows> children_;
    PropertyRows* list_ = nullptr;
    QString shownUnder_;  // the category the grid files it under
};

// How the grid asks for values it cannot take from the keyboard. An
// unanswered chooser (empty, null, nullopt) changes nothing. The colour
// chooser is given the colour shown (0x00BBGGRR, a system colour as the
// colour it stands for); its answer is stored unless it is that colour.
struct PW_WIDGETS_API PropertyGridChoosers {
    std::function<std::optional<int32_t>(int32_t initial)> color;
    std::function<pw::Ref<pw::StdFont>(const pw::Ref<pw::StdFont>& initial)> font;
    std::function<QString()> pictureFile;
};

class PW_WIDGETS_API PropertyGrid : public QWidget {
    Q_OBJECT
public:
    explicit PropertyGrid(QWidget* parent = nullptr);
    ~PropertyGrid() override;

    // The top-level rows, in the order added.
    const pw::Ref<PropertyRows>& items() const { return items_; }
    // Replaces the rows with the properties of an object: every member of
    // its member table with a property get that reads without raising, in
    // table order, typed by the table's description of the property (an
    // enumeration's entries become the row's choices; a property that
    // cannot be written is a label), else by value. A user's edit of such
    // a row is written to the object through the member's let (or set, for
    // an object) before valueChanged; one the object refuses leaves the row
    // at the object's value and raises no valueChanged.
    void selectObject(const pw::Ref<pw::Object>& object);
    // Removes every row.
    void clear();

    void setChoosers(PropertyGridChoosers choosers) { choosers_ = std::move(choosers); }
    const PropertyGridChoosers& choosers() const { return choosers_; }

    QTreeView* view() const { return view_; }
    QLabel* descriptionLabel() const { return description_; }
    // The row shown at a view index; null for a category.
    PropertyRow* rowAt(const QModelIndex& index) const;
    // The view index of a shown row's value column (invalid when not shown).
    QModelIndex indexOf(const PropertyRow* row, int column = 1) const;
    // The view index of a category row (surrounding blanks ignored).
    QModelIndex categoryIndex(const QString& category) const;
    // The text a category row shows for rows with no category. A category
    // row shows its text without surrounding blanks, and rows whose
    // categories differ only in those blanks share it.
    static QString defaultCategory();

    // The user's edit of a row, as the editors make it: valueChanging may
    // change the value or cancel; a row of a selected object's property is
    // written to the object; then the value is stored and valueChanged
    // raised. False when cancelled or refused.
    bool commitUserEdit(PropertyRow* row, pw::Variant value);
    void pressButton(PropertyRow* row);

signals:
    void valueChanging(pw::widgets::PropertyRow* row, pw::Variant* newValue, bool* cancel);
    void valueChanged(pw::widgets::PropertyRow* row);
    void buttonClicked(pw::widgets::PropertyRow* row);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void showDescription();
    // Sizes the name column to its longest shown name, unless the user has
    // dragged it; rows added or renamed, and a resize, ask for it once
    // events are next handled.
    void fitNameColumn();
    void fitNameColumnLater();

    pw::Ref<PropertyRows> items_;
    PropertyGridModel* model_ = nullptr;
    QTreeView* view_ = nullptr;
    QLabel* description_ = nullptr;
    PropertyGridChoosers choosers_;
    bool fitPending_ = false;
    bool fitting_ = false;                 // the grid itself sizes the name column
    std::optional<int> draggedNameWidth_;  // the user's width for it
};

}  // namespace pw::widgets
