#pragma once
// The replay's parts shared between its files: checked reading of a
// record's values, and the picture types' replay.

#include "layerdeck/Api.h"
#include "layerdeck/layers/qoLayerMacro.h"
#include "platform/Error.h"
#include "platform/graphics/DecodeAhead.h"

#include <QHash>
#include <QSize>
#include <QString>
#include <QStringList>

#include <vector>

namespace paintwell {
class cGDIGraphics;
class cGraphics;
class cImage;
}  // namespace paintwell

namespace layerdeck {

class IWorkSpace;
class qoLayer;

// A record's parameter values converted by the Automation rules: a value
// that does not convert (or a parameter the record lacks) raises, and the
// replay then draws nothing of the record.
class MacroValues {
public:
    explicit MacroValues(const MacroRecord& record) : record_(record) {}
    const pw::Variant& at(int i) const
    {
        if (i < 0 || i >= int(record_.Params.size())) pw::raise(9);
        return record_.Params[i].Value;
    }
    int32_t l(int i) const { return at(i).toLong(); }
    float f(int i) const { return at(i).toSingle(); }
    bool b(int i) const { return at(i).toBool(); }
    uint8_t byte(int i) const { return at(i).toByte(); }
    QString s(int i) const { return at(i).toString(); }
    // An object parameter: nothing stays nothing; anything but an object raises.
    pw::Ref<pw::Object> o(int i) const
    {
        const pw::Variant& v = at(i);
        if (!v.isObject()) pw::raise(pw::err::kTypeMismatch);
        return v.toObject();
    }

private:
    const MacroRecord& record_;
};

// Types 5, 6 and 17 of the record at index, drawn at the origin (tx, ty).
// Loads, cuts and scales once and writes the record back when parameter 0
// changed.
void replayPicture(const pw::Ref<IWorkSpace>& ws, const qoLayer& layer, qoLayerMacro& list, int32_t index,
                   MacroRecord record, paintwell::cGDIGraphics& gr, paintwell::cGraphics& grPlus, int32_t tx,
                   int32_t ty);

// The picture files a walk will load, in the order it meets them, each
// with the sizes its whole picture will be scaled to (-1: its own extent).
struct PictureLoadsAhead {
    QStringList files;
    QHash<QString, std::vector<QSize>> sizes;
};
// Adds what the list's picture records (types 5, 6 and 17) not replayed
// yet will load at their first replay.
void collectPictureLoads(const qoLayerMacro& list, PictureLoadsAhead& loads);
// Has the batch load them as the work space's cache (or the replay without
// one) will: nothing for a file the cache holds already or a name no image
// class loads.
void decodePicturesAhead(pw::gfx::DecodeAheadBatch& batch, IWorkSpace* ws, const PictureLoadsAhead& loads);

// Draws a run of n pixels of a strip (sw x sh) from (px, py), along x when
// horizontal, else along y: whole strips through one cached bitmap, the
// last piece cut; a run or strip of no pixels draws nothing.
LAYERDECK_API void TileStrip(paintwell::cGraphics& grPlus, const pw::Ref<paintwell::cImage>& strip, int32_t sw,
                             int32_t sh, int32_t px, int32_t py, int32_t n, bool horizontal);

}  // namespace layerdeck
