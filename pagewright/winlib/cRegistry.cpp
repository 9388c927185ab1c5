#include "pagewright/winlib/cRegistry.h"

#include <QProcessEnvironment>
#include "platform/Error.h"
#include "platform/desktop/FileAssociations.h"
#include "platform/desktop/Settings.h"

#include <QFileInfo>

namespace pagewright {

namespace {

using pw::desktop::SettingsFile;
using pw::desktop::StoredValue;

const QString& registrySource()
{
    static const QString source = QStringLiteral("pagewright.cRegistry");
    return source;
}

[[noreturn]] void raiseRegistry(int32_t number, const QString& description)
{
    pw::raise(number, registrySource(), description);
}

QString hiveText(int32_t hive) { return QString::number(hive); }

uint32_t SwapBytes(uint32_t value)
{
    return (value >> 24) | ((value >> 8) & 0xFF00u) | ((value << 8) & 0xFF0000u) | (value << 24);
}

// A "%" and a further "%" that starts at least two characters after it.
bool holdsExpandableReference(const QString& text)
{
    const qsizetype first = text.indexOf(u'%');
    return first >= 0 && text.indexOf(u'%', first + 2) >= 0;
}

// The value as the description shows it; a value with no text form shows nothing.
QString registryValueText(const pw::Variant& value)
{
    try {
        return value.toString();
    } catch (const pw::Error&) {
        return {};
    }
}

// Blanks only, as the forms runtime's Trim.
QString trimRegistryBlanks(const QString& text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && text.at(start) == u' ') ++start;
    while (end > start && text.at(end - 1) == u' ') --end;
    return text.mid(start, end - start);
}

pw::Array registryNameArray(const QStringList& names)
{
    if (names.isEmpty()) return pw::Array(pw::vt::String);
    pw::Array array = pw::Array::sized(pw::vt::String, 1, static_cast<int32_t>(names.size()));
    for (int32_t i = 0; i < names.size(); ++i) array.set(i + 1, pw::Variant(names.at(i)));
    return array;
}

QString registryStoredText(const SettingsFile& hive, const QString& key)
{
    const std::optional<StoredValue> v = hive.value(key, {});
    return v ? v->text : QString();
}

// The freedesktop form of every type the classes root holds for this
// program (whose open command is the quoted path's), with the verbs any of
// them offers.
void writeFreedesktopAssociations(const QString& quotedPath)
{
    const SettingsFile hive = *pw::desktop::hiveFile(HKEY_CLASSES_ROOT);
    QString program = quotedPath;
    if (program.startsWith(u'"')) program.remove(0, 1);
    if (program.endsWith(u'"')) program.chop(1);
    pw::desktop::associations::ProgramAssociation association;
    association.programPath = QFileInfo(program).absoluteFilePath();

    struct KnownVerb {
        const char* name;
        const char* key;
        const char* option;
    };
    static constexpr KnownVerb kVerbs[] = {{"print", "print", "/p"}, {"new", "new", "/n"}, {"install", "add", "/a"}};
    bool offered[std::size(kVerbs)] = {};
    std::vector<pw::desktop::associations::Verb> verbs(std::size(kVerbs));

    for (const QString& key : hive.subkeyNames({})) {
        if (!key.startsWith(u'.')) continue;
        const QString className = registryStoredText(hive, key);
        if (className.isEmpty()) continue;
        const QString shell = className + QStringLiteral("\\shell\\");
        if (registryStoredText(hive, shell + QStringLiteral("open\\command")) != quotedPath + QStringLiteral(" \"%1\""))
            continue;
        QString icon = registryStoredText(hive, className + QStringLiteral("\\DefaultIcon"));
        if (icon.startsWith(quotedPath + u',')) icon.clear();  // an index names the program's own icon
        association.types.push_back({key.mid(1), registryStoredText(hive, className), icon});
        for (size_t i = 0; i < std::size(kVerbs); ++i) {
            const QString verbKey = shell + QLatin1StringView(kVerbs[i].key);
            if (offered[i] || !hive.keyExists(verbKey)) continue;
            offered[i] = true;
            verbs[i] = {QLatin1StringView(kVerbs[i].name), registryStoredText(hive, verbKey),
                        QLatin1StringView(kVerbs[i].option)};
        }
    }
    for (size_t i = 0; i < std::size(kVerbs); ++i)
        if (offered[i]) association.verbs.push_back(verbs[i]);
    pw::desktop::associations::write(association);
}

}  // namespace

QString ExpandEnvironmentText(const QString& text)
{
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    QString out;
    qsizetype i = 0;
    while (i < text.size()) {
        if (text.at(i) != u'%') {
            out += text.at(i++);
            continue;
        }
        const qsizetype close = text.indexOf(u'%', i + 1);
        if (close < 0) {
            out += text.mid(i);
            break;
        }
        const QString name = text.mid(i + 1, close - i - 1);
        if (!name.isEmpty() && environment.contains(name)) {
            out += environment.value(name);
            i = close + 1;
        } else {
            // The closing "%" may open the next reference.
            out += text.mid(i, close - i);
            i = close;
        }
    }
    return out;
}

bool cRegistry::KeyExists() const
{
    const std::optional<SettingsFile> hive = pw::desktop::hiveFile(classKey_);
    return hive && hive->keyExists(sectionKey_);
}

bool cRegistry::CreateKey()
{
    std::optional<SettingsFile> hive = pw::desktop::hiveFile(classKey_);
    if (!hive || !hive->createKey(sectionKey_))
        raiseRegistry(regerr::kKeyFailed, QStringLiteral("Failed to create registry Key: '") + sectionKey_);
    return true;
}

bool cRegistry::DeleteKey()
{
    std::optional<SettingsFile> hive = pw::desktop::hiveFile(classKey_);
    if (!hive || !hive->deleteKey(sectionKey_))
        raiseRegistry(regerr::kKeyFailed, QStringLiteral("Failed to delete registry Key: '") + hiveText(classKey_) +
                                              QStringLiteral("',Section: '") + sectionKey_);
    return true;
}

bool cRegistry::DeleteValue()
{
    std::optional<SettingsFile> hive = pw::desktop::hiveFile(classKey_);
    if (!hive || !hive->keyExists(sectionKey_))
        raiseRegistry(regerr::kKeyFailed, QStringLiteral("Failed to open key '") + hiveText(classKey_) +
                                              QStringLiteral("',Section: '") + sectionKey_ +
                                              QStringLiteral("' for delete access"));
    if (!hive->deleteValue(sectionKey_, valueKey_))
        raiseRegistry(regerr::kKeyFailed, QStringLiteral("Failed to delete registry Key: '") + hiveText(classKey_) +
                                              QStringLiteral("',Section: '") + sectionKey_ +
                                              QStringLiteral("',Key: '") + valueKey_);
    return true;
}

pw::Variant cRegistry::Value()
{
    const std::optional<SettingsFile> hive = pw::desktop::hiveFile(classKey_);
    const std::optional<StoredValue> stored = hive ? hive->value(sectionKey_, valueKey_) : std::nullopt;
    if (!stored) return default_;
    valueType_ = static_cast<int32_t>(stored->type);
    switch (valueType_) {
        case REG_SZ:
        case REG_MULTI_SZ: return pw::Variant(stored->text);
        case REG_EXPAND_SZ: return pw::Variant(ExpandEnvironmentText(stored->text));
        case REG_DWORD: return pw::Variant(static_cast<int32_t>(stored->number));
        case REG_DWORD_BIG_ENDIAN: return pw::Variant(static_cast<int32_t>(SwapBytes(stored->number)));
        default: return pw::Variant::fromBytes(stored->bytes);
    }
}

void cRegistry::LetValue(const pw::Variant& value)
{
    const auto failure = [&] {
        return QStringLiteral("Failed to set registry value Key: '") + hiveText(classKey_) +
               QStringLiteral("',Section: '") + sectionKey_ + QStringLiteral("',Key: '") + valueKey_ +
               QStringLiteral("' to value: '") + registryValueText(value) + u'\'';
    };
    std::optional<SettingsFile> hive = pw::desktop::hiveFile(classKey_);
    if (!hive || !hive->createKey(sectionKey_)) raiseRegistry(regerr::kKeyFailed, failure());

    bool written = false;
    switch (valueType_) {
        case REG_SZ:
        case REG_EXPAND_SZ: {
            const QString text = value.toString();
            const uint32_t type =
                holdsExpandableReference(text) ? pw::desktop::regtype::kExpandSz : pw::desktop::regtype::kSz;
            written = hive->setValue(sectionKey_, valueKey_, StoredValue::fromText(text, type));
            break;
        }
        case REG_BINARY:
            if (!value.isByteArray()) pw::raise(regerr::kKeyFailed);
            written = hive->setValue(sectionKey_, valueKey_, StoredValue::fromBytes(value.toBytes()));
            break;
        case REG_DWORD:
        case REG_DWORD_BIG_ENDIAN:
            // Only a 16- or 32-bit integer has a 32-bit value; anything else is a
            // failed write, never a silent success.
            if (value.type() == pw::vt::Integer || value.type() == pw::vt::Long)
                written = hive->setValue(sectionKey_, valueKey_,
                                         StoredValue::fromNumber(static_cast<uint32_t>(value.toLong())));
            break;
        default: break;  // invalid data
    }
    if (!written) raiseRegistry(regerr::kSetValueFailed, failure());
}

bool cRegistry::EnumerateValues(pw::Array& names, int32_t& count) const
{
    const std::optional<SettingsFile> hive = pw::desktop::hiveFile(classKey_);
    const QStringList found = hive ? hive->valueNames(sectionKey_) : QStringList();
    names = registryNameArray(found);
    count = static_cast<int32_t>(found.size());
    return true;
}

bool cRegistry::EnumerateSections(pw::Array& names, int32_t& count) const
{
    const std::optional<SettingsFile> hive = pw::desktop::hiveFile(classKey_);
    QStringList found = hive ? hive->subkeyNames(sectionKey_) : QStringList();
    for (QString& name : found) name = name.section(QChar(0), 0, 0);
    names = registryNameArray(found);
    count = static_cast<int32_t>(found.size());
    return true;
}

void cRegistry::SetClassValue(const pw::Variant& value)
{
    classKey_ = HKEY_CLASSES_ROOT;
    LetValue(value);
    const QString section = sectionKey_;
    classKey_ = HKEY_LOCAL_MACHINE;
    sectionKey_ = QStringLiteral("SOFTWARE\\Classes\\") + section;
    LetValue(value);
    sectionKey_ = section;
}

void cRegistry::CreateEXEAssociation(const QString& programPath, const QString& className,
                                     const QString& classDescription, const QString& extension,
                                     const QString& openVerbText, bool print, const QString& printVerbText,
                                     bool newVerb, const QString& newVerbText, bool install,
                                     const QString& installVerbText, int32_t iconIndex, const QString& iconPath)
{
    QString quoted = trimRegistryBlanks(programPath);
    if (!quoted.startsWith(u'"')) quoted.prepend(u'"');
    if (!quoted.endsWith(u'"')) quoted.append(u'"');
    const auto command = [&](const char* option) {
        return quoted + (option ? QStringLiteral(" ") + QLatin1StringView(option) : QString()) +
               QStringLiteral(" \"%1\"");
    };
    const auto write = [&](const QString& section, const QString& text) {
        sectionKey_ = section;
        valueKey_.clear();
        SetClassValue(pw::Variant(text));
    };
    const auto orDefault = [](const QString& text, const QString& fallback) {
        return text.isEmpty() ? fallback : text;
    };

    valueType_ = REG_SZ;
    const QString shell = className + QStringLiteral("\\shell\\");
    write(u'.' + extension, className);
    write(className, classDescription);
    write(shell + QStringLiteral("open"), orDefault(openVerbText, QStringLiteral("&Open")));
    write(shell + QStringLiteral("open\\command"), command(nullptr));
    if (print) {
        write(shell + QStringLiteral("print"), orDefault(printVerbText, QStringLiteral("&Print")));
        write(shell + QStringLiteral("print\\command"), command("/p"));
    }
    if (install) {
        write(shell + QStringLiteral("add"), orDefault(installVerbText, QStringLiteral("&Install ") + extension));
        write(shell + QStringLiteral("add\\command"), command("/a"));
    }
    if (newVerb) {
        write(shell + QStringLiteral("new"), orDefault(newVerbText, QStringLiteral("&New")));
        write(shell + QStringLiteral("new\\command"), command("/n"));
    }
    if (iconIndex >= 0) write(className + QStringLiteral("\\DefaultIcon"), quoted + u',' + QString::number(iconIndex));
    if (!iconPath.isEmpty()) write(className + QStringLiteral("\\DefaultIcon"), iconPath);
    writeFreedesktopAssociations(quoted);
}

void cRegistry::CreateAdditionalEXEAssociations(const QString& className, const pw::Variant& items)
{
    const QString invalid =
        QStringLiteral("Invalid parameter list passed to CreateAdditionalEXEAssociations - expected Name/Text/Command");
    if (!items.isArray() || !items.array().isSized()) raiseRegistry(regerr::kInvalidAssociationList, invalid);
    const pw::Array& list = items.array();
    const int64_t count = int64_t(list.ubound()) + 1;
    if (count % 3 != 0) raiseRegistry(regerr::kInvalidAssociationList, invalid);

    sectionKey_ = className;
    if (!KeyExists())
        raiseRegistry(regerr::kClassNotDefined,
                      QStringLiteral("Error - attempt to create additional associations before class defined."));
    for (int32_t i = 0; i < count; i += 3) {
        valueType_ = REG_SZ;
        const QString verb = className + QStringLiteral("\\shell\\") + list.get(i).toString();
        sectionKey_ = verb;
        valueKey_.clear();
        SetClassValue(list.get(i + 1));
        sectionKey_ = verb + QStringLiteral("\\command");
        valueKey_.clear();
        SetClassValue(list.get(i + 2));
    }
}

}  // namespace pagewright
