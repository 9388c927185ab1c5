// The input method and Caps Lock a registered control asks for while it has
// the focus. On X11 both are the desktop's: the provider locks a keyboard
// group or switches the engine of the input-method framework beside it, and
// Caps Lock is the server's lock, switched at GotFocus
// when it differs from the wish and put back at LostFocus. Elsewhere the
// switching acts on the control's own widget only: the input method through
// the provider's per-widget calls, Caps Lock as the control layer's wish for
// the letters typed into it, and nothing changes for the rest of the
// desktop. A record keeps what it found, so controls whose focus events
// interleave each put back their own.

#include "signalry/hub/EventCollection.h"
#include "signalry/hub/pIME.h"

#include "platform/controls/Kinds.h"
#include "platform/desktop/XkbKeyboard.h"

namespace signalry {

namespace {

const QString kPlainName = QStringLiteral("English (American)");

}  // namespace

pIME::pIME()
{
    const auto provider = pw::desktop::inputmethod::provider();
    std::vector<pw::desktop::InputMethodEntry> entries = provider ? provider->entries() : std::vector<pw::desktop::InputMethodEntry>{};
    if (entries.size() > size_t(kMaxLayouts)) entries.resize(kMaxLayouts);
    for (auto& entry : entries) {
        if (entry.plain) {
            if (m_EnglishIndex < 0) m_EnglishIndex = int32_t(m_Layouts.size());
            entry.name = kPlainName;  // every plain keyboard bears that name
        }
        m_Layouts.push_back(entry);
    }
}

void pIME::LetDefaultCn(const QString& value)
{
    defaultCn_ = value;
    m_ChineseIndex = -1;
    if (value.isEmpty()) return;
    for (size_t i = 0; i < m_Layouts.size(); ++i)
        if (m_Layouts[i].name.compare(value, Qt::CaseInsensitive) == 0) {
            m_ChineseIndex = int32_t(i);
            return;
        }
}

int32_t pIME::Mode(const QWidget* widget) const
{
    const auto provider = pw::desktop::inputmethod::provider();
    const int32_t active = provider ? provider->active(widget) : 0;
    for (const auto& entry : m_Layouts)
        if (entry.handle == active) return entry.plain ? qoIMEEn : qoIMEChn;
    return qoIMEEn;
}

void pIME::LetMode(QWidget* widget, int32_t value)
{
    if (value == qoIMEAuto || !widget) return;
    const auto provider = pw::desktop::inputmethod::provider();
    if (!provider) return;
    const int32_t index = value == qoIMEChn ? m_ChineseIndex : m_EnglishIndex;
    if (index < 0) {
        if (Mode(widget) != value) SetOpenStatus(widget, value == qoIMEChn);
        return;
    }
    const int32_t handle = m_Layouts[size_t(index)].handle;
    if (provider->active(widget) != handle) ActivateLayout(widget, handle);
}

void pIME::OutputIMENames(int32_t& lOutCount, std::vector<QString>& sOutNames) const
{
    lOutCount = int32_t(m_Layouts.size());
    if (m_Layouts.empty()) return;
    sOutNames.clear();
    for (const auto& entry : m_Layouts) sOutNames.push_back(entry.name);
}

void pIME::SetOpenStatus(QWidget* widget, bool open)
{
    if (const auto provider = pw::desktop::inputmethod::provider()) provider->setOpen(widget, open);
}

void pIME::ActivateLayout(QWidget* widget, int32_t handle)
{
    if (const auto provider = pw::desktop::inputmethod::provider()) provider->activate(widget, handle);
}

QString EventCollection::DefaultChnIMEName() const { return ime_->DefaultCn(); }
void EventCollection::LetDefaultChnIMEName(const QString& value) { ime_->LetDefaultCn(value); }
void EventCollection::OutputIMENames(int32_t& lOutCount, std::vector<QString>& sOutNames) const
{
    ime_->OutputIMENames(lOutCount, sOutNames);
}

void EventCollection::ApplyFocusInputState(const pw::Ref<ObjectInfo>& record, const QString& eventName)
{
    const bool got = eventName.compare(QLatin1String("GotFocus"), Qt::CaseInsensitive) == 0;
    if (!record || (!got && eventName.compare(QLatin1String("LostFocus"), Qt::CaseInsensitive) != 0)) return;
    // Only a control of our control layer has a widget to switch.
    const auto control = pw::refCast<pw::controls::WindowedControl>(record->Object());
    QWidget* widget = control ? control->widget() : nullptr;
    if (!widget) return;
    if (got) {
        if (record->IMEMode() > 0) {
            const int32_t found = ime_->Mode(widget);
            if (record->IMEMode() != found) {
                ime_->LetMode(widget, record->IMEMode());
                record->SetSavedIMEMode(found);
            }
        }
        if (const std::optional<bool> found = pw::desktop::xkb::capsLock()) {
            if (*found == record->CapsLock()) return;
            // A switch the server refused is still put back at LostFocus.
            pw::desktop::xkb::setCapsLock(record->CapsLock());
            record->SetSavedCapsLock(found);
        } else {
            control->setCapsLockWish(record->CapsLock());
        }
        return;
    }
    if (const std::optional<int32_t> saved = record->SavedIMEMode()) {
        ime_->LetMode(widget, *saved);
        record->SetSavedIMEMode(std::nullopt);
    }
    if (const std::optional<bool> saved = record->SavedCapsLock()) {
        pw::desktop::xkb::setCapsLock(*saved);
        record->SetSavedCapsLock(std::nullopt);
    }
    control->setCapsLockWish(std::nullopt);
}

}  // namespace signalry
