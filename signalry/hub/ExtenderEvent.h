#pragma once
// One event of a control that a control extender hosts, as the extender
// delivers it: the event's name and its parameters, each of which can be
// read and written. A written value reaches the control's by-reference
// argument when the event returns; a parameter may refuse a value with an
// error and keep its own.

#include "signalry/Api.h"

#include "platform/Variant.h"

#include <QString>

namespace signalry {

class SIGNALRY_API ExtenderEvent {
public:
    virtual ~ExtenderEvent() = default;
    virtual QString name() const = 0;
    virtual int32_t parameterCount() const = 0;
    // Positions 0 … parameterCount() − 1.
    virtual pw::Variant parameter(int32_t index) const = 0;
    virtual void setParameter(int32_t index, const pw::Variant& value) = 0;
};

}  // namespace signalry
