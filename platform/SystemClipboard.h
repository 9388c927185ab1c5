#pragma once
// The system clipboard and drag data in the system's clipboard formats.
//
// Format table (one per process). Numbers are the system's:
//
//   number          read from                                   written as
//   1 text          "text/plain"                                "text/plain"
//   2, 8 picture    any image the data carries (below)          "image/png"
//   3 metafile      "image/wmf", "image/x-wmf"                  -
//   14 enhanced     "image/emf", "image/x-emf"                  -
//   -16639 rich     "text/rtf", "application/rtf",              "text/rtf"
//                   "text/richtext"
//   15 file list    "text/uri-list" of local files only         -
//   0xC000 upward   "application/x-" + the name in lower case   the same
//
// A registered name always gets the same number in one process ("Sheetcraft1"
// travels as "application/x-sheetcraft1"); names compare without regard to
// case.
//
// Metafiles become metafile pictures (Picture.h).
// Pictures are decoded from their bytes ("image/png", "image/jpeg",
// "image/bmp", "image/gif") by the graphics layer's decoder, within its
// pixel limit, or taken from an image Qt holds in memory when it is within
// that limit. Texts longer than kMaxClipboardText UTF-16 units are not taken;
// rich text is held as its code page 936 characters, as the rich-text
// reader takes it, and only when that reader accepts it.
//
// The service works on QGuiApplication::clipboard() in its clipboard mode
// only (never the X11 selection).

#include "platform/Api.h"
#include "platform/Object.h"
#include "platform/Picture.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QMimeData;

namespace pw::clipboard {

inline constexpr int32_t kFormatText = 1;
inline constexpr int32_t kFormatBitmap = 2;
inline constexpr int32_t kFormatMetafilePict = 3;
inline constexpr int32_t kFormatDib = 8;
inline constexpr int32_t kFormatEnhMetafile = 14;
inline constexpr int32_t kFormatFileList = 15;
inline constexpr int32_t kFormatRichText = -16639;
inline constexpr int32_t kFirstRegisteredFormat = 0xC000;
// 16 Mi UTF-16 units.
inline constexpr qsizetype kMaxClipboardText = qsizetype(16) << 20;

// The number of a registered format name; -1 for an empty name or when the
// 16-bit range is used up.
PW_PLATFORM_API int32_t registerFormat(const QString& name);
// The MIME type a format is written as; empty for one never offered.
PW_PLATFORM_API QString mimeTypeOf(int32_t format);

// What data carries, by the table. The data may be Nothing.
PW_PLATFORM_API bool offers(const QMimeData* data, int32_t format);
// The text in format 1, the rich-text format or a registered one; nothing
// when it is absent, empty, too long or (rich text) refused by the reader.
PW_PLATFORM_API std::optional<QString> textOf(const QMimeData* data, int32_t format);
// The picture the data carries; Nothing when none decodes within the limit.
// A bitmap first; without one, a metafile (Windows, then enhanced).
PW_PLATFORM_API pw::Ref<pw::Picture> pictureOf(const QMimeData* data);
// The metafile picture the data carries in format 3 or 14; Nothing when it
// carries none that reads.
PW_PLATFORM_API pw::Ref<pw::Picture> metafilePictureOf(const QMimeData* data, int32_t format);
// The local files of a "text/uri-list", in order.
PW_PLATFORM_API QStringList localFilesOf(const QMimeData* data);

// The five operations on the system clipboard.
PW_PLATFORM_API bool IsFormatAvailable(int32_t format);
PW_PLATFORM_API std::optional<QString> GetText(int32_t format);
PW_PLATFORM_API pw::Ref<pw::Picture> GetPicture();
PW_PLATFORM_API void Empty();
// Text in format 1, the rich-text format or a registered one; extra MIME
// types (type, bytes) travel in the same write.
PW_PLATFORM_API void SetText(const QString& text, int32_t format,
                             const std::vector<std::pair<QString, QByteArray>>& extra = {});
// MIME types and their bytes as they stand, in one write.
PW_PLATFORM_API void SetData(const std::vector<std::pair<QString, QByteArray>>& items);
PW_PLATFORM_API void SetPicture(const pw::Ref<pw::Picture>& picture,
                                const std::vector<std::pair<QString, QByteArray>>& extra = {});
// The bytes of a MIME type now on the system clipboard; nothing when absent.
PW_PLATFORM_API std::optional<QByteArray> GetBytes(const QString& mimeType);

// The change notice: the handler runs on every change of the system
// clipboard, also one this process made. Answers a cookie for unlisten.
PW_PLATFORM_API int listen(std::function<void()> handler);
PW_PLATFORM_API void unlisten(int cookie);

}  // namespace pw::clipboard
