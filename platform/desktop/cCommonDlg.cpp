#include "platform/desktop/cCommonDlg.h"

#include "platform/Binding.h"
#include "platform/OleColor.h"
#include "platform/window/Dialogs.h"

#include <QDir>
#include <QFileInfo>
#include <atomic>
#include <mutex>

namespace pw::desktop {

namespace {

namespace dialogs = pw::window::dialogs;

std::mutex commonDlgMutex;
std::function<QString()>& usersFolderSource()
{
    static std::function<QString()> source;
    return source;
}

std::atomic<int32_t> dialogViewCommand{1};

QRgb rgbOfColorRef(uint32_t c) { return qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }
uint32_t colorRefOfRgb(QRgb c) { return uint32_t(qRed(c)) | (uint32_t(qGreen(c)) << 8) | (uint32_t(qBlue(c)) << 16); }

// The chosen pair as description, zero character, pattern; "" without one.
QString chosenPairText(const QString& filter, int index)
{
    const std::vector<dialogs::FilterPair> pairs = dialogs::parseFilter(filter);
    if (index < 1 || index > static_cast<int>(pairs.size())) return {};
    const dialogs::FilterPair& p = pairs[size_t(index - 1)];
    return p.description + QChar(0) + p.patterns;
}

// The folder of the first file with its trailing separator, and the names.
// The root folder is "/" itself: no separator is doubled.
void splitChosenFiles(const QStringList& files, QString& folder, QString& names)
{
    const QString first = files.first();
    folder = first.left(first.lastIndexOf(u'/') + 1);
    QStringList titles;
    for (const QString& f : files) titles << f.mid(f.lastIndexOf(u'/') + 1);
    names = titles.join(QChar(0));
}

}  // namespace

void installUsersFolderSource(std::function<QString()> source)
{
    std::lock_guard lock(commonDlgMutex);
    usersFolderSource() = std::move(source);
}

QString defaultDialogFolder()
{
    std::function<QString()> source;
    {
        std::lock_guard lock(commonDlgMutex);
        source = usersFolderSource();
    }
    const QString folder = source ? source() : QString();
    return folder.isEmpty() ? QDir::homePath() : folder;
}

cCommonDlg::cCommonDlg()
{
    SetOSVersion();
    for (int i = 0; i < 16; ++i) customColors_[size_t(i)] = systemColor(i).value_or(0);
}

cCommonDlg::~cCommonDlg() = default;

void cCommonDlg::SetOSVersion() { openRecordSize_ = IsWin2000Plus() ? 88 : 76; }

bool cCommonDlg::VBGetOpenFileName(QString& sPath, QString& sFileTitles, bool FileMustExist, bool MultiSelect,
                                   bool& ReadOnly, bool HideReadOnly, QString& Filter, int32_t& FilterIndex,
                                   const QString& InitDir, const QString& DlgTitle, const QString&, int32_t Owner,
                                   int32_t& Flags, bool, int32_t lShInitView)
{
    int32_t flags = Flags & ~(ofn::kEnableHook | ofn::kEnableTemplate);
    if (FileMustExist) flags |= ofn::kFileMustExist;
    if (MultiSelect) flags |= ofn::kAllowMultiSelect;
    if (ReadOnly) flags |= ofn::kReadOnly;
    if (HideReadOnly) flags |= ofn::kHideReadOnly;

    dialogs::OpenRequest request;
    request.title = DlgTitle;
    request.filter = Filter;
    request.filterIndex = FilterIndex;
    request.folder = InitDir.isEmpty() ? defaultDialogFolder() : InitDir;
    request.fileName = sPath;
    request.multiSelect = MultiSelect;
    request.mustExist = FileMustExist;
    request.showReadOnly = !HideReadOnly;
    request.readOnly = ReadOnly;
    request.owner = Owner;
    if (lShInitView != 1) {
        modCommonDlg2::SetDialogViewCommand(lShInitView);
        flags |= ofn::kExplorerHookSizing;
        request.view = dialogs::FileView::Thumbnails;
    }

    const dialogs::OpenResult result = dialogs::service().open(request);
    if (result.files.isEmpty()) {
        sPath.clear();
        sFileTitles.clear();
        Filter.clear();
        Flags = 0;
        FilterIndex = -1;
        return false;
    }
    splitChosenFiles(result.files, sPath, sFileTitles);
    Flags = result.readOnly ? (flags | ofn::kReadOnly) : (flags & ~ofn::kReadOnly);
    FilterIndex = result.filterIndex;
    Filter = chosenPairText(request.filter, result.filterIndex);
    if (result.readOnly) ReadOnly = true;
    return true;
}

bool cCommonDlg::VBGetSaveFileName(QString& FileName, QString& FileTitle, bool OverWritePrompt, QString& Filter,
                                   int32_t& FilterIndex, const QString& InitDir, const QString& DlgTitle,
                                   const QString&, int32_t Owner, int32_t& Flags, bool& bOutOverWrite)
{
    int32_t flags = (Flags & ~(ofn::kEnableHook | ofn::kEnableTemplate)) | ofn::kHideReadOnly;
    if (OverWritePrompt) flags |= ofn::kOverwritePrompt;
    dialogs::SaveRequest request;
    request.title = DlgTitle;
    request.filter = Filter;
    request.filterIndex = FilterIndex;
    request.folder = InitDir;
    request.fileName = FileName;
    request.overwritePrompt = OverWritePrompt;
    request.owner = Owner;

    const dialogs::SaveResult result = dialogs::service().save(request);
    if (result.file.isEmpty()) {
        FileName.clear();
        FileTitle.clear();
        Filter.clear();
        Flags = 0;
        FilterIndex = 0;
        return false;
    }
    const QString extension = dialogs::pairExtension(dialogs::parseFilter(request.filter), result.filterIndex);
    // True when the typed name had the pair's extension; otherwise (also for
    // "*.*", which has none) whether the file of the final name exists.
    bOutOverWrite = (!extension.isEmpty() && result.typed.endsWith(extension, Qt::CaseInsensitive)) ||
                    QFileInfo::exists(result.file);
    FileName = result.file;
    FileTitle = QFileInfo(result.file).fileName();
    Flags = flags;
    FilterIndex = result.filterIndex;
    Filter = chosenPairText(request.filter, result.filterIndex);
    return true;
}

QString cCommonDlg::VBGetDirectory(const QString& sTitle, int32_t lhWnd)
{
    return dialogs::service().folder(sTitle, lhWnd).value_or(QString());
}

bool cCommonDlg::VBChooseColor(int32_t& Color, bool, bool, bool, int32_t Owner, const Variant&)
{
    std::array<QRgb, 16> custom{};
    for (size_t i = 0; i < 16; ++i) custom[i] = rgbOfColorRef(customColors_[i]);
    const dialogs::ColorResult result =
        dialogs::service().color(rgbOfColorRef(static_cast<uint32_t>(Color)), custom, Owner);
    for (size_t i = 0; i < 16; ++i) customColors_[i] = colorRefOfRgb(result.custom[i]);
    if (!result.color) {
        Color = -1;
        return false;
    }
    Color = static_cast<int32_t>(colorRefOfRgb(*result.color));
    return true;
}

namespace {

// A by-reference argument of a late-bound call: read, then written back.
template <class T>
struct CommonDlgByRef {
    Variant& slot;
    T value;
    explicit CommonDlgByRef(Variant& v) : slot(v), value(read(v)) {}
    ~CommonDlgByRef() { slot = Variant(value); }
    static T read(const Variant& v)
    {
        if (v.isMissing() || v.isEmpty()) return T{};
        if constexpr (std::is_same_v<T, QString>)
            return v.toString();
        else if constexpr (std::is_same_v<T, bool>)
            return v.toBool();
        else
            return v.toLong();
    }
};

Variant& commonDlgArg(Args& args, size_t i)
{
    if (args.size() <= i) args.resize(i + 1, Variant::missing());
    return args[i];
}

template <class T>
T commonDlgValue(Args& args, size_t i, T fallback = {})
{
    const Variant& v = commonDlgArg(args, i);
    return v.isMissing() ? fallback : CommonDlgByRef<T>::read(v);
}

}  // namespace

const MemberTable* cCommonDlg::memberTable() const
{
    static const MemberTable& table = permanentTable(
        MemberTable()
            .method("VBGetOpenFileName",
                    [](Object& self, Args& a) -> Variant {
                        CommonDlgByRef<QString> path(commonDlgArg(a, 0)), titles(commonDlgArg(a, 1)),
                            filter(commonDlgArg(a, 6));
                        CommonDlgByRef<bool> readOnly(commonDlgArg(a, 4));
                        CommonDlgByRef<int32_t> index(commonDlgArg(a, 7)), flags(commonDlgArg(a, 12));
                        const bool chosen = bind::objectAs<cCommonDlg>(self).VBGetOpenFileName(
                            path.value, titles.value, commonDlgValue<bool>(a, 2), commonDlgValue<bool>(a, 3),
                            readOnly.value, commonDlgValue<bool>(a, 5), filter.value, index.value,
                            commonDlgValue<QString>(a, 8), commonDlgValue<QString>(a, 9),
                            commonDlgValue<QString>(a, 10), commonDlgValue<int32_t>(a, 11, -1), flags.value,
                            commonDlgValue<bool>(a, 13), commonDlgValue<int32_t>(a, 14, 1));
                        return Variant(chosen);
                    })
            .method("VBGetSaveFileName",
                    [](Object& self, Args& a) -> Variant {
                        CommonDlgByRef<QString> name(commonDlgArg(a, 0)), title(commonDlgArg(a, 1)),
                            filter(commonDlgArg(a, 3));
                        CommonDlgByRef<int32_t> index(commonDlgArg(a, 4)), flags(commonDlgArg(a, 9));
                        CommonDlgByRef<bool> confirmed(commonDlgArg(a, 10));
                        return Variant(bind::objectAs<cCommonDlg>(self).VBGetSaveFileName(
                            name.value, title.value, commonDlgValue<bool>(a, 2), filter.value, index.value,
                            commonDlgValue<QString>(a, 5), commonDlgValue<QString>(a, 6), commonDlgValue<QString>(a, 7),
                            commonDlgValue<int32_t>(a, 8, -1), flags.value, confirmed.value));
                    })
            .method("VBGetDirectory", bind::member(&cCommonDlg::VBGetDirectory))
            .method("VBChooseColor",
                    [](Object& self, Args& a) -> Variant {
                        CommonDlgByRef<int32_t> color(commonDlgArg(a, 0));
                        return Variant(bind::objectAs<cCommonDlg>(self).VBChooseColor(
                            color.value, commonDlgValue<bool>(a, 1), commonDlgValue<bool>(a, 2),
                            commonDlgValue<bool>(a, 3), commonDlgValue<int32_t>(a, 4, -1)));
                    })
            .method("SetOSVersion", bind::member(&cCommonDlg::SetOSVersion))
            .method("IsWin2000Plus", bind::member(&cCommonDlg::IsWin2000Plus)));
    return &table;
}

namespace modCommonDlg2 {

void SetDialogViewCommand(int32_t command) { dialogViewCommand = command; }
int32_t DialogViewCommand() { return dialogViewCommand; }

}  // namespace modCommonDlg2

namespace modCommonDlg {

namespace {
// The pair chosen last, where the next call starts.
std::atomic<int> showOpenFilterIndex{1};
}  // namespace

QString ShowOpenFile(int32_t Owner, const QString& Title, const QString& Filter, bool MultiSelect,
                     const QString& InitDir)
{
    QStringList parts = Filter.split(QChar(0));
    while (!parts.isEmpty() && parts.last().isEmpty()) parts.removeLast();
    dialogs::OpenRequest request;
    request.title = Title;
    request.filter = parts.join(u'|');
    request.filterIndex = showOpenFilterIndex;
    request.folder = InitDir.isEmpty() ? QDir::homePath() : InitDir;
    request.multiSelect = MultiSelect;
    request.owner = Owner;
    const dialogs::OpenResult result = dialogs::service().open(request);
    if (result.files.isEmpty()) return {};
    if (result.filterIndex >= 1) showOpenFilterIndex = result.filterIndex;
    if (result.files.size() == 1) return result.files.first();
    QString folder;
    QString names;
    splitChosenFiles(result.files, folder, names);
    return folder + QChar(0) + names;
}

}  // namespace modCommonDlg

}  // namespace pw::desktop
