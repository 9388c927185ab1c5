#pragma once
// The program's state that outlives a page window: the input-method
// switcher, the display-mode keeper and whether the music window was opened.
// Stored in the state file "Auto/App.qo" under the data root by the
// stream serializer as "Pagewright.Application"; its entry "1" holds the
// music list, which the music work defines (until then it is kept as read).

#include "interfaces/Persistence.h"
#include "pagewright/winlib/IME.h"
#include "pagewright/winlib/Screen.h"

#include <memory>

namespace pagewright {

class Application : public virtual pw::IStreamPersistence {
public:
    // Makes the IME, then the Screen.
    Application();
    ~Application() override;

    pagewright::IME& IME() { return *ime_; }
    pagewright::Screen& Screen() { return *screen_; }
    bool IsMusicBoxLoaded() const { return isMusicBoxLoaded_; }
    void LetIsMusicBoxLoaded(bool value) { isMusicBoxLoaded_ = value; }

    QString ClassName() override;
    void ReadProperties(pw::Ref<pw::IProperties>& op) override;
    void WriteProperties(pw::Ref<pw::IProperties>& op) override;

private:
    std::unique_ptr<pagewright::IME> ime_;
    std::unique_ptr<pagewright::Screen> screen_;
    pw::Ref<pw::Object> musicList_;
    bool isMusicBoxLoaded_ = false;
};

}  // namespace pagewright
