/*
 * Keeps a list of keyed tabs in step with the pages of a QTabWidget: position i in tabs_ is page i
 * of the widget, and the index lookups rest on that. A KeyedTab passes its changes to the widget
 * through its strip, while the widget's own index changes come back through currentChanged(),
 * which turns them into selectedTabChanged. Pages must be added, removed and ordered through the
 * strip, or the two lists drift apart.
 */
#include "platform/widgets/KeyedTabStrip.h"

#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace pw::widgets {

void KeyedTab::setCaption(const QString& caption)
{
    caption_ = caption;
    strip_->tabs_widget_->setTabText(strip_->indexOf(this), caption);
}

void KeyedTab::setTip(const QString& tip)
{
    tip_ = tip;
    strip_->tabs_widget_->setTabToolTip(strip_->indexOf(this), tip);
}

void KeyedTab::setChild(QWidget* child)
{
    if (child_ == child) return;
    if (child_) child_->deleteLater();
    child_ = child;
    if (child) {
        page_->layout()->addWidget(child);
        child->show();
    }
}

bool KeyedTab::selected() const { return strip_->current_ == this; }

void KeyedTab::setSelected(bool selected)
{
    if (selected) strip_->tabs_widget_->setCurrentIndex(strip_->indexOf(this));
}

KeyedTabStrip::KeyedTabStrip(QWidget* parent) : QWidget(parent), tabs_widget_(new QTabWidget(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tabs_widget_);
    tabs_widget_->setDocumentMode(true);
    connect(tabs_widget_, &QTabWidget::currentChanged, this, [this] { currentChanged(); });
    connect(tabs_widget_, &QTabWidget::tabCloseRequested, this, [this](int index) {
        if (KeyedTab* t = at(index)) close(t->key());
    });
}

KeyedTabStrip::~KeyedTabStrip()
{
    removing_ = true;
    for (KeyedTab* t : tabs_) delete t;
}

bool KeyedTabStrip::contains(const QString& key) const { return tab(key) != nullptr; }

KeyedTab* KeyedTabStrip::tab(const QString& key) const
{
    const auto it = std::find_if(tabs_.begin(), tabs_.end(), [&](const KeyedTab* t) { return t->key_ == key; });
    return it == tabs_.end() ? nullptr : *it;
}

KeyedTab* KeyedTabStrip::add(const QString& key, const QString& caption)
{
    if (KeyedTab* existing = tab(key)) return existing;
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* t = new KeyedTab(this, page, key, caption);
    // Listed before addTab(), which for the first page emits currentChanged at once: at(0) has to
    // find the tab by then.
    tabs_.push_back(t);
    // Adding the first tab makes it current in the tab widget; the strip's
    // selection follows that, as the widget shows it.
    tabs_widget_->addTab(page, caption);
    return t;
}

bool KeyedTabStrip::remove(const QString& key)
{
    KeyedTab* t = tab(key);
    if (!t) return false;
    const int index = indexOf(t);
    // The tab leaves tabs_ before its page leaves the widget, because removeTab() may emit
    // currentChanged with an index that no longer counts the removed page. If the tab was
    // selected, listeners get null as the previous one.
    tabs_.erase(tabs_.begin() + index);
    if (current_ == t) current_ = nullptr;
    QWidget* page = t->page_;
    delete t;
    tabs_widget_->removeTab(index);
    delete page;
    return true;
}

void KeyedTabStrip::clear()
{
    while (!tabs_.empty()) remove(tabs_.back()->key_);
}

KeyedTab* KeyedTabStrip::at(int index) const
{
    return index >= 0 && index < int(tabs_.size()) ? tabs_[size_t(index)] : nullptr;
}

KeyedTab* KeyedTabStrip::selected() const { return current_; }

bool KeyedTabStrip::close(const QString& key)
{
    KeyedTab* t = tab(key);
    if (!t) return false;
    // Handlers answer through a pointer to this local, so they must be connected directly; a
    // queued one would write too late.
    bool cancel = false;
    emit tabClosing(t, 0, &cancel);
    // The handler may have removed it itself.
    if (cancel || tab(key) != t) return !cancel && !tab(key);
    return remove(key);
}

void KeyedTabStrip::setClosable(bool closable) { tabs_widget_->setTabsClosable(closable); }

int KeyedTabStrip::indexOf(const KeyedTab* tab) const
{
    const auto it = std::find(tabs_.begin(), tabs_.end(), tab);
    return it == tabs_.end() ? -1 : int(it - tabs_.begin());
}

void KeyedTabStrip::currentChanged()
{
    if (removing_) return;
    KeyedTab* now = at(tabs_widget_->currentIndex());
    // With tabs A, B and C and C selected, removing A moves the index from 2 to 1; that is still
    // C, so nothing is emitted.
    if (now == current_) return;
    KeyedTab* previous = current_;
    current_ = now;
    emit selectedTabChanged(previous, now);
}

}  // namespace pw::widgets
