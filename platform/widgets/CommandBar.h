#pragma once
// The program's bar of menus, tool bands and pop-up menus. Bands have a
// name, a caption, a kind and a visibility; a band's tools are placements
// of the bar's tools, found by name. One tool may stand on several bands:
// a change made through a band's placement applies to that placement only,
// a change made through the bar applies to every placement. A click on any
// placement reports the tool's name; edit fields report focus in and out
// with their text, combo boxes a change. Pop-up bands open by name at the
// cursor through a signal, so nothing blocks in a menu loop unless the
// owner opens the menu itself.
//
// Bound to Qt: a menu-bar band is the window's QMenuBar, a docked band a
// QToolBar, a pop-up band a QMenu; each placement a QAction (a
// QWidgetAction for labels, edit fields and combo boxes).

#include "platform/widgets/Api.h"

#include <QAction>
#include <QColor>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QObject>
#include <QPixmap>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QToolBar>

#include <memory>
#include <vector>

namespace pw::widgets {

class CommandBar;
class Band;

enum class BandKind { MenuBar, Docked, Popup };
enum class ToolKind { Button, Label, Edit, Combo, Separator };
enum class DisplayStyle { Text, Picture };

// What a tool is and shows; the bar's definition and each placement hold one.
struct ToolData {
    int32_t id = 0;
    QString name;
    QString caption;  // "&" marks a mnemonic
    QString tip;
    QString category;
    ToolKind kind = ToolKind::Button;
    QPixmap picture;
    QColor maskColor;  // invalid: no mask
    DisplayStyle style = DisplayStyle::Text;
    int32_t widthTwips = 0;  // 0: the control's own width
    bool enabled = true;
    bool visible = true;
    bool checked = false;
    QString text;  // an edit field's or combo box's text
    QStringList comboItems;
    // 1: a drop-down opening dropDownBand beside the button; 0: none.
    int32_t controlType = 0;
    QString dropDownBand;
    // The band a menu tool opens.
    QString subBand;
};

class PW_WIDGETS_API Tool {
public:
    ~Tool();
    const ToolData& data() const { return data_; }
    const QString& name() const { return data_.name; }
    Band* band() const { return band_; }
    QAction* action() const { return action_; }
    // The control of a label, edit field or combo box; null for others.
    QWidget* control() const { return control_; }

    void setCaption(const QString& caption);
    void setTip(const QString& tip);
    void setEnabled(bool enabled);
    void setVisible(bool visible);
    void setChecked(bool checked);
    void setText(const QString& text);
    void setComboItems(const QStringList& items);
    void setPicture(const QPixmap& picture, const QColor& mask);
    void setStyle(DisplayStyle style);
    void setControlType(int32_t type);
    void setDropDownBand(const QString& band);
    void setSubBand(const QString& band);

private:
    friend class Band;
    friend class CommandBar;
    Tool(Band* band, ToolData data) : band_(band), data_(std::move(data)) {}
    void bind();
    void apply();

    Band* band_;
    ToolData data_;
    QPointer<QAction> action_;
    QPointer<QWidget> control_;
};

class PW_WIDGETS_API Band {
public:
    ~Band();
    const QString& name() const { return name_; }
    const QString& caption() const { return caption_; }
    BandKind kind() const { return kind_; }
    bool visible() const { return visible_; }
    void setVisible(bool visible);
    // The placement of that tool on this band (the first when it stands
    // twice); null when it is not here.
    Tool* tool(const QString& name) const;
    const std::vector<std::unique_ptr<Tool>>& tools() const { return tools_; }
    // Places the bar's tool of that name at the end (position -1) or at a
    // 0-based position; null when the bar has no such tool.
    Tool* insertTool(const QString& name, int position = -1);
    void removeTools();
    // The Qt object of the band.
    QMenuBar* menuBar() const { return menuBar_; }
    QToolBar* toolBar() const { return toolBar_; }
    QMenu* menu() const { return menu_; }
    // Lays a docked band out above a client widget (the format dialog's
    // form): the band's tool bar goes into that widget's layout first.
    void placeAbove(QWidget* client);
    CommandBar* bar() const { return bar_; }

private:
    friend class CommandBar;
    friend class Tool;
    Band(CommandBar* bar, const QString& name, const QString& caption, BandKind kind);
    void attach(Tool* tool, int position);

    CommandBar* bar_;
    QString name_, caption_;
    BandKind kind_;
    bool visible_ = true;
    std::vector<std::unique_ptr<Tool>> tools_;
    QPointer<QMenuBar> menuBar_;
    QPointer<QToolBar> toolBar_;
    QPointer<QMenu> menu_;
};

class PW_WIDGETS_API CommandBar : public QObject {
    Q_OBJECT
public:
    // The bands live in window: its menu bar and tool bars (null: pop-ups
    // and free tool bars only).
    explicit CommandBar(QMainWindow* window = nullptr);
    ~CommandBar() override;

    // The bar's tools: a definition by identifier and name, on no band
    // until a band places it. Adding a name twice gives the first.
    Tool* addTool(int32_t id, const QString& name);
    Tool* addTool(const ToolData& data);
    // The definition; null when unknown.
    Tool* tool(const QString& name) const;
    const std::vector<std::unique_ptr<Tool>>& definitions() const { return tools_; }

    Band* addBand(const QString& name, const QString& caption, BandKind kind);
    Band* band(const QString& name) const;
    const std::vector<std::unique_ptr<Band>>& bands() const { return bands_; }
    // Removes every band and tool.
    void clear();

    // Changes through the bar: the definition and every placement.
    void setToolCaption(const QString& name, const QString& caption);
    void setToolTip(const QString& name, const QString& tip);
    void setToolEnabled(const QString& name, bool enabled);
    void setToolVisible(const QString& name, bool visible);
    void setToolChecked(const QString& name, bool checked);
    // Every placement of the name, in band order.
    std::vector<Tool*> placements(const QString& name) const;

    // Asks for the pop-up band at the cursor: popupRequested carries the
    // request; the owner opens it (QMenu::popup) or a test reads it.
    void popupBand(const QString& name);
    void popupBand(const QString& name, QPoint at);
    // Lays every band out again (menus resolved, visibility applied).
    void recalcLayout();
    QMainWindow* window() const { return window_; }

signals:
    void toolClicked(const QString& tool);
    void toolFocusIn(const QString& tool, const QString& text);
    void toolFocusOut(const QString& tool, const QString& text);
    void comboChanged(const QString& tool, const QString& text);
    void popupRequested(const QString& band, QPoint at);

private:
    friend class Tool;
    friend class Band;
    template <class Change>
    void everywhere(const QString& name, Change change);

    QPointer<QMainWindow> window_;
    std::vector<std::unique_ptr<Tool>> tools_;
    std::vector<std::unique_ptr<Band>> bands_;
};

}  // namespace pw::widgets
