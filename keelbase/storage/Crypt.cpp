/*
 * Makes modCrypt's byte encryption and decryption callable as a registered class: each call
 * settles its optional algorithm arguments, then forwards to modCrypt and returns that result as
 * it comes. The objects hold no state, so calls need no order.
 */
#include "keelbase/storage/Crypt.h"

#include "platform/Binding.h"
#include "platform/ClassRegistry.h"

namespace keelbase {

namespace {
const pw::ClassRegistration cryptClass{"Keelbase", "Crypt", [] { return pw::Ref<pw::Object>(pw::makeRef<Crypt>()); }};

// Only a left-out argument takes the fallback. A given one, even 0, is converted and passed on
// unchecked here.
int32_t algorithm(const pw::Variant& given, int32_t fallback) { return given.isMissing() ? fallback : given.toLong(); }
}  // namespace

pw::Variant Crypt::EncryptData(pw::Variant& data, const QString& password, const pw::Variant& hashAlgorithm,
                               const pw::Variant& encAlgorithm)
{
    return modCrypt::EncryptBytes(data, password, algorithm(hashAlgorithm, CALG_MD5),
                                  algorithm(encAlgorithm, CALG_RC4));
}

pw::Variant Crypt::DecryptData(pw::Variant& data, const QString& password, const pw::Variant& hashAlgorithm,
                               const pw::Variant& encAlgorithm)
{
    return modCrypt::DecryptBytes(data, password, algorithm(hashAlgorithm, CALG_MD5),
                                  algorithm(encAlgorithm, CALG_RC4));
}

const pw::MemberTable* Crypt::memberTable() const
{
    using pw::bind::member;
    // Built once, on the first call, and shared by all instances.
    static const pw::MemberTable& table = pw::permanentTable(pw::MemberTable()
                                                                 .method("EncryptData", member(&Crypt::EncryptData))
                                                                 .method("DecryptData", member(&Crypt::DecryptData)));
    return &table;
}

}  // namespace keelbase
