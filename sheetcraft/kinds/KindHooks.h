#pragma once
// The designer's hooks of the kinds (loading, drawing, property-grid rows),
// each doing nothing: a kind overrides the hooks it answers (the hot area
// none).

#include "platform/Connectable.h"
#include "sheetcraft/Api.h"
#include "sheetcraft/model/IWSObject.h"

#include <memory>

namespace sheetcraft {

class SHEETCRAFT_API KindHooks : public virtual IWsObjectEvents {
public:
    void DrawOnUI(const pw::Ref<pw::Object>&, const pw::Ref<pw::Object>&, int32_t) override {}
    void BeforeLoad(const pw::Ref<pw::Object>&, const pw::Ref<pw::Object>&) override {}
    void AfterLoad(const pw::Ref<pw::Object>&, const pw::Ref<pw::Object>&) override {}
    void PlAfterLoad(const pw::Ref<pw::Object>&, const pw::Ref<pw::Object>&, const pw::Ref<pw::Object>&) override {}
    void PlFetchData(const pw::Ref<pw::Object>&, const pw::Ref<pw::Object>&, const pw::Ref<pw::Object>&) override {}
    void PlFetchDataDescription(const pw::Ref<pw::Object>&, const pw::Ref<pw::Object>&, const pw::Ref<pw::Object>&,
                                const pw::Variant&, pw::Variant&) override
    {
    }
    void PlPropertyValidate(const pw::Ref<pw::Object>&, const pw::Ref<pw::Object>&, const pw::Ref<pw::Object>&,
                            const pw::Variant&, const pw::Variant&, bool&) override
    {
    }
    void PlPropertyChanged(const pw::Ref<pw::Object>&, const pw::Ref<pw::Object>&, const pw::Ref<pw::Object>&) override
    {
    }
    void PlButtonClick(const pw::Ref<pw::Object>&, const pw::Ref<pw::Object>&, const pw::Ref<pw::Object>&) override {}
};

// The three events of the kinds that raise them, raised by name (Click 1,
// MouseEnter 2, MouseLeave 3 in eventTable()) and offered to any listener
// through IConnectable, so an event collection registers such an object.
// The source is made on first use: most objects of a page never get a sink.
class SHEETCRAFT_API KindEvents : public virtual pw::IConnectable {
public:
    pw::EventSource& eventSource() override
    {
        if (!events_) events_ = std::make_unique<pw::EventSource>(&eventTable());
        return *events_;
    }
    static const pw::MemberTable& eventTable();

    // Library-internal: the designer raises them.
    void RaiseClick() { raise(QStringLiteral("Click")); }
    void RaiseMouseEnter() { raise(QStringLiteral("MouseEnter")); }
    void RaiseMouseLeave() { raise(QStringLiteral("MouseLeave")); }

private:
    void raise(const QString& event)
    {
        if (events_) events_->raise(event);
    }

    std::unique_ptr<pw::EventSource> events_;
};

}  // namespace sheetcraft
