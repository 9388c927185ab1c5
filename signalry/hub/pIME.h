#pragma once
// pIME: the keyboard entries a collection switches its controls between
// (the input-method provider's, at most 25, taken once when it is made),
// the default Chinese input method and the mode of one control's widget.
// Library-internal.
//
// Mode: 2 (Chinese) when the widget's active entry is an input method, 1
// (English) otherwise. Setting 2 activates the entry named DefaultCn, or,
// without one, turns an input method on for the widget when none is; setting
// 1 activates the first plain entry, or, without one, turns the input
// method off. 0 changes nothing. Only the given widget is switched.

#include "platform/desktop/InputMethod.h"

#include <QString>

#include <vector>

class QWidget;

namespace signalry {

class pIME {
public:
    static constexpr int kMaxLayouts = 25;

    pIME();
    QString DefaultCn() const { return defaultCn_; }
    // Finds the first entry of that name, letter case aside.
    void LetDefaultCn(const QString& value);
    int32_t Mode(const QWidget* widget) const;
    void LetMode(QWidget* widget, int32_t value);
    // The entries' names in list order.
    void OutputIMENames(int32_t& lOutCount, std::vector<QString>& sOutNames) const;

private:
    // Turns an input method on (open) or off for the widget, as the
    // provider does.
    void SetOpenStatus(QWidget* widget, bool open);
    void ActivateLayout(QWidget* widget, int32_t handle);

    std::vector<pw::desktop::InputMethodEntry> m_Layouts;
    QString defaultCn_;
    int32_t m_ChineseIndex = -1;
    int32_t m_EnglishIndex = -1;
};

}  // namespace signalry
