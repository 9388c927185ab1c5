// Opening the selected object's link target for editing.

#include "pagewright/shell/frmMain.h"
#include "pagewright/shell/frmPageViewer.h"

#include "keelbase/core/Paths.h"
#include "sheetcraft/model/DataProvider.h"
#include "sheetcraft/model/Enums.h"
#include "sheetcraft/model/Global.h"
#include "sheetcraft/model/IDataStorage.h"
#include "sheetcraft/model/ItemFiles.h"
#include "sheetcraft/model/Page.h"
#include "sheetcraft/model/SuperLink.h"
#include "sheetcraft/model/Url.h"

#include "platform/GuidText.h"
#include "platform/window/AdoptedWidget.h"
#include "platform/window/Dialogs.h"
#include "platform/window/LinkLauncher.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace pagewright::shell {

namespace {

bool isItemIndex(const QString& value)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    return digits.match(value).hasMatch();
}

}  // namespace

void frmPageViewer::EditLinkedTarget()
{
    if (!m_UIPrivate || !m_UIPrivate->IsEditOrNew()) return;
    const Selection selected = GetSelectedObject();
    if (!selected.layer || !selected.object) return;
    const pw::Ref<sheetcraft::SuperLink> link = selected.object->SuperLink();
    NavigateToPage(link && link->Url() ? link->Url()->value() : QString());
}

void frmPageViewer::NavigateToPage(const QString& sUrl)
{
    if (sUrl.isEmpty() || !m_UIPrivate) return;
    if (sUrl.endsWith(QStringLiteral(".pg"), Qt::CaseInsensitive)) {
        const QString path = keelbase::paths::toLocal(sUrl);
        if (QFileInfo(path).isFile())
            if (frmMain* main = frmMain::instance()) main->OpenPageFile(path, true);
        return;
    }
    const pw::Ref<sheetcraft::Page> page = m_UIPrivate->Page();
    const pw::Ref<sheetcraft::DataProvider> provider = page ? page->DataProvider() : nullptr;
    const int32_t mode = provider ? provider->Mode() : sheetcraft::qoDataPvFile;
    QString target;
    if (mode == sheetcraft::qoDataPvFile) {
        target = keelbase::paths::toLocal(sUrl);
    } else if (mode == sheetcraft::qoDataPvStorage) {
        const pw::Ref<sheetcraft::IDataStorage> store = provider->Storage();
        if (!store) return;
        if (sUrl.contains(u':')) {
            target = keelbase::paths::toLocal(sUrl);
            if (!QFileInfo::exists(target)) return;
        } else {
            // Items are written only into the user's private temporary folder.
            const QString folder = sheetcraft::modMain::GetTempFolder();
            if (folder.isEmpty()) return;
            bool reuse = false;
            if (isItemIndex(sUrl)) {
                const int32_t type = store->GetItemType(pw::Variant(sUrl));
                if (type & sheetcraft::qoStITypeImage)
                    target = folder + pw::newGuidText() + QStringLiteral(".jpg");
                else if (type & sheetcraft::qoStITypePng)
                    target = folder + pw::newGuidText() + QStringLiteral(".png");
            } else if (sUrl.startsWith(u'{')) {
                target = sheetcraft::packageItemFile(store, sUrl);
                if (target.isEmpty()) return;
                reuse = true;
            }
            if (target.isEmpty()) return;
            // A picture item is written fresh under a new name.
            if (!reuse && !store->SaveItemToFile(pw::Variant(sUrl), target)) return;
        }
    } else {
        return;  // a remote page's files are not opened
    }
    if (!QFileInfo::exists(target)) return;
    const auto owner = pw::window::AdoptedWidget::of(this);
    const int32_t handle = owner ? int32_t(owner->handle()) : -1;
    // Folders and documents open with the desktop's handler; programs and
    // scripts only after a question.
    const QString failure = pw::window::launcher::launchLinkedFile(target, handle);
    if (!failure.isEmpty())
        pw::window::dialogs::service().messageBox(failure, QString(), pw::window::dialogs::Buttons::Ok,
                                                  pw::window::dialogs::Icon::None, handle);
}

}  // namespace pagewright::shell
