#include "platform/controls/MoreKinds.h"

#include "platform/Binding.h"
#include "platform/Reported.h"
#include "platform/controls/ControlRegistry.h"
#include "platform/controls/ControlState.h"
#include "platform/controls/Form.h"
#include "platform/window/Messages.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QListWidget>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QStorageInfo>
#include <QStyle>
#include <qdrawutil.h>

namespace pw::controls {

void addCommonMembers(MemberTable& table, bool styled);

namespace {

using bind::member;

constexpr int32_t kErrDeviceUnavailable = 68;
constexpr int32_t kErrPathNotFound = 76;

void repaint(WindowedControl& c)
{
    if (QWidget* w = c.widget()) w->update();
}

// A painted property: stored when in range (else 380), then shown.
void letShown(WindowedControl& c, int16_t& field, int16_t value, int32_t low, int32_t high)
{
    checkRange(value, low, high);
    field = value;
    repaint(c);
}

void letShownColor(WindowedControl& c, int32_t& field, int32_t value)
{
    field = checkedColor(value);
    repaint(c);
}

// The pen of a border style (0 none … 6 inside solid) and width.
QPen borderPen(int16_t style, int32_t color, int16_t width)
{
    static const Qt::PenStyle styles[] = {Qt::NoPen,       Qt::SolidLine,      Qt::DashLine, Qt::DotLine,
                                          Qt::DashDotLine, Qt::DashDotDotLine, Qt::SolidLine};
    QPen pen(colorOf(color), width, styles[style]);
    pen.setCapStyle(Qt::FlatCap);
    return pen;
}

}  // namespace

// ---------------------------------------------------------------- Frame

namespace {

// A frame as forms draw one: an etched border whose top runs through the
// middle of the caption and is broken under it (Qt's styles may put the
// caption in a band above the border instead). BorderStyle 0 (flat) draws
// the caption alone.
class FrameBox final : public QGroupBox {
public:
    using QGroupBox::QGroupBox;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const QFontMetrics metrics = fontMetrics();
        const int pad = 2;
        // Padded on both sides, an "&" marking the access key not counted.
        QRect caption;
        if (!title().isEmpty())
            caption = QRect(metrics.averageCharWidth(), 0, metrics.size(Qt::TextShowMnemonic, title()).width() + 2 * pad,
                            metrics.height());
        if (!isFlat()) {
            p.save();
            p.setClipRegion(QRegion(rect()).subtracted(QRegion(caption)));
            qDrawShadeRect(&p, rect().adjusted(0, metrics.height() / 2, 0, 0), palette(), true, 1, 0);
            p.restore();
        }
        if (!caption.isEmpty())
            style()->drawItemText(&p, caption, Qt::AlignCenter | Qt::TextShowMnemonic, palette(), isEnabled(), title(),
                                  QPalette::WindowText);
    }
};

}  // namespace

struct Frame::Data {
    QString caption;
    int16_t borderStyle = 1;
};

Frame::Frame(QWidget* parent, const QString& name)
    : WindowedControl(ControlKind::Frame, new FrameBox(parent), name), d_(std::make_unique<Data>())
{
    widget()->setFocusPolicy(Qt::NoFocus);
}

Frame::~Frame() = default;

QGroupBox* Frame::groupBox() const { return static_cast<QGroupBox*>(widget()); }

Ref<Object> Frame::Controls() const { return controlsOf(widget()); }

QString Frame::Caption() const { return d_->caption; }

void Frame::LetCaption(const QString& value)
{
    d_->caption = value;
    if (QGroupBox* g = groupBox()) g->setTitle(value);
}

int16_t Frame::BorderStyle() const { return d_->borderStyle; }

void Frame::LetBorderStyle(int16_t value)
{
    checkRange(value, 0, 1);
    d_->borderStyle = value;
    if (QGroupBox* g = groupBox()) g->setFlat(value == 0);
}

const MemberTable* Frame::memberTable() const
{
    using T = Frame;
    static const MemberTable& table = permanentTable([] {
        MemberTable t;
        addCommonMembers(t, true);
        t.get("Caption", member(&T::Caption))
            .let("Caption", member(&T::LetCaption))
            .get("BorderStyle", member(&T::BorderStyle))
            .let("BorderStyle", member(&T::LetBorderStyle))
            .get("Controls", member(&T::Controls));
        return t;
    }());
    return &table;
}

// ---------------------------------------------------------------- ScrollBar

namespace {

QScrollBar* newScrollBar(Qt::Orientation orientation, QWidget* parent)
{
    auto* bar = new QScrollBar(orientation, parent);
    bar->setFocusPolicy(Qt::StrongFocus);  // a scroll bar is a tab stop
    return bar;
}

}  // namespace

struct ScrollBar::Data {
    int16_t min = 0, max = 32767, value = 0, smallChange = 1, largeChange = 1;
    int16_t valueAtPress = 0;
};

ScrollBar::ScrollBar(Qt::Orientation orientation, QWidget* parent, const QString& name)
    : WindowedControl(orientation == Qt::Horizontal ? ControlKind::HScrollBar : ControlKind::VScrollBar,
                      newScrollBar(orientation, parent), name),
      d_(std::make_unique<Data>())
{
    QScrollBar* bar = scrollBar();
    applyRange();
    bar->setSingleStep(d_->smallChange);
    bar->setPageStep(d_->largeChange);
    QObject::connect(bar, &QScrollBar::sliderPressed, bar, [this] { d_->valueAtPress = d_->value; });
    QObject::connect(bar, &QScrollBar::valueChanged, bar, [this](int value) {
        d_->value = int16_t(value);
        QScrollBar* b = scrollBar();
        raiseBare(*this, b && b->isSliderDown() ? "Scroll" : "Change");
    });
    // The thumb let go where it was taken: no new value, no Change.
    QObject::connect(bar, &QScrollBar::sliderReleased, bar, [this] {
        if (d_->value != d_->valueAtPress) raiseBare(*this, "Change");
    });
}

ScrollBar::~ScrollBar() = default;

QScrollBar* ScrollBar::scrollBar() const { return static_cast<QScrollBar*>(widget()); }

void ScrollBar::applyRange()
{
    const int16_t low = std::min(d_->min, d_->max), high = std::max(d_->min, d_->max);
    QScrollBar* bar = scrollBar();
    if (!bar) {
        d_->value = std::clamp(d_->value, low, high);
        return;
    }
    // Min above Max: the low end is Max, shown at the far side, and the
    // keys turn with it (a vertical bar's keys are turned already).
    const bool reversed = d_->min > d_->max;
    bar->setInvertedAppearance(reversed);
    bar->setInvertedControls((bar->orientation() == Qt::Vertical) != reversed);
    bar->setRange(low, high);  // a Value outside moves in, with its Change
}

int16_t ScrollBar::Min() const { return d_->min; }

void ScrollBar::LetMin(int16_t value)
{
    d_->min = value;
    applyRange();
}

int16_t ScrollBar::Max() const { return d_->max; }

void ScrollBar::LetMax(int16_t value)
{
    d_->max = value;
    applyRange();
}

int16_t ScrollBar::Value() const { return d_->value; }

void ScrollBar::LetValue(int16_t value)
{
    checkRange(value, std::min(d_->min, d_->max), std::max(d_->min, d_->max));
    if (QScrollBar* bar = scrollBar())
        bar->setValue(value);  // Change through valueChanged
    else
        d_->value = value;
}

int16_t ScrollBar::SmallChange() const { return d_->smallChange; }

void ScrollBar::LetSmallChange(int16_t value)
{
    checkRange(value, 1, 32767);
    d_->smallChange = value;
    if (QScrollBar* bar = scrollBar()) bar->setSingleStep(value);
}

int16_t ScrollBar::LargeChange() const { return d_->largeChange; }

void ScrollBar::LetLargeChange(int16_t value)
{
    checkRange(value, 1, 32767);
    d_->largeChange = value;
    if (QScrollBar* bar = scrollBar()) bar->setPageStep(value);
}

const MemberTable* ScrollBar::memberTable() const
{
    using T = ScrollBar;
    static const MemberTable& table = permanentTable([] {
        MemberTable t;
        addCommonMembers(t, false);
        t.get("Min", member(&T::Min))
            .let("Min", member(&T::LetMin))
            .get("Max", member(&T::Max))
            .let("Max", member(&T::LetMax))
            .get("Value", member(&T::Value))
            .let("Value", member(&T::LetValue))
            .get("SmallChange", member(&T::SmallChange))
            .let("SmallChange", member(&T::LetSmallChange))
            .get("LargeChange", member(&T::LargeChange))
            .let("LargeChange", member(&T::LetLargeChange));
        return t;
    }());
    return &table;
}

// ---------------------------------------------------------------- DriveListBox

namespace {

// The rows the drive, folder and file lists share.
template <class T>
void addListMembers(MemberTable& t)
{
    t.get("List", member(&T::List))
        .get("ListCount", member(&T::ListCount))
        .get("ListIndex", member(&T::ListIndex))
        .let("ListIndex", member(&T::LetListIndex))
        .method("Refresh", member(&T::Refresh));
}

}  // namespace

namespace {

// The user's home, then every mounted volume the user can read.
QStringList readableMountPoints()
{
    QStringList out{QDir::homePath()};
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        const QString root = volume.rootPath();
        const QFileInfo info(root);
        if (volume.isValid() && volume.isReady() && info.isDir() && info.isReadable() && !out.contains(root))
            out << root;
    }
    return out;
}

// Whether path is folder or lies under it.
bool liesIn(const QString& path, const QString& folder)
{
    return path == folder || path.startsWith(folder.endsWith(u'/') ? folder : folder + u'/');
}

}  // namespace

struct DriveListBox::Data {
    QStringList drives;
    int32_t index = 0;
    bool filling = false;
};

DriveListBox::DriveListBox(QWidget* parent, const QString& name)
    : WindowedControl(ControlKind::DriveListBox, new QComboBox(parent), name), d_(std::make_unique<Data>())
{
    state_->defaultBack = int32_t(0x80000005);
    state_->defaultFore = int32_t(0x80000008);
    auto* box = static_cast<QComboBox*>(widget());
    QObject::connect(box, &QComboBox::currentIndexChanged, box, [this](int index) {
        if (d_->filling || index < 0) return;
        d_->index = index;
        raiseBare(*this, "Change");
    });
    QObject::connect(box->view()->verticalScrollBar(), &QScrollBar::valueChanged, box,
                     [this] { raiseBare(*this, "Scroll"); });
    Refresh();
}

DriveListBox::~DriveListBox() = default;

void DriveListBox::Refresh()
{
    const QString chosen = Drive();
    d_->drives = readableMountPoints();
    d_->index = std::max<int32_t>(0, int32_t(d_->drives.indexOf(chosen)));
    if (auto* box = static_cast<QComboBox*>(widget())) {
        const QScopedValueRollback filling(d_->filling, true);
        box->clear();
        box->addItems(d_->drives);
        box->setCurrentIndex(d_->index);
    }
}

QString DriveListBox::Drive() const { return d_->drives.value(d_->index); }

void DriveListBox::LetDrive(const QString& value)
{
    int32_t best = int32_t(d_->drives.indexOf(value));
    if (best < 0 && QFileInfo(value).isDir()) {
        // The mount point the folder lies on: the longest that holds it.
        const QString path = QDir::cleanPath(QFileInfo(value).absoluteFilePath());
        for (int32_t i = 0; i < d_->drives.size(); ++i)
            if (liesIn(path, d_->drives[i]) && (best < 0 || d_->drives[i].size() > d_->drives[best].size())) best = i;
    }
    if (best < 0) raise(kErrDeviceUnavailable);
    LetListIndex(best);
}

QString DriveListBox::List(int32_t index) const { return d_->drives.value(index); }
int32_t DriveListBox::ListCount() const { return int32_t(d_->drives.size()); }
int32_t DriveListBox::ListIndex() const { return d_->index; }

void DriveListBox::LetListIndex(int32_t value)
{
    checkRange(value, 0, ListCount() - 1);
    if (value == d_->index) return;
    if (auto* box = static_cast<QComboBox*>(widget())) {
        box->setCurrentIndex(value);  // Change through currentIndexChanged
        return;
    }
    d_->index = value;
}

const MemberTable* DriveListBox::memberTable() const
{
    using T = DriveListBox;
    static const MemberTable& table = permanentTable([] {
        MemberTable t;
        addCommonMembers(t, true);
        t.get("Drive", member(&T::Drive))
            .let("Drive", member(&T::LetDrive));
        addListMembers<T>(t);
        return t;
    }());
    return &table;
}

// ---------------------------------------------------------------- DirListBox and FileListBox

namespace {

// A folder given absolute or relative to base, cleaned; raises 76 when it
// is no folder.
QString existingFolder(const QString& value, const QString& base)
{
    const QString path = QDir::cleanPath(QDir(base).absoluteFilePath(value));
    if (value.isEmpty() || !QFileInfo(path).isDir()) raise(kErrPathNotFound);
    return path;
}

// Fills a list widget with texts and makes row current, telling no one.
void fillList(QListWidget* list, bool& filling, const QStringList& texts, int row)
{
    if (!list) return;
    const QScopedValueRollback hold(filling, true);
    list->clear();
    list->addItems(texts);
    list->setCurrentRow(row);
}

}  // namespace

struct DirListBox::Data {
    QString path;
    QStringList chain;    // root … path
    QStringList folders;  // the subfolders, full paths
    int32_t listIndex = -1;
    bool filling = false;
};

DirListBox::DirListBox(QWidget* parent, const QString& name)
    : WindowedControl(ControlKind::DirListBox, new QListWidget(parent), name), d_(std::make_unique<Data>())
{
    state_->defaultBack = int32_t(0x80000005);
    state_->defaultFore = int32_t(0x80000008);
    QListWidget* list = listWidget();
    QObject::connect(list, &QListWidget::currentRowChanged, list, [this](int row) {
        if (d_->filling || row < 0) return;
        d_->listIndex = int32_t(row - d_->chain.size());
        raiseBare(*this, "Click");
    });
    QObject::connect(list, &QListWidget::itemDoubleClicked, list, [this](QListWidgetItem* item) {
        open(int32_t(listWidget()->row(item) - d_->chain.size()));
    });
    QObject::connect(list->verticalScrollBar(), &QScrollBar::valueChanged, list, [this] { raiseBare(*this, "Scroll"); });
    d_->path = QDir::currentPath();
    fill();
}

DirListBox::~DirListBox() = default;

QListWidget* DirListBox::listWidget() const { return static_cast<QListWidget*>(widget()); }

void DirListBox::fill()
{
    d_->chain.clear();
    for (QDir up(d_->path);; ) {
        d_->chain.prepend(up.absolutePath());
        if (!up.cdUp()) break;
    }
    d_->folders.clear();
    for (const QFileInfo& f : QDir(d_->path).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase))
        d_->folders << f.absoluteFilePath();
    d_->listIndex = -1;
    // Each entry shows its own name, indented by its depth.
    QStringList texts;
    for (qsizetype i = 0; i < d_->chain.size(); ++i)
        texts << QString(int(i) * 2, u' ') + (i == 0 ? d_->chain[i] : QFileInfo(d_->chain[i]).fileName());
    for (const QString& f : d_->folders) texts << QString(int(d_->chain.size()) * 2, u' ') + QFileInfo(f).fileName();
    fillList(listWidget(), d_->filling, texts, int(d_->chain.size() - 1));
}

void DirListBox::Refresh() { fill(); }

QString DirListBox::Path() const { return d_->path; }

void DirListBox::LetPath(const QString& value)
{
    const QString path = existingFolder(value, d_->path);
    const bool changed = path != d_->path;
    d_->path = path;
    fill();
    if (changed) raiseBare(*this, "Change");
}

QString DirListBox::List(int32_t index) const
{
    const qsizetype row = index + d_->chain.size();
    if (row < 0) return {};
    return row < d_->chain.size() ? d_->chain[row] : d_->folders.value(index);
}

int32_t DirListBox::ListCount() const { return int32_t(d_->folders.size()); }
int32_t DirListBox::ListIndex() const { return d_->listIndex; }

void DirListBox::LetListIndex(int32_t value)
{
    checkRange(value, -int32_t(d_->chain.size()), ListCount() - 1);
    if (value == d_->listIndex) return;
    if (QListWidget* list = listWidget()) {
        list->setCurrentRow(int(value + d_->chain.size()));  // Click through currentRowChanged
        return;
    }
    d_->listIndex = value;
}

bool DirListBox::usesKey(int vk) const { return vk == window::VK_RETURN; }

bool DirListBox::ownMessage(window::Message& msg)
{
    const bool pass = WindowedControl::ownMessage(msg);
    // Enter opens the chosen entry.
    if (msg.msg == window::WM_KEYDOWN && msg.wParam == window::VK_RETURN && !detached()) {
        open(d_->listIndex);
        return false;
    }
    return pass;
}

void DirListBox::open(int32_t index)
{
    // A folder gone since it was listed: one warning line, and the list
    // shows what is there now.
    if (!runReported(QStringLiteral("Opening a folder of %1").arg(Name()), [&] { LetPath(List(index)); })) fill();
}

const MemberTable* DirListBox::memberTable() const
{
    using T = DirListBox;
    static const MemberTable& table = permanentTable([] {
        MemberTable t;
        addCommonMembers(t, true);
        t.get("Path", member(&T::Path))
            .let("Path", member(&T::LetPath));
        addListMembers<T>(t);
        return t;
    }());
    return &table;
}

struct FileListBox::Data {
    QString path;
    QString pattern = QStringLiteral("*.*");
    bool archive = true, hidden = false, normal = true, readOnly = true, system = false;
    QStringList files;
    int32_t listIndex = -1;
    bool filling = false;
};

FileListBox::FileListBox(QWidget* parent, const QString& name)
    : WindowedControl(ControlKind::FileListBox, new QListWidget(parent), name), d_(std::make_unique<Data>())
{
    state_->defaultBack = int32_t(0x80000005);
    state_->defaultFore = int32_t(0x80000008);
    QListWidget* list = listWidget();
    QObject::connect(list, &QListWidget::currentRowChanged, list, [this](int row) {
        if (d_->filling || row < 0) return;
        d_->listIndex = row;
        raiseBare(*this, "Click");
    });
    QObject::connect(list, &QListWidget::itemDoubleClicked, list, [this] { raiseBare(*this, "DblClick"); });
    QObject::connect(list->verticalScrollBar(), &QScrollBar::valueChanged, list, [this] { raiseBare(*this, "Scroll"); });
    d_->path = QDir::currentPath();
    fill();
}

FileListBox::~FileListBox() = default;

QListWidget* FileListBox::listWidget() const { return static_cast<QListWidget*>(widget()); }

void FileListBox::fill()
{
    QStringList patterns;
    for (const QString& p : d_->pattern.split(u';', Qt::SkipEmptyParts))
        patterns << (p.trimmed() == u"*.*" ? QStringLiteral("*") : p.trimmed());
    d_->files.clear();
    const auto found = QDir(d_->path).entryInfoList(patterns, QDir::Files | QDir::Hidden | QDir::System,
                                                    QDir::Name | QDir::IgnoreCase);
    constexpr auto kAnyWrite = QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    for (const QFileInfo& f : found) {
        const bool hidden = f.isHidden();
        // Read-only by its permissions, whoever runs the program.
        const bool readOnly = !(f.permissions() & kAnyWrite);
        if (hidden && !d_->hidden) continue;
        if (readOnly && !d_->readOnly) continue;
        if (!hidden && !readOnly && !d_->normal && !d_->archive) continue;
        d_->files << f.fileName();
    }
    d_->listIndex = -1;
    fillList(listWidget(), d_->filling, d_->files, -1);
}

void FileListBox::Refresh() { fill(); }

QString FileListBox::Path() const { return d_->path; }

void FileListBox::LetPath(const QString& value)
{
    const QString path = existingFolder(value, d_->path);
    const bool changed = path != d_->path;
    d_->path = path;
    fill();
    if (changed) raiseBare(*this, "PathChange");
}

QString FileListBox::Pattern() const { return d_->pattern; }

void FileListBox::LetPattern(const QString& value)
{
    const bool changed = value != d_->pattern;
    d_->pattern = value;
    fill();
    if (changed) raiseBare(*this, "PatternChange");
}

QString FileListBox::FileName() const { return d_->files.value(d_->listIndex); }

void FileListBox::LetFileName(const QString& value)
{
    const qsizetype slash = value.lastIndexOf(u'/');
    const QString name = value.mid(slash + 1);
    if (slash >= 0) LetPath(slash == 0 ? QStringLiteral("/") : value.left(slash));
    if (name.contains(u'*') || name.contains(u'?'))
        LetPattern(name);
    else if (const auto at = d_->files.indexOf(name); at >= 0)
        LetListIndex(int32_t(at));
}

bool FileListBox::Archive() const { return d_->archive; }
bool FileListBox::Hidden() const { return d_->hidden; }
bool FileListBox::Normal() const { return d_->normal; }
bool FileListBox::ReadOnly() const { return d_->readOnly; }
bool FileListBox::System() const { return d_->system; }

void FileListBox::letFilter(bool FileListBox::Data::*field, bool value)
{
    d_.get()->*field = value;
    fill();
}

void FileListBox::LetArchive(bool value) { letFilter(&Data::archive, value); }
void FileListBox::LetHidden(bool value) { letFilter(&Data::hidden, value); }
void FileListBox::LetNormal(bool value) { letFilter(&Data::normal, value); }
void FileListBox::LetReadOnly(bool value) { letFilter(&Data::readOnly, value); }
void FileListBox::LetSystem(bool value) { letFilter(&Data::system, value); }

QString FileListBox::List(int32_t index) const { return d_->files.value(index); }
int32_t FileListBox::ListCount() const { return int32_t(d_->files.size()); }
int32_t FileListBox::ListIndex() const { return d_->listIndex; }

void FileListBox::LetListIndex(int32_t value)
{
    checkRange(value, -1, ListCount() - 1);
    if (value == d_->listIndex) return;
    if (QListWidget* list = listWidget(); list && value >= 0) {
        list->setCurrentRow(value);  // Click through currentRowChanged
        return;
    }
    d_->listIndex = value;
    if (QListWidget* list = listWidget()) {
        const QScopedValueRollback hold(d_->filling, true);
        list->setCurrentRow(-1);
    }
}

const MemberTable* FileListBox::memberTable() const
{
    using T = FileListBox;
    static const MemberTable& table = permanentTable([] {
        MemberTable t;
        addCommonMembers(t, true);
        t.get("Path", member(&T::Path))
            .let("Path", member(&T::LetPath))
            .get("Pattern", member(&T::Pattern))
            .let("Pattern", member(&T::LetPattern))
            .get("FileName", member(&T::FileName))
            .let("FileName", member(&T::LetFileName))
            .get("Archive", member(&T::Archive))
            .let("Archive", member(&T::LetArchive))
            .get("Hidden", member(&T::Hidden))
            .let("Hidden", member(&T::LetHidden))
            .get("Normal", member(&T::Normal))
            .let("Normal", member(&T::LetNormal))
            .get("ReadOnly", member(&T::ReadOnly))
            .let("ReadOnly", member(&T::LetReadOnly))
            .get("System", member(&T::System))
            .let("System", member(&T::LetSystem));
        addListMembers<T>(t);
        return t;
    }());
    return &table;
}

// ---------------------------------------------------------------- Shape and Line

namespace {

// A widget the pointer passes through, painted by its control.
PaintedWidget* newGraphic(QWidget* parent)
{
    auto* w = new PaintedWidget(parent);
    w->setAttribute(Qt::WA_TransparentForMouseEvents);
    w->setFocusPolicy(Qt::NoFocus);
    return w;
}

}  // namespace

struct Shape::Data {
    int16_t shape = 0, fillStyle = 1, borderStyle = 1, borderWidth = 1, backStyle = 0;
    int32_t fillColor = 0, borderColor = int32_t(0x80000008), backColor = int32_t(0x80000005);
};

Shape::Shape(QWidget* parent, const QString& name)
    : WindowedControl(ControlKind::Shape, newGraphic(parent), name), d_(std::make_unique<Data>())
{
    static_cast<PaintedWidget*>(widget())->painter = [this](QWidget& w) { paintOn(w); };
}

Shape::~Shape() = default;

int16_t Shape::ShapeKind() const { return d_->shape; }
int16_t Shape::FillStyle() const { return d_->fillStyle; }
int32_t Shape::FillColor() const { return d_->fillColor; }
int16_t Shape::BorderStyle() const { return d_->borderStyle; }
int32_t Shape::BorderColor() const { return d_->borderColor; }
int16_t Shape::BorderWidth() const { return d_->borderWidth; }
int16_t Shape::BackStyle() const { return d_->backStyle; }

void Shape::LetShapeKind(int16_t value) { letShown(*this, d_->shape, value, 0, 5); }
void Shape::LetFillStyle(int16_t value) { letShown(*this, d_->fillStyle, value, 0, 7); }
void Shape::LetFillColor(int32_t value) { letShownColor(*this, d_->fillColor, value); }
void Shape::LetBorderStyle(int16_t value) { letShown(*this, d_->borderStyle, value, 0, 6); }
void Shape::LetBorderColor(int32_t value) { letShownColor(*this, d_->borderColor, value); }
void Shape::LetBorderWidth(int16_t value) { letShown(*this, d_->borderWidth, value, 1, 8192); }
void Shape::LetBackStyle(int16_t value) { letShown(*this, d_->backStyle, value, 0, 1); }
void Shape::paintOn(QWidget& widget) const
{
    QPainter p(&widget);
    p.setRenderHint(QPainter::Antialiasing);
    QRectF r = widget.rect();
    // The square kinds (1, 3, 5) take the shorter side, centred.
    if (d_->shape % 2 == 1) {
        const qreal side = std::min(r.width(), r.height());
        r = QRectF(r.center().x() - side / 2, r.center().y() - side / 2, side, side);
    }
    // The border lies inside the control.
    const qreal inset = d_->borderStyle == 0 ? 0 : d_->borderWidth / 2.0;
    r.adjust(inset, inset, -inset, -inset);
    const qreal radius = std::min(r.width(), r.height()) / 8;
    auto draw = [&] {
        if (d_->shape <= 1)
            p.drawRect(r);
        else if (d_->shape <= 3)
            p.drawEllipse(r);
        else
            p.drawRoundedRect(r, radius, radius);
    };
    p.setPen(Qt::NoPen);
    if (d_->backStyle == 1) {
        p.setBrush(colorOf(d_->backColor));
        draw();
    }
    static const Qt::BrushStyle fills[] = {Qt::SolidPattern, Qt::NoBrush,     Qt::HorPattern,  Qt::VerPattern,
                                           Qt::BDiagPattern, Qt::FDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
    p.setBrush(QBrush(colorOf(d_->fillColor), fills[d_->fillStyle]));
    p.setPen(borderPen(d_->borderStyle, d_->borderColor, d_->borderWidth));
    draw();
}

const MemberTable* Shape::memberTable() const
{
    using T = Shape;
    static const MemberTable& table = permanentTable([] {
        MemberTable t;
        addCommonMembers(t, false);
        t.get("Shape", member(&T::ShapeKind))
            .let("Shape", member(&T::LetShapeKind))
            .get("FillStyle", member(&T::FillStyle))
            .let("FillStyle", member(&T::LetFillStyle))
            .get("FillColor", member(&T::FillColor))
            .let("FillColor", member(&T::LetFillColor))
            .get("BorderStyle", member(&T::BorderStyle))
            .let("BorderStyle", member(&T::LetBorderStyle))
            .get("BorderColor", member(&T::BorderColor))
            .let("BorderColor", member(&T::LetBorderColor))
            .get("BorderWidth", member(&T::BorderWidth))
            .let("BorderWidth", member(&T::LetBorderWidth))
            .get("BackStyle", member(&T::BackStyle))
            .let("BackStyle", member(&T::LetBackStyle));
        return t;
    }());
    return &table;
}

struct Line::Data {
    int32_t x1 = 0, y1 = 0, x2 = 100, y2 = 0;
    int16_t borderStyle = 1, borderWidth = 1;
    int32_t borderColor = int32_t(0x80000008);
};

Line::Line(QWidget* parent, const QString& name)
    : WindowedControl(ControlKind::Line, newGraphic(parent), name), d_(std::make_unique<Data>())
{
    static_cast<PaintedWidget*>(widget())->painter = [this](QWidget& w) { paintOn(w); };
    place();
}

Line::~Line() = default;

void Line::letEnd(int32_t& field, int32_t value)
{
    field = value;
    place();
}

void Line::place()
{
    const int32_t pen = d_->borderWidth;
    Move(std::min(d_->x1, d_->x2) - pen, std::min(d_->y1, d_->y2) - pen, Variant(std::abs(d_->x2 - d_->x1) + 2 * pen),
         Variant(std::abs(d_->y2 - d_->y1) + 2 * pen));
    repaint(*this);
}

int32_t Line::X1() const { return d_->x1; }
int32_t Line::Y1() const { return d_->y1; }
int32_t Line::X2() const { return d_->x2; }
int32_t Line::Y2() const { return d_->y2; }
int16_t Line::BorderStyle() const { return d_->borderStyle; }
int32_t Line::BorderColor() const { return d_->borderColor; }
int16_t Line::BorderWidth() const { return d_->borderWidth; }

void Line::LetX1(int32_t value) { letEnd(d_->x1, value); }
void Line::LetY1(int32_t value) { letEnd(d_->y1, value); }
void Line::LetX2(int32_t value) { letEnd(d_->x2, value); }
void Line::LetY2(int32_t value) { letEnd(d_->y2, value); }
void Line::LetBorderStyle(int16_t value) { letShown(*this, d_->borderStyle, value, 0, 6); }
void Line::LetBorderColor(int32_t value) { letShownColor(*this, d_->borderColor, value); }
void Line::LetBorderWidth(int16_t value)
{
    checkRange(value, 1, 8192);
    d_->borderWidth = value;
    place();
}

void Line::paintOn(QWidget& widget) const
{
    QPainter p(&widget);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(borderPen(d_->borderStyle, d_->borderColor, d_->borderWidth));
    const QPoint origin(Left(), Top());
    p.drawLine(QPoint(d_->x1, d_->y1) - origin, QPoint(d_->x2, d_->y2) - origin);
}

const MemberTable* Line::memberTable() const
{
    using T = Line;
    static const MemberTable& table = permanentTable([] {
        MemberTable t;
        addCommonMembers(t, false);
        t.get("X1", member(&T::X1))
            .let("X1", member(&T::LetX1))
            .get("Y1", member(&T::Y1))
            .let("Y1", member(&T::LetY1))
            .get("X2", member(&T::X2))
            .let("X2", member(&T::LetX2))
            .get("Y2", member(&T::Y2))
            .let("Y2", member(&T::LetY2))
            .get("BorderStyle", member(&T::BorderStyle))
            .let("BorderStyle", member(&T::LetBorderStyle))
            .get("BorderColor", member(&T::BorderColor))
            .let("BorderColor", member(&T::LetBorderColor))
            .get("BorderWidth", member(&T::BorderWidth))
            .let("BorderWidth", member(&T::LetBorderWidth));
        return t;
    }());
    return &table;
}

// ---------------------------------------------------------------- the registry's entries

void registerDataKind();

void registerMoreKinds()
{
    ControlRegistry::add(insertable(windowedEntry<Frame>("Frame", "框架"), tileIcon(QStringLiteral("▢"), 0x37474F)));
    for (const auto& [className, description, orientation, glyph] :
         {std::tuple{"HScrollBar", "水平滚动条", Qt::Horizontal, "↔"},
          std::tuple{"VScrollBar", "垂直滚动条", Qt::Vertical, "↕"}}) {
        const Qt::Orientation o = orientation;
        ControlEntry entry = layerEntry(className, description, [o](QWidget* parent, const QString& name) -> Ref<IControl> {
            return makeRef<ScrollBar>(o, parent, name);
        });
        ControlRegistry::add(insertable(std::move(entry), tileIcon(QString::fromUtf8(glyph), 0x0277BD)));
    }
    ControlRegistry::add(
        insertable(windowedEntry<DriveListBox>("DriveListBox", "驱动器列表框"), tileIcon(QStringLiteral("◫"), 0x4E342E)));
    ControlRegistry::add(
        insertable(windowedEntry<DirListBox>("DirListBox", "文件夹列表框"), tileIcon(QStringLiteral("▥"), 0xF9A825)));
    ControlRegistry::add(
        insertable(windowedEntry<FileListBox>("FileListBox", "文件列表框"), tileIcon(QStringLiteral("▤"), 0x546E7A)));
    ControlRegistry::add(insertable(windowedEntry<Shape>("Shape", "形状"), tileIcon(QStringLiteral("◯"), 0x7B1FA2)));
    ControlRegistry::add(insertable(windowedEntry<Line>("Line", "直线"), tileIcon(QStringLiteral("╱"), 0x424242)));
    registerDataKind();
}

}  // namespace pw::controls
