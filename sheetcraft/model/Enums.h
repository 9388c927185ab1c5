#pragma once
// The enumerations of the page document model, with their stored values.

#include <cstdint>

namespace sheetcraft {

// Kind codes: one bit per kind, so that a container accepts a set of kinds.
enum qoIWSObjTypeEnum : int32_t {
    qoIWSNone = 0,
    qoIWSText = 1,
    qoIWSPicture = 2,
    qoIWSPGif = 4,
    qoIWSHotArea = 8,
    qoIWSButton = 16,
    qoIWCombination = 0x1000,
    qoIWSPPPT = 0x2000,
    qoIWSPWord = 0x4000,
    qoIWSPExcel = 0x8000,
    qoIWSPPdf = 0x10000,
    qoIWSPHtml = 0x20000,
    qoIWSPFlash = 0x40000,
    qoIWSPVideo = 0x80000,
    qoIWControl = 0x100000,
    qoIWAll = 0x1FF01F,
};

enum qoWsObjLockModeEnum : int32_t {
    qoWOLockNone = 0,
    qoWOLockSize = 1,
    qoWOLockPosition = 2,
    qoWOLockStyle = 4,
    qoWOLockContent = 8,
    qoWOLockSuperLink = 16,
    qoWOLockAll = 31,
};

// The parts that Rebirth2 and IWSObjectStatic.Rebirth copy.
enum qoWsObjContentPartEnum : int32_t {
    qoWOCPartNone = 0,
    qoWOCPartSize = 1,
    qoWOCPartPosition = 2,
    qoWOCPartStyle = 4,
    qoWOCPartContent = 8,
    qoWOCPartSuperLink = 16,
    qoWOCPartAll = 31,
};

enum qoSourceTypeEnum : int32_t {
    qoSrcUnknown = 0,
    qoSrcClipboard = 1,
    qoSrcAutoFile = 2,
    qoSrcFile = 3,
    qoSrcHttp = 4,
    qoSrcFtp = 5,
    qoSrcQotp = 6,
};

enum qoSuperLinkActionEnum : int32_t {
    qoSLANone = 0,
    qoSLAPrev = 1,
    qoSLALaunchAFile = 2,
    qoSLAClose = 3,
    qoSLANewPage = 4,
    qoSLAPreplay = 5,
};

enum qoDataProviderModeEnum : int32_t {
    qoDataPvFile = 0,
    qoDataPvQoUrl = 1,
    qoDataPvStorage = 2,
};

// Item types of a package item store: one bit each, tested one by one.
enum qoStItemTypeEnum : int32_t {
    qoStITypeFile = 1,
    qoStITypeImage = 2,
    qoStITypeText = 4,
    qoStITypeTag = 8,
    qoStITypePng = 64,
    qoStITypePg = 128,
    qoStITypePgThumbnailImage = 256,
    qoStITypeAudio = 512,
};

enum qoUIModeEnum : int32_t {
    qoUINormal = 0,
    qoUICompile = 1,
};

enum qoPgFileDefaultOpenModeEnum : int32_t {
    qoPFDOpenEdit = 0,
    qoPFDOpenView = 1,
};

}  // namespace sheetcraft
