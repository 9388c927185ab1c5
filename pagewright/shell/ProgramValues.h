#pragma once
// The process-wide values of the program, set by start-up and the main
// window's load and read by every window.

#include "pagewright/media/Application.h"

#include <QString>

#include <cstdint>

namespace pagewright::shell {

struct ProgramValues {
    pw::Ref<pagewright::Application> application;
    pw::Ref<pw::Object> pageTransitionEffect;
    // The remote-call server of the login, the home page and publishing.
    QString serverHost;
    // The port its pages are served on.
    int32_t remotePagePort = 22222;
    QString fileStoreLibraryPath;
    // The user's start page as the login answered it; empty for none.
    QString startPageName;
    // The user the login step took.
    QString userName;
    // Folder of the last file chosen in a file chooser.
    QString lastFileFolder;
    int16_t designerClipboardFormat = 0;
    int16_t treeDragClipboardFormat = 0;
    // The program's own folder and the data root, each ending in "/".
    QString installFolder;
    QString dataRoot;
};

ProgramValues& values();

// The clipboard format of a name in the platform's one table (16 bits, from
// 0xC000 up), as the designer reads it; its MIME type is "application/x-"
// and the name in lower case.
int16_t registerClipboardFormat(const QString& name);
QString clipboardMimeType(int16_t format);

}  // namespace pagewright::shell
