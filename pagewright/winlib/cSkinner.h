#pragma once
// The program's skinner class: its two methods, in this order, forward to
// the entry points of mSkinner of the same names.

#include <cstdint>

class QWidget;

namespace pagewright {

class cSkinner {
public:
    int32_t AttachSkin(QWidget* form);
    int32_t DetachSkin(QWidget* form);
};

}  // namespace pagewright
