/*
 * Builds menu bars, toolbars and popup menus from named tools. The bar keeps one definition per
 * tool name, which has data but no action; inserting it into a band copies that data into a
 * placement with its own QAction. Changes go into a tool's data first, and apply carries them to
 * the action and its control. The bar's setTool methods update the definition and its placements
 * together, while a setter on a Tool touches that one alone. Clicks, focus changes and combo
 * choices come back as the bar's signals, carrying the tool's name.
 */
#include "platform/widgets/CommandBar.h"

#include <QAction>
#include <QBitmap>
#include <QComboBox>
#include <QCursor>
#include <QEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>

#include <algorithm>
#include <functional>

namespace pw::widgets {

namespace {

// Reports an edit field's focus changes.
class EditFocusWatcher : public QObject {
public:
    EditFocusWatcher(QObject* parent, std::function<void(bool)> changed) : QObject(parent), changed_(std::move(changed))
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::FocusIn) changed_(true);
        if (event->type() == QEvent::FocusOut) changed_(false);
        // The event is observed, not consumed, so the field still handles its own focus change.
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void(bool)> changed_;
};

// A width in twips as pixels.
constexpr int kTwipsPerPixel = 15;

// Laying a band out measures every caption on it. Showing a child lays it
// out at once, even inside a window that is not shown yet, so a band never
// hidden is left to show with its window. A band hidden before it ever
// showed drops its pending first resize: a render of the window (a
// screenshot) sends that to every child, hidden or not, and would lay the
// band out for nothing. Shown later, it is laid out and sized then.
void showBandWidget(QWidget* widget, bool visible)
{
    if (!widget) return;
    // setVisible marks a widget as explicitly shown or hidden. A band hidden earlier therefore
    // fails this test and gets a real setVisible call when it is wanted again.
    const bool shownWithWindow = !widget->isWindow() && !widget->window()->isVisible() &&
                                 !widget->testAttribute(Qt::WA_WState_ExplicitShowHide);
    if (visible && shownWithWindow) return;
    widget->setVisible(visible);
    if (!visible) widget->setAttribute(Qt::WA_PendingResizeEvent, false);
}

}  // namespace

Tool::~Tool()
{
    // Deleting the action also takes it off the menu or toolbar it was added to, and a widget
    // action deletes its label, edit or combo with it.
    if (action_) delete action_.data();
}

// Creates the action and, for three of the kinds, the control inside it. insertTool calls it once,
// before attach and apply, which both need the action. It reads the band's widgets, so it is not
// for definitions, which have no band.
void Tool::bind()
{
    QObject* owner = band_->menuBar_   ? static_cast<QObject*>(band_->menuBar_.data())
                     : band_->toolBar_ ? static_cast<QObject*>(band_->toolBar_.data())
                                       : static_cast<QObject*>(band_->menu_.data());
    CommandBar* bar = band_->bar_;
    // The handlers capture a copy of the name, so they do not depend on the Tool object.
    const QString name = data_.name;
    switch (data_.kind) {
        case ToolKind::Separator: {
            action_ = new QAction(owner);
            action_->setSeparator(true);
            break;
        }
        case ToolKind::Button: {
            action_ = new QAction(owner);
            // triggered reports a user's click but not setChecked, so apply can set the check mark
            // without a toolClicked.
            QObject::connect(action_, &QAction::triggered, bar, [bar, name] { emit bar->toolClicked(name); });
            break;
        }
        case ToolKind::Label: {
            auto* action = new QWidgetAction(owner);
            control_ = new QLabel;
            action->setDefaultWidget(control_);
            action_ = action;
            break;
        }
        case ToolKind::Edit: {
            auto* action = new QWidgetAction(owner);
            auto* edit = new QLineEdit;
            control_ = edit;
            // The watcher is a child of the edit and goes with it, which keeps the captured edit
            // pointer valid whenever the handler runs.
            edit->installEventFilter(new EditFocusWatcher(edit, [bar, name, edit](bool in) {
                if (in)
                    emit bar->toolFocusIn(name, edit->text());
                else
                    emit bar->toolFocusOut(name, edit->text());
            }));
            action->setDefaultWidget(edit);
            action_ = action;
            break;
        }
        case ToolKind::Combo: {
            auto* action = new QWidgetAction(owner);
            auto* combo = new QComboBox;
            control_ = combo;
            QObject::connect(combo, &QComboBox::currentTextChanged, bar,
                             [bar, name](const QString& text) { emit bar->comboChanged(name, text); });
            action->setDefaultWidget(combo);
            action_ = action;
            break;
        }
    }
    action_->setObjectName(name);
}

// Pushes the whole of data_ to the action and control, whichever property changed, so it can be
// run again at no harm. A definition has no action and returns at once; its data waits to be
// copied by insertTool.
void Tool::apply()
{
    if (!action_) return;
    CommandBar* bar = band_ ? band_->bar_ : nullptr;
    action_->setText(data_.caption);
    // Without a tip of its own the tool shows its caption less the access key mark: "&Open" gives
    // "Open".
    action_->setToolTip(data_.tip.isEmpty() ? QString(data_.caption).remove(u'&') : data_.tip);
    action_->setEnabled(data_.enabled);
    action_->setVisible(data_.visible);
    // A tool becomes checkable with its first check and stays so when unchecked. This precedes
    // setChecked because a check mark takes effect on a checkable action.
    action_->setCheckable(data_.checked || action_->isCheckable());
    action_->setChecked(data_.checked);
    if (!data_.picture.isNull()) {
        QPixmap shown = data_.picture;
        // Pixels in the mask colour become transparent. The mask goes on a copy, so data_.picture
        // stays as it was given and can be masked again with another colour.
        if (data_.maskColor.isValid()) shown.setMask(shown.createMaskFromColor(data_.maskColor, Qt::MaskInColor));
        action_->setIcon(QIcon(shown));
    } else {
        action_->setIcon(QIcon());
    }
    action_->setIconVisibleInMenu(data_.style == DisplayStyle::Picture);
    if (auto* label = qobject_cast<QLabel*>(control_)) label->setText(QString(data_.caption).remove(u'&'));
    if (auto* edit = qobject_cast<QLineEdit*>(control_)) {
        // Setting the text moves the cursor and drops the selection, so an apply for some other
        // property leaves a field with the same text alone.
        if (edit->text() != data_.text) edit->setText(data_.text);
        edit->setToolTip(data_.tip);
    }
    if (auto* combo = qobject_cast<QComboBox*>(control_)) {
        QStringList shown;
        for (int i = 0; i < combo->count(); ++i) shown << combo->itemText(i);
        // Refilling loses the current choice, so it is done when the items differ. The blocker
        // keeps the clearing and refilling from sending comboChanged for choices nobody made.
        if (shown != data_.comboItems) {
            const QSignalBlocker quiet(combo);
            combo->clear();
            combo->addItems(data_.comboItems);
        }
        // The blocker's scope has ended, so a choice changed here does send comboChanged. In a
        // combo that cannot be edited, a text not among the items changes nothing.
        if (combo->currentText() != data_.text) combo->setCurrentText(data_.text);
    }
    // 1500 twips make 100 pixels. A width of 0 or less leaves the control its natural size.
    if (control_ && data_.widthTwips > 0) control_->setFixedWidth(data_.widthTwips / kTwipsPerPixel);
    if (control_) control_->setEnabled(data_.enabled);

    // A sub-band opens from a menu tool; a drop-down band beside a button
    // of control type 1.
    Band* opened = nullptr;
    // The sub-band has precedence; the drop-down band is looked up when no sub-band was found. A
    // band that does not exist yet gives no menu, and a later apply, such as recalcLayout's, makes
    // the link once it does.
    if (bar && !data_.subBand.isEmpty()) opened = bar->band(data_.subBand);
    if (bar && !opened && data_.controlType == 1 && !data_.dropDownBand.isEmpty())
        opened = bar->band(data_.dropDownBand);
    QMenu* menu = opened ? opened->menu() : nullptr;
    if (action_->menu() != menu) action_->setMenu(menu);
    if (band_ && band_->toolBar_)
        if (auto* button = qobject_cast<QToolButton*>(band_->toolBar_->widgetForAction(action_)))
            button->setPopupMode(menu ? QToolButton::MenuButtonPopup : QToolButton::DelayedPopup);
}

// Like the setters below, this changes a single placement; other placements of the same name and
// the definition keep their values. Called on a definition, it affects placements inserted later.
void Tool::setCaption(const QString& caption)
{
    data_.caption = caption;
    apply();
}
void Tool::setTip(const QString& tip)
{
    data_.tip = tip;
    apply();
}
void Tool::setEnabled(bool enabled)
{
    data_.enabled = enabled;
    apply();
}
void Tool::setVisible(bool visible)
{
    data_.visible = visible;
    apply();
}
void Tool::setChecked(bool checked)
{
    data_.checked = checked;
    apply();
}
void Tool::setText(const QString& text)
{
    data_.text = text;
    apply();
}
void Tool::setComboItems(const QStringList& items)
{
    data_.comboItems = items;
    apply();
}
void Tool::setPicture(const QPixmap& picture, const QColor& mask)
{
    data_.picture = picture;
    data_.maskColor = mask;
    apply();
}
void Tool::setStyle(DisplayStyle style)
{
    data_.style = style;
    apply();
}
void Tool::setControlType(int32_t type)
{
    data_.controlType = type;
    apply();
}
void Tool::setDropDownBand(const QString& band)
{
    data_.dropDownBand = band;
    apply();
}
void Tool::setSubBand(const QString& band)
{
    data_.subBand = band;
    apply();
}

// One of the three widgets is made, according to the kind, and the other two stay null; the rest
// of the class tells the kinds apart by that. Without a main window the bar is created with no
// parent and put nowhere.
Band::Band(CommandBar* bar, const QString& name, const QString& caption, BandKind kind)
    : bar_(bar), name_(name), caption_(caption), kind_(kind)
{
    QMainWindow* window = bar->window_;
    switch (kind) {
        case BandKind::MenuBar:
            menuBar_ = new QMenuBar(window);
            menuBar_->setObjectName(name);
            if (window) window->setMenuBar(menuBar_);
            break;
        case BandKind::Docked:
            toolBar_ = new QToolBar(caption, window);
            toolBar_->setObjectName(name);
            toolBar_->setToolButtonStyle(Qt::ToolButtonTextOnly);
            if (window) window->addToolBar(toolBar_);
            break;
        case BandKind::Popup:
            // The menu has no parent widget, so the band's destructor is what deletes it.
            menu_ = new QMenu(caption);
            menu_->setObjectName(name);
            break;
    }
}

Band::~Band()
{
    // The tools go first: their actions are children of the widgets below, and a tool removes its
    // action while the widget still exists.
    tools_.clear();
    delete menuBar_.data();
    delete toolBar_.data();
    delete menu_.data();
}

// For a popup band this just records the flag, as showBandWidget ignores the two null widgets.
void Band::setVisible(bool visible)
{
    visible_ = visible;
    showBandWidget(toolBar_, visible);
    showBandWidget(menuBar_, visible);
}

Tool* Band::tool(const QString& name) const
{
    for (const auto& t : tools_)
        if (t->data_.name == name) return t.get();
    return nullptr;
}

// Places a copy of the definition's data as it stands now, and returns null for a name the bar
// does not know. A name may be placed twice in a band; tool() then finds the one nearer the front.
Tool* Band::insertTool(const QString& name, int position)
{
    const Tool* definition = bar_->tool(name);
    if (!definition) return nullptr;
    auto placed = std::unique_ptr<Tool>(new Tool(this, definition->data_));
    Tool* tool = placed.get();
    // With three tools, a position of -1 or 7 becomes 3, the end; 0 to 3 are taken as given.
    const int at = position < 0 || position > int(tools_.size()) ? int(tools_.size()) : position;
    tools_.insert(tools_.begin() + at, std::move(placed));
    tool->bind();
    attach(tool, at);
    tool->apply();
    return tool;
}

void Band::attach(Tool* tool, int position)
{
    QWidget* widget = menuBar_   ? static_cast<QWidget*>(menuBar_.data())
                      : toolBar_ ? static_cast<QWidget*>(toolBar_.data())
                                 : static_cast<QWidget*>(menu_.data());
    const QList<QAction*> present = widget->actions();
    // The position counts the widget's actions, which run parallel to tools_. A null before
    // appends the action at the end.
    QAction* before = position < present.size() ? present[position] : nullptr;
    widget->insertAction(before, tool->action_);
}

void Band::removeTools() { tools_.clear(); }

// Moves a docked band's toolbar into the client's layout. Other kinds, a null client or a client
// without a layout leave things as they are.
void Band::placeAbove(QWidget* client)
{
    if (!toolBar_ || !client) return;
    if (QLayout* layout = client->layout()) {
        toolBar_->setParent(client);
        if (auto* box = qobject_cast<QBoxLayout*>(layout))
            box->insertWidget(0, toolBar_);
        else
            layout->addWidget(toolBar_);
        // Changing a widget's parent hides it, so the recorded visibility is put back.
        showBandWidget(toolBar_, visible_);
    }
}

CommandBar::CommandBar(QMainWindow* window) : QObject(window), window_(window) {}

CommandBar::~CommandBar() { clear(); }

Tool* CommandBar::addTool(int32_t id, const QString& name)
{
    ToolData data;
    data.id = id;
    data.name = name;
    // The name doubles as the caption until another is set.
    data.caption = name;
    return addTool(data);
}

Tool* CommandBar::addTool(const ToolData& data)
{
    // Names are unique among definitions. For a known name the existing tool comes back unchanged
    // and the new data is dropped.
    if (Tool* existing = tool(data.name)) return existing;
    tools_.push_back(std::unique_ptr<Tool>(new Tool(nullptr, data)));
    return tools_.back().get();
}

Tool* CommandBar::tool(const QString& name) const
{
    for (const auto& t : tools_)
        if (t->data_.name == name) return t.get();
    return nullptr;
}

Band* CommandBar::addBand(const QString& name, const QString& caption, BandKind kind)
{
    // As with tools, a known name returns the existing band, whatever caption and kind were asked
    // for.
    if (Band* existing = band(name)) return existing;
    bands_.push_back(std::unique_ptr<Band>(new Band(this, name, caption, kind)));
    return bands_.back().get();
}

Band* CommandBar::band(const QString& name) const
{
    for (const auto& b : bands_)
        if (b->name_ == name) return b.get();
    return nullptr;
}

void CommandBar::clear()
{
    // Placements first: their actions may open other bands' menus.
    for (const auto& b : bands_) b->removeTools();
    bands_.clear();
    tools_.clear();
}

std::vector<Tool*> CommandBar::placements(const QString& name) const
{
    std::vector<Tool*> found;
    for (const auto& b : bands_)
        for (const auto& t : b->tools_)
            if (t->data_.name == name) found.push_back(t.get());
    return found;
}

template <class Change>
void CommandBar::everywhere(const QString& name, Change change)
{
    // The definition is changed as well so that placements inserted later start with the new
    // value. It needs no apply, having no action. An unknown name changes nothing.
    if (Tool* definition = tool(name)) change(definition->data_);
    for (Tool* placed : placements(name)) {
        change(placed->data_);
        placed->apply();
    }
}

void CommandBar::setToolCaption(const QString& name, const QString& caption)
{
    everywhere(name, [&](ToolData& d) { d.caption = caption; });
}
void CommandBar::setToolTip(const QString& name, const QString& tip)
{
    everywhere(name, [&](ToolData& d) { d.tip = tip; });
}
void CommandBar::setToolEnabled(const QString& name, bool enabled)
{
    everywhere(name, [&](ToolData& d) { d.enabled = enabled; });
}
void CommandBar::setToolVisible(const QString& name, bool visible)
{
    everywhere(name, [&](ToolData& d) { d.visible = visible; });
}
void CommandBar::setToolChecked(const QString& name, bool checked)
{
    everywhere(name, [&](ToolData& d) { d.checked = checked; });
}

void CommandBar::popupBand(const QString& name) { popupBand(name, QCursor::pos()); }

// Opens no menu itself: it announces the request, and the signal's receiver decides how to show
// it. An unknown band or one without a menu sends nothing.
void CommandBar::popupBand(const QString& name, QPoint at)
{
    const Band* b = band(name);
    if (!b || !b->menu_) return;
    emit popupRequested(name, at);
}

void CommandBar::recalcLayout()
{
    for (const auto& b : bands_) {
        // Applying again links tools to bands that were added after them, since apply looks its
        // bands up by name.
        for (const auto& t : b->tools_) t->apply();
        b->setVisible(b->visible_);
    }
    if (window_ && window_->layout()) window_->layout()->invalidate();
}

}  // namespace pw::widgets
