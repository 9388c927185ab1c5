/*
 * Gives one test its own XDG config and data folders below a temporary root, and puts the
 * environment back when the object ends. The variables belong to the whole process, so code that
 * reads them must do so while the object lives.
 */
#pragma once
// Points the XDG base folders at a temporary folder for one test.

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QStringList>
#include <QTemporaryDir>
#include <QtGlobal>

#include <gtest/gtest.h>

namespace desktoptest {

class ScopedXdgFolders {
public:
    ScopedXdgFolders()
    {
        // Whether a variable was set is kept apart from its value, because qgetenv answers an
        // empty array for an unset one. The destructor needs the difference to choose between
        // restoring and unsetting.
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME"})
            saved_.append({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
        QDir(root_.path()).mkpath(QStringLiteral("config"));
        QDir(root_.path()).mkpath(QStringLiteral("data"));
        qputenv("XDG_CONFIG_HOME", config().toUtf8());
        qputenv("XDG_DATA_HOME", data().toUtf8());
    }
    ~ScopedXdgFolders()
    {
        for (const Saved& s : saved_) {
            if (s.set)
                qputenv(s.name, s.value);
            else
                qunsetenv(s.name);
        }
    }
    ScopedXdgFolders(const ScopedXdgFolders&) = delete;
    ScopedXdgFolders& operator=(const ScopedXdgFolders&) = delete;

    QString root() const { return root_.path(); }
    QString config() const { return root_.path() + QStringLiteral("/config"); }
    QString data() const { return root_.path() + QStringLiteral("/data"); }

    // Every file below the folder, relative to it, sorted.
    static QStringList filesBelow(const QString& folder)
    {
        QStringList files;
        QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) files << QDir(folder).relativeFilePath(it.next());
        // QDirIterator promises no order, so sorting makes the list comparable.
        files.sort();
        return files;
    }

private:
    struct Saved {
        const char* name;
        QByteArray value;
        bool set;
    };
    QTemporaryDir root_;
    QList<Saved> saved_;
};

}  // namespace desktoptest
