#pragma once
// A set of page objects taken from one level of the selection: what copy,
// cut and delete collect, what the clipboard holds and what the delete and
// paste commands keep.

#include "sheetcraft/model/IWSObject.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace sheetcraft {

enum qoWsObjSetOpEnum : int32_t {
    qoWsObjSetCopy = 0,
    qoWsObjSetCut = 1,
    qoWsObjSetDelete = 2,
};

struct WsObjSet {
    int32_t OpType = qoWsObjSetCopy;
    QString PageGUID;
    int32_t MinLeft = 0;
    int32_t MinTop = 0;
    std::vector<pw::Ref<IWSObject>> WsObjs;
    int32_t Count() const { return static_cast<int32_t>(WsObjs.size()); }
};

}  // namespace sheetcraft
