#include "pagewright/media/Application.h"

#include "keelbase/core/Lib.h"
#include "keelbase/serial/StreamSerializerStatic.h"
#include "platform/Error.h"
#include "sheetcraft/model/DataProvider.h"
#include "sheetcraft/model/UIStatic.h"

#include <QDir>
#include <QFileInfo>

namespace pagewright {

Application::Application()
    : ime_(std::make_unique<pagewright::IME>()),
      screen_(std::make_unique<pagewright::Screen>()),
      musicList_(pw::makeRef<cMusicList>())
{
}

Application::~Application() = default;

QString Application::ClassName() { return QStringLiteral("Pagewright.Application"); }

void Application::ReadProperties(pw::Ref<pw::IProperties>& op)
{
    const pw::Variant list = op->ReadProperty(QStringLiteral("1"), pw::Variant(pw::Ref<pw::Object>()));
    const pw::Ref<pw::Object> object = list.isObject() ? list.toObject() : pw::Ref<pw::Object>();
    if (!object) {
        musicList_ = nullptr;
        return;
    }
    const auto music = pw::refCast<cMusicList>(object);
    if (!music) pw::raise(pw::err::kTypeMismatch, QStringLiteral("Application.ReadProperties"));
    musicList_ = music;
}

void Application::WriteProperties(pw::Ref<pw::IProperties>& op)
{
    pw::Variant list{pw::Ref<pw::Object>(musicList_)};
    op->WriteProperty(QStringLiteral("1"), list);
}

QString Application::SaveState()
{
    const auto provider = sheetcraft::uiStatic()->DataProvider();
    const QString path = provider ? provider->Path() : QString();
    if (path.isEmpty()) return {};
    const QString folder = QFileInfo(path).absolutePath();
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder))
        return QStringLiteral("无法建立文件夹 ") + QDir::toNativeSeparators(folder);
    try {
        pw::makeRef<keelbase::Lib>()->StreamSerializer()->Serialize2(pw::Ref<pw::Object>(this), pw::Variant(path),
                                                                     pw::Variant(false));
    } catch (const pw::Error& e) {
        return e.description().isEmpty() ? QStringLiteral("错误 %1").arg(e.number()) : e.description();
    }
    return {};
}

}  // namespace pagewright
