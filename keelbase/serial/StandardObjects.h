#pragma once
// Standard objects: objects that save themselves to a stream or into a
// property bag under a 16-byte class identifier instead of a class name.
// The bags write them as records of their own kinds and make them again on
// reading only through the registry below, which our own classes fill when
// their library loads.

#include "keelbase/core/Api.h"
#include "platform/SystemStream.h"
#include "platform/Variant.h"

#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

namespace keelbase {

struct KEELBASE_API ExcepInfo {
    int32_t scode = 0;
    QString description;
};

class KEELBASE_API IErrorLog : public virtual pw::Object {
public:
    virtual void AddError(const QString& pszPropName, const ExcepInfo& pExcepInfo) = 0;
};

class KEELBASE_API IPropertyBag : public virtual pw::Object {
public:
    // A property never written reads as the missing marker, with success.
    virtual void Read(const QString& pszPropName, pw::Variant& pVar, IErrorLog* pErrorLog) = 0;
    virtual void Write(const QString& pszPropName, pw::Variant& pVar) = 0;
};

// Saving to a stream is pw::IPersistStream; these two add their own loading.
class KEELBASE_API IPersistStreamInit : public virtual pw::Object {
public:
    virtual QUuid GetClassID() = 0;
    virtual void InitNew() = 0;
    // Reads exactly what Save wrote, from the stream's position on.
    virtual void Load(pw::SystemStream& pStm) = 0;
    virtual void Save(pw::SystemStream& pStm, bool fClearDirty) = 0;
};

class KEELBASE_API IPersistPropertyBag : public virtual pw::Object {
public:
    virtual QUuid GetClassID() = 0;
    virtual void InitNew() = 0;
    virtual void Load(IPropertyBag& pPropBag, IErrorLog* pErrorLog) = 0;
    virtual void Save(IPropertyBag& pPropBag, bool fClearDirty, bool fSaveAllProperties) = 0;
};

inline const QUuid kPictureClassId{"{0BE35204-8F91-11CE-9DE3-00AA004BB851}"};
// The data layer's record set (registered by the database layer).
inline const QUuid kRecordsetClassId{"{00000535-0000-0010-8000-00AA006D2EA4}"};

struct KEELBASE_API StandardClass {
    QUuid id;
    // pw::IPersistStream classes: the platform interface knows neither its
    // class identifier nor how to load, so the registry supplies both. The
    // loader reads from the stream's position, leaves the position after
    // what it read, and gives Nothing for data it cannot take.
    std::function<bool(const pw::Object&)> isInstance;
    std::function<pw::Ref<pw::Object>(pw::SystemStream&)> load;
    // IPersistStreamInit and IPersistPropertyBag classes: a new instance.
    std::function<pw::Ref<pw::Object>()> create;
};

namespace StandardObjects {
// Registers (or replaces) a class; process-wide.
KEELBASE_API void add(StandardClass entry);
KEELBASE_API void remove(const QUuid& id);
KEELBASE_API std::optional<StandardClass> find(const QUuid& id);
// The identifier of a registered stream class that o is an instance of;
// a null identifier when there is none.
KEELBASE_API QUuid streamClassOf(const pw::Object& o);
}  // namespace StandardObjects

struct KEELBASE_API StandardObjectRegistration {
    explicit StandardObjectRegistration(StandardClass entry) { StandardObjects::add(std::move(entry)); }
};

}  // namespace keelbase
