#pragma once
// A tab strip whose tabs are kept under text keys: each tab has a caption, a
// tip, a numeric and a Boolean option and one child widget, which fills the
// strip's page while its tab is selected. Closing a tab (its close button
// or close()) asks first through tabClosing, whose handler may cancel.

#include "platform/widgets/Api.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <vector>

class QTabWidget;

namespace pw::widgets {

class KeyedTabStrip;

class PW_WIDGETS_API KeyedTab {
public:
    const QString& key() const { return key_; }
    const QString& caption() const { return caption_; }
    void setCaption(const QString& caption);
    const QString& tip() const { return tip_; }
    void setTip(const QString& tip);
    int32_t numericOption() const { return numeric_; }
    void setNumericOption(int32_t value) { numeric_ = value; }
    bool booleanOption() const { return boolean_; }
    void setBooleanOption(bool value) { boolean_ = value; }
    QWidget* child() const { return child_; }
    // The strip's page takes the widget (and owns it from then on).
    void setChild(QWidget* child);
    bool selected() const;
    // True selects the tab; false leaves the selection where it is.
    void setSelected(bool selected);
    KeyedTabStrip* strip() const { return strip_; }

private:
    friend class KeyedTabStrip;
    KeyedTab(KeyedTabStrip* strip, QWidget* page, const QString& key, const QString& caption)
        : strip_(strip), page_(page), key_(key), caption_(caption)
    {
    }
    KeyedTabStrip* strip_;
    QWidget* page_;
    QString key_, caption_, tip_;
    int32_t numeric_ = 0;
    bool boolean_ = false;
    QPointer<QWidget> child_;
};

class PW_WIDGETS_API KeyedTabStrip : public QWidget {
    Q_OBJECT
public:
    explicit KeyedTabStrip(QWidget* parent = nullptr);
    ~KeyedTabStrip() override;

    // Keys are compared exactly.
    bool contains(const QString& key) const;
    // Null when no tab has the key.
    KeyedTab* tab(const QString& key) const;
    // The tab of the key, made at the end when absent (the caption is then
    // the one given); the selection does not change.
    KeyedTab* add(const QString& key, const QString& caption);
    // Removes the tab and deletes its child, without asking.
    bool remove(const QString& key);
    void clear();
    int count() const { return int(tabs_.size()); }
    KeyedTab* at(int index) const;
    KeyedTab* selected() const;
    // Asks through tabClosing (flag 0) and removes the tab unless cancelled;
    // true when it was removed.
    bool close(const QString& key);
    // Whether tabs show a close button.
    void setClosable(bool closable);
    QTabWidget* tabWidget() const { return tabs_widget_; }

signals:
    void selectedTabChanged(pw::widgets::KeyedTab* previous, pw::widgets::KeyedTab* current);
    // Set *cancel to keep the tab.
    void tabClosing(pw::widgets::KeyedTab* tab, int flag, bool* cancel);

private:
    friend class KeyedTab;
    int indexOf(const KeyedTab* tab) const;
    void currentChanged();

    QTabWidget* tabs_widget_;
    std::vector<KeyedTab*> tabs_;
    KeyedTab* current_ = nullptr;
    bool removing_ = false;
};

}  // namespace pw::widgets
