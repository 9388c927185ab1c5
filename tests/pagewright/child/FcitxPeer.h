#pragma once
// Fcitx 5's controller on the session bus, through a connection of the
// child's own, beside the program's: what Fcitx 5 holds for the focused
// program, and what the user does by hand.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <string>

namespace winlibtest {

class FcitxPeer {
public:
    FcitxPeer() : bus_(QDBusConnection::connectToBus(qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"), "fcitx-peer")) {}
    ~FcitxPeer() { QDBusConnection::disconnectFromBus("fcitx-peer"); }

    // "2 pinyin": whether the focused program's engine is on (2) or off (1),
    // or no program is served (0), and the input method it types with.
    std::string now() { return ask("State") + " " + ask("CurrentInputMethod"); }
    bool serving() { return ask("State") != "0" && ask("State").rfind("error", 0) != 0; }
    // The id of the input context Fcitx 5 holds focused, from its debug
    // report ("IC [id] program:... focus:1"); "" for none.
    std::string focusedContext()
    {
        for (const QString& line : QString::fromStdString(ask("DebugInfo")).split(u'\n')) {
            const QString l = line.trimmed();
            if (l.startsWith(QLatin1String("IC [")) && l.endsWith(QLatin1String(" focus:1")))
                return l.section(u'[', 1).section(u']', 0, 0).toStdString();
        }
        return {};
    }
    // What the user does by hand.
    void pick(const QString& id) { ask("SetCurrentIM", {id}); }
    void turnOn() { ask("Activate"); }
    void turnOff() { ask("Deactivate"); }

private:
    std::string ask(const char* method, const QVariantList& arguments = {})
    {
        QDBusMessage call = QDBusMessage::createMethodCall("org.fcitx.Fcitx5", "/controller",
                                                           "org.fcitx.Fcitx.Controller1", method);
        call.setArguments(arguments);
        call.setAutoStartService(false);
        const QDBusMessage answer = bus_.call(call, QDBus::Block, 30000);
        if (answer.type() != QDBusMessage::ReplyMessage) return "error " + answer.errorName().toStdString();
        return answer.arguments().isEmpty() ? "" : answer.arguments().constFirst().toString().toStdString();
    }
    QDBusConnection bus_;
};

}  // namespace winlibtest
