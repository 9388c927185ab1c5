#pragma once
// A form's transparency: its opacity, and one colour left out of its shape.
// The desktop cannot key a colour out of live content here, so the key is a
// shape mask made from the form's own rendering (a host window's backing
// image, an adopted widget's own painting), made again whenever the form is
// resized; a form wholly of that colour shows nothing. Restore puts back the opacity and
// shape the form had before the last SetWindowTransparence, and changes
// nothing when there was none. One object serves one form at a time, on the
// form's thread. Opacity shows only on a compositing desktop.

#include "platform/OwnerThread.h"
#include "platform/window/Subclasser.h"

#include <QRegion>

#include <cstdint>
#include <memory>

namespace pw::window {
class HostWindow;
}

namespace pagewright {

// The region of the image without the pixels of exactly that COLORREF.
QRegion regionWithoutColour(const QImage& image, uint32_t colorref);

class MakeTrans {
public:
    // form: a top-level window of this thread. bytTransKey: the alpha
    // (0 … 255); cColor: a COLORREF to leave out, or -1 for none.
    void SetWindowTransparence(int32_t form, int32_t bytTransKey, int32_t cColor);
    void Restore(int32_t form);

private:
    void applyKey(pw::window::HostWindow& form);

    pw::OwnerThread owner_;
    bool remembered_ = false;
    double oldOpacity_ = 1.0;
    QRegion oldRegion_;
    bool oldShowsNothing_ = false;
    int32_t key_ = -1;
    std::unique_ptr<pw::window::Subclasser> resizeWatch_;
};

}  // namespace pagewright
