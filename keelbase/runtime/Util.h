#pragma once
// Record sets from bytes: the reading side of what a record set's own
// stream persistence writes (HTTPResponse.WriteRecordset sends such bytes
// to remote callers). One per thread through Lib.Util; also creatable.

#include "keelbase/core/Api.h"
#include "platform/Dispatch.h"
#include "platform/Variant.h"

namespace keelbase {

class KEELBASE_API Util : public virtual pw::Object {
public:
    // An open, disconnected record set; Nothing for an array that was never
    // sized or was erased. Bytes that are not our record-set form raise 3709.
    pw::Ref<pw::Object> ReadRecordset(pw::Variant& bData);

    const pw::MemberTable* memberTable() const override;
};

}  // namespace keelbase
