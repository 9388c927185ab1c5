#pragma once
// The pass-phrase cipher for clients (see modCrypt).

#include "keelbase/core/Api.h"
#include "keelbase/storage/modCrypt.h"

namespace keelbase {

class KEELBASE_API Crypt : public pw::Object {
public:
    // `data` is not changed. Left out, the algorithms are MD5 and RC4, the
    // only ones there are; others raise 5.
    pw::Variant EncryptData(pw::Variant& data, const QString& password,
                            const pw::Variant& hashAlgorithm = pw::Variant::missing(),
                            const pw::Variant& encAlgorithm = pw::Variant::missing());
    pw::Variant DecryptData(pw::Variant& data, const QString& password,
                            const pw::Variant& hashAlgorithm = pw::Variant::missing(),
                            const pw::Variant& encAlgorithm = pw::Variant::missing());

    const pw::MemberTable* memberTable() const override;
};

}  // namespace keelbase
