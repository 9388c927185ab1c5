#include "sheetcraft/model/Url.h"

#include "sheetcraft/model/DataProvider.h"
#include "sheetcraft/model/Enums.h"
#include "sheetcraft/model/IDataStorage.h"
#include "sheetcraft/model/PersistFields.h"
#include "sheetcraft/model/UIStatic.h"

#include "keelbase/core/Paths.h"
#include "keelbase/core/VarTypeStatic.h"
#include "platform/Binding.h"
#include "platform/ClassRegistry.h"

#include <QFileInfo>

namespace sheetcraft {

namespace {
const pw::ClassRegistration urlClass{"Sheetcraft", "Url", [] { return pw::Ref<pw::Object>(pw::makeRef<Url>()); }};

// The value joined to its folder, or the stored text itself when it would
// leave the folder.
QString joinedOrStored(const QString& folder, const QString& stored)
{
    const QString joined = keelbase::paths::confinedLocal(folder, stored);
    return joined.isEmpty() ? stored : joined;
}
}  // namespace

pw::Ref<DataProvider> providerOf(const pw::Variant& vAnyArg)
{
    if (vAnyArg.isObject())
        if (auto given = pw::refCast<DataProvider>(vAnyArg.toObject())) return given;
    return uiStatic()->DataProvider();
}

bool isAbsoluteLocation(const QString& value)
{
    return value.contains(u':') || keelbase::paths::isAbsoluteStored(value);
}

QString storedLocation(const QString& value, int32_t sourceType, DataProvider& provider)
{
    if (value.isEmpty() || !isAbsoluteLocation(value) || provider.Mode() != qoDataPvFile) return value;
    QString folder;
    if (sourceType == qoSrcFile) folder = provider.UsersPath();
    if (sourceType == qoSrcAutoFile) folder = provider.Autopath();
    if (folder.isEmpty() || !value.startsWith(folder)) return value;
    return keelbase::paths::toStored(value.mid(folder.size()));
}

QString liveLocation(const QString& stored, int32_t sourceType, DataProvider& provider)
{
    if (stored.isEmpty() || isAbsoluteLocation(stored)) return stored;
    if (provider.Mode() == qoDataPvFile) {
        if (sourceType == qoSrcAutoFile) return joinedOrStored(provider.Autopath(), stored);
        if (sourceType == qoSrcFile) return joinedOrStored(provider.UsersPath(), stored);
        return stored;
    }
    if (provider.Mode() == qoDataPvStorage && sourceType == qoSrcFile) {
        pw::Variant key(stored);
        if (keelbase::staticInstance<keelbase::VarTypeStatic>()->IsIntEx(key) || stored.startsWith(u'{')) return stored;
        pw::Ref<IDataStorage> store = provider.Storage();
        if (!store) pw::raise(pw::err::kObjectNotSet, QStringLiteral("Url"));
        return joinedOrStored(QFileInfo(store->Path()).path(), stored);
    }
    return stored;
}

Url::Url() { modMain::RegisterLibrary(); }

void Url::LetSourceType(int32_t value)
{
    sourceType_ = value;
    if (value == qoSrcUnknown || value == qoSrcClipboard) value_.clear();
}

void Url::SetValue(int32_t lSourceType, const QString& sValue)
{
    sourceType_ = lSourceType;
    value_ = lSourceType == qoSrcUnknown || lSourceType == qoSrcClipboard ? QString() : sValue;
}

void Url::Init(int32_t lSourceType, const QString& sValue)
{
    sourceType_ = lSourceType;
    value_ = sValue;
}

void Url::Rebirth(const pw::Ref<Url>& r)
{
    if (r) Init(r->sourceType_, r->value_);
}

pw::Ref<Url> Url::Clone(bool bShallow)
{
    if (!bShallow) return deepClone<Url>(*this);
    auto copy = pw::makeRef<Url>();
    copy->Rebirth(pw::Ref<Url>(this));
    return copy;
}

bool Url::Equals(const pw::Ref<Url>& B)
{
    return B && B->sourceType_ == sourceType_ && B->value_.compare(value_, Qt::CaseInsensitive) == 0;
}

QString Url::ClassName() { return QStringLiteral("Sheetcraft.Url"); }

void Url::WriteProperties(pw::Ref<pw::IProperties>& op, pw::Variant& vAnyArg)
{
    const QString stored = storedLocation(value_, sourceType_, *providerOf(vAnyArg));
    op->WriteProperty(QStringLiteral("0"), pw::Variant(sourceType_));
    op->WriteProperty(QStringLiteral("1"), pw::Variant(stored));
}

void Url::ReadProperties(pw::Ref<pw::IProperties>& op, pw::Variant& vAnyArg)
{
    try {
        sourceType_ = op->ReadProperty(QStringLiteral("0"), pw::Variant(int32_t(0))).toLong();
    } catch (const pw::Error&) {
    }
    QString stored = value_;
    try {
        stored = op->ReadProperty(QStringLiteral("1"), pw::Variant(QString())).toString();
    } catch (const pw::Error&) {
    }
    // Raises 91 for a package-relative value with no store open, which
    // fails the enclosing read.
    value_ = liveLocation(stored, sourceType_, *providerOf(vAnyArg));
}

const pw::MemberTable* Url::memberTable() const
{
    using pw::bind::member;
    static const pw::MemberTable table = pw::MemberTable()
                                             .get("SourceType", member(&Url::SourceType))
                                             .let("SourceType", member(&Url::LetSourceType))
                                             .get("value", member(&Url::value))
                                             .let("value", member(&Url::Letvalue))
                                             .method("SetValue", member(&Url::SetValue))
                                             .method("Rebirth", member(&Url::Rebirth))
                                             .method("Clone", member(&Url::Clone))
                                             .method("Equals", member(&Url::Equals));
    return &table;
}

}  // namespace sheetcraft
