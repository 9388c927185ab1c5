#include "platform/desktop/InputMethodFramework.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QHash>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

namespace pw::desktop::imframework {

namespace {

// Long enough for a framework on a busy machine, short enough that one that
// hangs leaves the program usable.
constexpr int kAnswerMs = 3000;

struct Framework {
    const char* service;
    const char* path;
    const char* interface;
    const char* turnOn;
    const char* turnOff;
};
// Fcitx 4 names its service after the display only when several run.
constexpr Framework kFcitx5 = {"org.fcitx.Fcitx5", "/controller", "org.fcitx.Fcitx.Controller1", "Activate",
                               "Deactivate"};
constexpr Framework kFcitx4 = {"org.fcitx.Fcitx", "/inputmethod", "org.fcitx.Fcitx.InputMethod", "ActivateIM",
                               "InactivateIM"};

// The framework's answer; an invalid message when there is no session bus.
// The framework is never started for the call: one the user does not run
// stays off, and its absence is answered at once.
QDBusMessage ask(const Framework& f, const QString& method, const QVariantList& arguments = {})
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return {};
    QDBusMessage call = QDBusMessage::createMethodCall(QLatin1StringView(f.service), QLatin1StringView(f.path),
                                                       QLatin1StringView(f.interface), method);
    call.setArguments(arguments);
    call.setAutoStartService(false);
    return bus.call(call, QDBus::Block, kAnswerMs);
}

bool answered(const QDBusMessage& m, QLatin1StringView signature)
{
    return m.type() == QDBusMessage::ReplyMessage && m.signature() == signature;
}

// No session bus, or no one owns the framework's name. Any other answer,
// an error too, comes from a framework that runs.
bool notRunning(const QDBusMessage& m)
{
    if (m.type() == QDBusMessage::InvalidMessage) return true;
    return m.type() == QDBusMessage::ErrorMessage &&
           (m.errorName() == QLatin1StringView("org.freedesktop.DBus.Error.ServiceUnknown") ||
            m.errorName() == QLatin1StringView("org.freedesktop.DBus.Error.NameHasNoOwner"));
}

QString text(const QDBusMessage& m) { return m.arguments().constFirst().toString(); }

// Fcitx 5's input methods by id, with the names it shows.
QHash<QString, QString> fcitx5Names()
{
    QHash<QString, QString> out;
    const QDBusMessage all = ask(kFcitx5, QStringLiteral("AvailableInputMethods"));
    if (!answered(all, QLatin1StringView("a(ssssssb)"))) return out;
    const QDBusArgument list = all.arguments().constFirst().value<QDBusArgument>();
    list.beginArray();
    while (!list.atEnd()) {
        QString id, name, nativeName, icon, label, language;
        bool configurable = false;
        list.beginStructure();
        list >> id >> name >> nativeName >> icon >> label >> language >> configurable;
        list.endStructure();
        out.insert(id, name);
    }
    list.endArray();
    return out;
}

}  // namespace

std::vector<Engine> engines()
{
    const QDBusMessage group = ask(kFcitx5, QStringLiteral("CurrentInputMethodGroup"));
    if (!answered(group, QLatin1StringView("s"))) return {};
    const QDBusMessage info = ask(kFcitx5, QStringLiteral("InputMethodGroupInfo"), {text(group)});
    // The group's default layout, then each input method with its layout.
    if (!answered(info, QLatin1StringView("sa(ss)"))) return {};
    QStringList ids;
    const QDBusArgument items = info.arguments().at(1).value<QDBusArgument>();
    items.beginArray();
    while (!items.atEnd()) {
        QString id, layout;
        items.beginStructure();
        items >> id >> layout;
        items.endStructure();
        ids << id;
    }
    items.endArray();
    const QHash<QString, QString> names = fcitx5Names();
    std::vector<Engine> out;
    for (const QString& id : ids)
        // Those of its keyboard engine, "keyboard-us" and the like, are the
        // keyboard's layouts.
        if (!id.startsWith(QLatin1StringView("keyboard-"))) out.push_back({id, names.value(id, id)});
    return out;
}

QString activeEngine()
{
    const QDBusMessage current = ask(kFcitx5, QStringLiteral("CurrentInputMethod"));
    return answered(current, QLatin1StringView("s")) ? text(current) : QString();
}

bool activateEngine(const QString& id)
{
    return ask(kFcitx5, QStringLiteral("SetCurrentIM"), {id}).type() == QDBusMessage::ReplyMessage;
}

namespace {

bool turnEngine(bool on)
{
    for (const Framework& f : {kFcitx5, kFcitx4})
        if (!notRunning(ask(f, QLatin1StringView(on ? f.turnOn : f.turnOff)))) return true;
    return false;
}

}  // namespace

bool turnEngineOn() { return turnEngine(true); }
bool turnEngineOff() { return turnEngine(false); }

}  // namespace pw::desktop::imframework
