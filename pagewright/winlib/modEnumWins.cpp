#include "pagewright/winlib/modEnumWins.h"

#include "platform/desktop/WindowList.h"

namespace pagewright::modEnumWins {

thread_local QString SearchTitlePart;
thread_local int32_t FoundWindow = 0;

QString GetWindowTitle(int32_t window)
{
    if (window == 0) return {};
    for (const pw::desktop::ListedWindow& w : pw::desktop::windows::topLevelWindows())
        if (w.handle == window) return w.title;
    return {};
}

int32_t TitleMatchProc(int32_t window, intptr_t)
{
    if (!GetWindowTitle(window).contains(SearchTitlePart, Qt::CaseInsensitive)) return 1;
    FoundWindow = window;
    return 0;
}

void EnumTopLevelWindows()
{
    for (const pw::desktop::ListedWindow& w : pw::desktop::windows::topLevelWindows())
        if (w.handle != 0 && TitleMatchProc(w.handle, 0) == 0) return;
}

int32_t FindWindowByTitlePart(const QString& titlePart)
{
    SearchTitlePart = titlePart;
    FoundWindow = 0;
    EnumTopLevelWindows();
    return FoundWindow;
}

}  // namespace pagewright::modEnumWins
