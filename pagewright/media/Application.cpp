#include "pagewright/media/Application.h"

namespace pagewright {

Application::Application() : ime_(std::make_unique<pagewright::IME>()), screen_(std::make_unique<pagewright::Screen>())
{
}

Application::~Application() = default;

QString Application::ClassName() { return QStringLiteral("Pagewright.Application"); }

void Application::ReadProperties(pw::Ref<pw::IProperties>& op)
{
    const pw::Variant list = op->ReadProperty(QStringLiteral("1"), pw::Variant());
    musicList_ = list.isObject() ? list.toObject() : pw::Ref<pw::Object>();
}

void Application::WriteProperties(pw::Ref<pw::IProperties>& op)
{
    if (!musicList_) return;
    pw::Variant list(musicList_);
    op->WriteProperty(QStringLiteral("1"), list);
}

}  // namespace pagewright
