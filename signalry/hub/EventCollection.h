#pragma once
// EventCollection: the registry through which a client hears the events of
// the controls and objects it hosts. Each object is registered under a text
// key (unique without regard to case) and answered by its record
// (ObjectInfo); entries keep registration order. BeginRaiseEvent is the
// master switch of the collection's events; the work area keeps it equal
// to its own through the dispatch entry.
//
// Connecting each object's own events (the sinks) comes with the hub's
// event work: until then every object is registered as a record of kind
// qoObjOthers and nothing is connected to it.

#include "signalry/Api.h"
#include "signalry/hub/ObjectInfo.h"

#include "platform/Connectable.h"
#include "platform/Variant.h"

#include <vector>

namespace signalry {

class SIGNALRY_API EventCollection : public virtual pw::IConnectable {
public:
    EventCollection() = default;
    ~EventCollection() override;

    QString DefaultChnIMEName() const { return defaultChnIMEName_; }
    void LetDefaultChnIMEName(const QString& value) { defaultChnIMEName_ = value; }
    bool BeginRaiseEvent() const { return beginRaiseEvent_; }
    void LetBeginRaiseEvent(bool value) { beginRaiseEvent_ = value; }

    // Nothing when the key is already registered or no record can be made
    // for the item (Nothing has none).
    pw::Ref<ObjectInfo> Add(const QString& key, const pw::Ref<pw::Object>& item);
    pw::Ref<ObjectInfo> Add2(const QString& key, const pw::Ref<pw::Object>& item, int32_t lIMEMode = qoIMEAuto);
    void Clear();
    int32_t Count() const { return static_cast<int32_t>(entries_.size()); }
    // A text key (any case) or a 16- or 32-bit index; Nothing otherwise.
    pw::Ref<ObjectInfo> Item(const pw::Variant& key) const;
    void Remove(const pw::Variant& key);
    void RemoveAt(int32_t lIndex);

    pw::EventSource& eventSource() override { return events_; }
    const pw::MemberTable* memberTable() const override;

    // Library-internal.
    int32_t FindKeyIndex(const pw::Variant& key) const;
    pw::Ref<ObjectInfo> NewSinkForControl(const QString& key, const pw::Ref<pw::Object>& item);

private:
    struct Entry {
        pw::Ref<ObjectInfo> record;
        QString key;  // as the client gave it
    };
    pw::Variant ItemByRef(pw::Variant& key) const;
    void RemoveByRef(pw::Variant& key) { Remove(key); }
    pw::Ref<ObjectInfo> AddOptional(const QString& key, const pw::Ref<pw::Object>& item, const pw::Variant& mode);

    std::vector<Entry> entries_;
    bool beginRaiseEvent_ = true;
    QString defaultChnIMEName_;
    pw::EventSource events_;
};

}  // namespace signalry
