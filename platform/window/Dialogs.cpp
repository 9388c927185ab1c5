#include "platform/window/Dialogs.h"

#include "platform/StdFont.h"
#include "platform/window/HostWindow.h"
#include "platform/window/WidgetHost.h"

#include <QAbstractFileIconProvider>
#include <QCheckBox>
#include <QColorDialog>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QGridLayout>
#include <QIconEngine>
#include <QImageReader>
#include <QInputDialog>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPainter>
#include <QRegularExpression>
#include <algorithm>

namespace pw::window::dialogs {

namespace {

QString& heldProgramTitle()
{
    static QString title;
    return title;
}

QString titleOrProgram(const QString& title) { return title.isEmpty() ? programTitle() : title; }

// A picture's thumbnail as an icon: the file is read where the file list
// asks (its gatherer thread), the pixmap made where the icon is painted.
class ThumbnailIconEngine final : public QIconEngine {
public:
    explicit ThumbnailIconEngine(QImage image) : image_(std::move(image)) {}
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override
    {
        const QImage scaled = image_.scaled(rect.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
        painter->drawImage(
            QPoint(rect.x() + (rect.width() - scaled.width()) / 2, rect.y() + (rect.height() - scaled.height()) / 2),
            scaled);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        QImage canvas(size, QImage::Format_ARGB32_Premultiplied);
        canvas.fill(Qt::transparent);
        QPainter painter(&canvas);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        painter.end();
        return QPixmap::fromImage(canvas);
    }
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        return image_.size().scaled(size, Qt::KeepAspectRatio);
    }
    QIconEngine* clone() const override { return new ThumbnailIconEngine(image_); }

private:
    QImage image_;
};

// Thumbnails of picture files for the file list's icon view.
class ThumbnailIconProvider final : public QAbstractFileIconProvider {
public:
    static constexpr int kSide = 64;
    QIcon icon(const QFileInfo& info) const override
    {
        if (info.isFile()) {
            QImageReader reader(info.absoluteFilePath());
            const QSize size = reader.size();
            if (reader.canRead() && size.isValid()) {
                reader.setScaledSize(size.scaled(kSide, kSide, Qt::KeepAspectRatio));
                QImage image = reader.read();
                if (!image.isNull()) return QIcon(new ThumbnailIconEngine(std::move(image)));
            }
        }
        return QAbstractFileIconProvider::icon(info);
    }
    using QAbstractFileIconProvider::icon;
};

void applyDialogFilter(QFileDialog& dialog, const std::vector<FilterPair>& pairs, int index)
{
    if (pairs.empty()) return;
    const QStringList filters = qtNameFilters(pairs);
    dialog.setNameFilters(filters);
    if (index >= 1 && index <= filters.size()) dialog.selectNameFilter(filters.at(index - 1));
}

int chosenFilterIndex(const QFileDialog& dialog)
{
    return static_cast<int>(dialog.nameFilters().indexOf(dialog.selectedNameFilter())) + 1;
}

// The save chooser: the rule runs when a name is confirmed, its question
// over the chooser, which stays open after a No.
class SaveChooser final : public QFileDialog {
public:
    SaveChooser(QWidget* parent, SaveRequest request)
        : QFileDialog(parent, request.title, request.folder), request_(std::move(request))
    {
        setOption(QFileDialog::DontUseNativeDialog);
        // The question is asked here, about the final name.
        setOption(QFileDialog::DontConfirmOverwrite);
        setAcceptMode(QFileDialog::AcceptSave);
        setFileMode(QFileDialog::AnyFile);
        applyDialogFilter(*this, parseFilter(request_.filter), request_.filterIndex);
        if (!request_.fileName.isEmpty()) selectFile(request_.fileName);
    }

    void accept() override
    {
        const QStringList files = selectedFiles();
        if (files.isEmpty() || QFileInfo(files.first()).isDir()) return QFileDialog::accept();
        std::optional<SaveResult> confirmed =
            confirmSaveName(request_, files.first(), chosenFilterIndex(*this), [this](const QString& question) {
                QMessageBox box(QMessageBox::Warning, windowTitle(), question, QMessageBox::Yes | QMessageBox::No,
                                this);
                box.setDefaultButton(QMessageBox::No);
                return box.exec() == QMessageBox::Yes;
            });
        if (!confirmed) return;
        result_ = std::move(*confirmed);
        QFileDialog::accept();
    }

    const SaveResult& result() const { return result_; }

private:
    SaveRequest request_;
    SaveResult result_;
};

class QtDialogService final : public DialogService {
public:
    Answer messageBox(const QString& text, const QString& title, Buttons buttons, Icon icon, int32_t owner) override
    {
        static const QMessageBox::Icon icons[] = {QMessageBox::NoIcon, QMessageBox::Information, QMessageBox::Question,
                                                  QMessageBox::Warning, QMessageBox::Critical};
        QMessageBox::StandardButtons standard = QMessageBox::Ok;
        switch (buttons) {
            case Buttons::Ok: standard = QMessageBox::Ok; break;
            case Buttons::OkCancel: standard = QMessageBox::Ok | QMessageBox::Cancel; break;
            case Buttons::YesNo: standard = QMessageBox::Yes | QMessageBox::No; break;
            case Buttons::YesNoCancel: standard = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel; break;
        }
        QMessageBox box(icons[static_cast<int>(icon)], titleOrProgram(title), text, standard, ownerWidget(owner));
        switch (box.exec()) {
            case QMessageBox::Ok: return Answer::Ok;
            case QMessageBox::Yes: return Answer::Yes;
            case QMessageBox::No: return Answer::No;
            default:
                return buttons == Buttons::YesNo ? Answer::No : buttons == Buttons::Ok ? Answer::Ok : Answer::Cancel;
        }
    }

    std::optional<QString> inputBox(const QString& prompt, const QString& title, const QString& text, bool masked,
                                    int32_t owner) override
    {
        QInputDialog dialog(ownerWidget(owner));
        dialog.setWindowTitle(titleOrProgram(title));
        dialog.setLabelText(prompt);
        dialog.setInputMode(QInputDialog::TextInput);
        dialog.setTextEchoMode(masked ? QLineEdit::Password : QLineEdit::Normal);
        dialog.setTextValue(text);
        if (dialog.exec() != QDialog::Accepted) return std::nullopt;
        return dialog.textValue();
    }

    OpenResult open(const OpenRequest& request) override
    {
        ThumbnailIconProvider thumbnails;  // outlives the dialog
        QFileDialog dialog(ownerWidget(request.owner), request.title, request.folder);
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(request.multiSelect ? QFileDialog::ExistingFiles
                           : request.mustExist ? QFileDialog::ExistingFile
                                               : QFileDialog::AnyFile);
        applyDialogFilter(dialog, parseFilter(request.filter), request.filterIndex);
        if (!request.fileName.isEmpty()) dialog.selectFile(request.fileName);
        QCheckBox* readOnly = nullptr;
        if (request.showReadOnly) {
            readOnly = new QCheckBox(QStringLiteral("以只读方式打开"), &dialog);
            readOnly->setChecked(request.readOnly);
            if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout()))
                grid->addWidget(readOnly, grid->rowCount(), 0, 1, -1);
        }
        if (request.view == FileView::Thumbnails) {
            dialog.setIconProvider(&thumbnails);
            dialog.setViewMode(QFileDialog::List);
            if (auto* list = dialog.findChild<QListView*>(QStringLiteral("listView"))) {
                list->setViewMode(QListView::IconMode);
                list->setIconSize(QSize(ThumbnailIconProvider::kSide, ThumbnailIconProvider::kSide));
                list->setGridSize(QSize(ThumbnailIconProvider::kSide + 32, ThumbnailIconProvider::kSide + 32));
                list->setWordWrap(true);
            }
        }
        OpenResult result;
        if (dialog.exec() != QDialog::Accepted) return result;
        result.files = dialog.selectedFiles();
        result.filterIndex = chosenFilterIndex(dialog);
        result.readOnly = readOnly && readOnly->isChecked();
        return result;
    }

    SaveResult save(const SaveRequest& request) override
    {
        SaveChooser dialog(ownerWidget(request.owner), request);
        if (dialog.exec() != QDialog::Accepted) return {};
        return dialog.result();
    }

    std::optional<QString> folder(const QString& title, int32_t owner) override
    {
        QFileDialog dialog(ownerWidget(owner), title.isEmpty() ? QStringLiteral("Select a folder.") : title);
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        dialog.setFileMode(QFileDialog::Directory);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
        return dialog.selectedFiles().first();
    }

    ColorResult color(QRgb initial, const std::array<QRgb, 16>& custom, int32_t owner) override
    {
        // Qt keeps custom colours for the whole process: the caller's are
        // put in before and read back after.
        for (int i = 0; i < 16; ++i) QColorDialog::setCustomColor(i, QColor::fromRgb(custom[size_t(i)]));
        QColorDialog dialog(QColor::fromRgb(initial), ownerWidget(owner));
        dialog.setOption(QColorDialog::DontUseNativeDialog);
        ColorResult result;
        if (dialog.exec() == QDialog::Accepted) result.color = dialog.selectedColor().rgb();
        for (int i = 0; i < 16; ++i) result.custom[size_t(i)] = QColorDialog::customColor(i).rgb();
        return result;
    }

    Ref<StdFont> font(const Ref<StdFont>& initial, int32_t owner) override
    {
        QFont start;
        if (initial) {
            start.setFamily(initial->Name());
            start.setPointSizeF(initial->Size());
            start.setWeight(static_cast<QFont::Weight>(std::clamp<int>(initial->Weight(), 1, 1000)));
            start.setItalic(initial->Italic());
            start.setUnderline(initial->Underline());
            start.setStrikeOut(initial->Strikethrough());
        }
        QFontDialog dialog(start, ownerWidget(owner));
        dialog.setOption(QFontDialog::DontUseNativeDialog);
        if (dialog.exec() != QDialog::Accepted) return {};
        const QFont chosen = dialog.selectedFont();
        Ref<StdFont> font = initial ? initial->Clone() : makeRef<StdFont>();
        font->LetName(chosen.family());
        font->LetSize(chosen.pointSizeF());
        font->LetWeight(static_cast<int16_t>(chosen.weight()));
        font->LetItalic(chosen.italic());
        font->LetUnderline(chosen.underline());
        font->LetStrikethrough(chosen.strikeOut());
        return font;
    }
};

std::shared_ptr<DialogService>& installedDialogService()
{
    static std::shared_ptr<DialogService> service = std::make_shared<QtDialogService>();
    return service;
}

}  // namespace

std::vector<FilterPair> parseFilter(const QString& filter)
{
    std::vector<FilterPair> pairs;
    const QStringList parts = filter.split(u'|');
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) pairs.push_back({parts[i], parts[i + 1]});
    return pairs;
}

namespace {

// The description's text before its last parentheses when these list the
// pair's own patterns (in any case, order and separation); otherwise the
// whole description and a blank.
QString textBeforeOwnPatterns(const QString& description, const QStringList& patterns)
{
    static const QRegularExpression shown(QStringLiteral("^(.*)\\(([^()]*)\\)\\s*$"));
    static const QRegularExpression separators(QStringLiteral("[;,\\s]+"));
    const auto key = [](QStringList list) {
        for (QString& s : list) s = s.toLower();
        list.sort();
        list.removeDuplicates();
        return list;
    };
    const QRegularExpressionMatch m = shown.match(description);
    if (m.hasMatch() && !patterns.isEmpty() &&
        key(m.captured(2).split(separators, Qt::SkipEmptyParts)) == key(patterns))
        return m.captured(1);
    return description + u' ';
}

}  // namespace

QStringList qtNameFilters(const std::vector<FilterPair>& pairs)
{
    QStringList filters;
    for (const FilterPair& p : pairs) {
        const QStringList patterns = p.patterns.split(u';', Qt::SkipEmptyParts);
        // Qt reads the patterns, blank-separated, from the last parentheses
        // of a filter; a description that shows them already is not given
        // them a second time.
        filters << QStringLiteral("%1(%2)").arg(textBeforeOwnPatterns(p.description, patterns), patterns.join(u' '));
    }
    return filters;
}

QString pairExtension(const std::vector<FilterPair>& pairs, int index)
{
    if (index < 1 || index > static_cast<int>(pairs.size())) return {};
    const QString first = pairs[size_t(index - 1)].patterns.section(u';', 0, 0);
    const qsizetype dot = first.indexOf(u'.');
    if (dot < 0) return {};
    const QString extension = first.mid(dot);
    return extension == QLatin1StringView(".*") ? QString() : extension;
}

QString withExtension(const QString& name, const QString& extension)
{
    if (extension.isEmpty() || name.endsWith(extension, Qt::CaseInsensitive)) return name;
    return name + extension;
}

std::optional<SaveResult> confirmSaveName(const SaveRequest& request, const QString& typed, int filterIndex,
                                          const std::function<bool(const QString& question)>& replace)
{
    SaveResult result;
    result.typed = typed;
    result.filterIndex = filterIndex;
    result.file = withExtension(typed, pairExtension(parseFilter(request.filter), filterIndex));
    if (request.overwritePrompt && QFileInfo::exists(result.file)) {
        const QString question =
            QStringLiteral("%1 已存在。\n要替换它吗？").arg(QFileInfo(result.file).fileName());
        if (!replace(question)) return std::nullopt;
    }
    return result;
}

QWidget* ownerWidget(int32_t owner)
{
    if (owner == 0 || owner == -1) return nullptr;
    const std::shared_ptr<HostWindow> window = HostWindow::find(static_cast<Handle>(owner));
    const auto* host = dynamic_cast<const WidgetHost*>(window.get());
    return host ? host->widget() : nullptr;
}

void setProgramTitle(const QString& title) { heldProgramTitle() = title; }

QString programTitle()
{
    const QString& title = heldProgramTitle();
    return title.isEmpty() ? QCoreApplication::applicationName() : title;
}

DialogService& service() { return *installedDialogService(); }

void install(std::shared_ptr<DialogService> service)
{
    installedDialogService() = service ? std::move(service) : std::make_shared<QtDialogService>();
}

void reset() { install(nullptr); }

}  // namespace pw::window::dialogs
