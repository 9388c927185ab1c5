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

#include <QDir>
#include <QFileInfo>

namespace sheetcraft {

namespace {
const pw::ClassRegistration urlClass{"Sheetcraft", "Url", [] { return pw::Ref<pw::Object>(pw::makeRef<Url>()); }};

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

bool namesLocalFile(const QString& value) { return value.startsWith(u'/'); }

void PathAsRead::remember(const QString& storedText, const QString& livePath)
{
    if (storedText == livePath) {
        stored = live = QString();
        return;
    }
    stored = storedText;
    live = livePath;
}

QString storedPath(const QString& live, const QString& folder)
{
    if (folder.isEmpty() || !live.startsWith(u'/')) return live;
    if (live.startsWith(folder)) return keelbase::paths::toStored(live.mid(folder.size()));
    // "/root/./Users/a.png" and "/root//Users/a.png" lie under "/root/Users/" too.
    QString clean = QDir::cleanPath(live);
    if (live.endsWith(u'/')) clean += u'/';
    return clean.startsWith(folder) ? keelbase::paths::toStored(clean.mid(folder.size())) : live;
}

QString livePath(const QString& stored, const QString& folder)
{
    if (folder.isEmpty() || stored.isEmpty() || isAbsoluteLocation(stored)) return stored;
    const QString joined = keelbase::paths::confinedLocal(folder, stored);
    return joined.isEmpty() ? stored : joined;
}

namespace {
// The folder of File mode's relative values of that source type.
QString fileModeFolder(int32_t sourceType, DataProvider& provider)
{
    if (sourceType == qoSrcFile) return provider.UsersPath();
    if (sourceType == qoSrcAutoFile) return provider.Autopath();
    return {};
}
}  // namespace

QString storedLocation(const QString& value, int32_t sourceType, DataProvider& provider)
{
    if (provider.Mode() != qoDataPvFile) return value;
    return storedPath(value, fileModeFolder(sourceType, provider));
}

QString liveLocation(const QString& stored, int32_t sourceType, DataProvider& provider)
{
    if (stored.isEmpty() || isAbsoluteLocation(stored)) return stored;
    if (provider.Mode() == qoDataPvFile) return livePath(stored, fileModeFolder(sourceType, provider));
    if (provider.Mode() == qoDataPvStorage && sourceType == qoSrcFile) {
        pw::Variant key(stored);
        if (keelbase::staticInstance<keelbase::VarTypeStatic>()->IsIntEx(key) || stored.startsWith(u'{')) return stored;
        pw::Ref<IDataStorage> store = provider.Storage();
        if (!store) pw::raise(pw::err::kObjectNotSet, QStringLiteral("Url"));
        return livePath(stored, QFileInfo(store->Path()).path() + u'/');
    }
    return stored;
}

Url::Url() { modMain::RegisterLibrary(); }

Url::Url(LibraryRegistered) {}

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
    if (!r) return;
    Init(r->sourceType_, r->value_);
    asRead_ = r->asRead_;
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
    DataProvider& provider = *providerOf(vAnyArg);
    const QString stored = asRead_.written(
        value_, [&](const QString& text) { return liveLocation(text, sourceType_, provider); },
        [&] { return storedLocation(value_, sourceType_, provider); });
    op->WriteProperty(QStringLiteral("0"), pw::Variant(sourceType_));
    op->WriteProperty(QStringLiteral("1"), pw::Variant(stored));
}

void Url::ReadProperties(pw::Ref<pw::IProperties>& op, pw::Variant& vAnyArg)
{
    readLong(op, QStringLiteral("0"), sourceType_);
    QString stored = value_;
    try {
        pw::Variant holder;
        const pw::Variant* v = op->FindProperty(QStringLiteral("1"), holder);
        stored = v ? v->toString() : QString();
    } catch (const pw::Error&) {
    }
    // Raises 91 for a package-relative value with no store open, which
    // fails the enclosing read.
    // Most Urls hold no value, and an empty one asks no provider.
    value_ = stored.isEmpty() ? stored : liveLocation(stored, sourceType_, *providerOf(vAnyArg));
    asRead_.remember(stored, value_);
}

const pw::MemberTable* Url::memberTable() const
{
    using pw::bind::member;
    static const pw::MemberTable& table = pw::permanentTable(pw::MemberTable()
                                                                 .get("SourceType", member(&Url::SourceType))
                                                                 .let("SourceType", member(&Url::LetSourceType))
                                                                 .get("value", member(&Url::value))
                                                                 .let("value", member(&Url::Letvalue))
                                                                 .method("SetValue", member(&Url::SetValue))
                                                                 .method("Rebirth", member(&Url::Rebirth))
                                                                 .method("Clone", member(&Url::Clone))
                                                                 .method("Equals", member(&Url::Equals)));
    return &table;
}

}  // namespace sheetcraft
