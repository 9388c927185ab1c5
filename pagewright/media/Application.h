#pragma once
// The program's state that outlives a page window: the input-method
// switcher, the display-mode keeper, the background-music list and whether
// the music window was opened. Only the music list is kept between runs:
// the music window writes the state file "Auto/App.qo" under the data root
// each time it hides (SaveState), and start-up reads it back. The file
// holds "Pagewright.Application" as its root, whose one entry "1" holds
// the "Pagewright.cMusicList".

#include "pagewright/media/cMusicList.h"

#include "interfaces/Persistence.h"
#include "pagewright/winlib/IME.h"
#include "pagewright/winlib/Screen.h"

#include <memory>

namespace pagewright {

class Application : public virtual pw::IStreamPersistence {
public:
    // Makes the IME, then the Screen, then an empty music list.
    Application();
    ~Application() override;

    pagewright::IME& IME() { return *ime_; }
    pagewright::Screen& Screen() { return *screen_; }
    // Nothing after a restore of a file whose entry "1" holds no object.
    pw::Ref<cMusicList> MusicList() const { return musicList_; }
    bool IsMusicBoxLoaded() const { return isMusicBoxLoaded_; }
    void LetIsMusicBoxLoaded(bool value) { isMusicBoxLoaded_ = value; }

    // Program-internal: the music window gives a state without a list a
    // new, empty one.
    void setMusicList(const pw::Ref<cMusicList>& list) { musicList_ = list; }

    // Writes this state to the data provider's state file, atomically: the
    // Auto folder is made when missing, and a failed write leaves the old
    // file as it was. Empty on success and when there is no data root
    // (nothing is written); otherwise why the write failed.
    QString SaveState();

    QString ClassName() override;
    // Entry "1" becomes the music list; an object of another class there
    // raises a type mismatch, which fails the whole read.
    void ReadProperties(pw::Ref<pw::IProperties>& op) override;
    void WriteProperties(pw::Ref<pw::IProperties>& op) override;

private:
    std::unique_ptr<pagewright::IME> ime_;
    std::unique_ptr<pagewright::Screen> screen_;
    pw::Ref<cMusicList> musicList_;
    bool isMusicBoxLoaded_ = false;
};

}  // namespace pagewright
