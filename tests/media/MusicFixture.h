#pragma once
// What the music tests share: the picture store's entries the music list
// reads (the main window's places and picture sizes) and a fixed sequence
// of random draws.

#include "pagewright/media/PlayList.h"
#include "pagewright/winlib/StorePictures.h"

#include <QHash>
#include <QPair>
#include <QPixmap>

#include <memory>

namespace musictest {

// The picture store's entries the list reads: the main window's places.
inline void installTestStore()
{
    static const QHash<QString, QPair<QSize, QRect>> entries{
        {"picPlayBar", {{427, 39}, {}}},           {"imgPrev", {{}, {3, 12, 20, 20}}},
        {"imgPlay", {{}, {24, 4, 36, 36}}},        {"imgNext", {{}, {62, 12, 20, 20}}},
        {"imgStop", {{}, {84, 12, 20, 20}}},       {"imgAdd", {{}, {106, 12, 20, 20}}},
        {"imgDel", {{}, {125, 12, 20, 20}}},       {"imgMute", {{14, 15}, {}}},
        {"imgMuteOff", {{14, 15}, {}}},            {"imgIsPlaying", {{9, 10}, {}}},
        {"imgSlide", {{51, 5}, {170, 19, 51, 5}}}, {"imgSlideCenter", {{49, 3}, {171, 20, 49, 3}}},
        {"imgSlideCenter2", {{49, 3}, {171, 20, 49, 3}}}, {"imgSlider", {{6, 10}, {171, 16, 6, 10}}},
        {"imgSlider2", {{8, 12}, {}}},             {"lbMode", {{}, {240, 16, 33, 17}}},
        {"imgPlayGlyph", {{16, 21}, {}}},          {"imgPauseGlyph", {{14, 18}, {}}},
    };
    pagewright::setStorePictureSource([](const QString& name) {
        const auto e = entries.value(name);
        QPixmap picture;
        if (!e.first.isEmpty()) {
            picture = QPixmap(e.first);
            picture.fill(Qt::darkBlue);
        }
        return pagewright::StoreEntry{picture, e.second};
    });
}

// Draws cycle through a fixed sequence.
inline pagewright::PlayList::RandomSource fixedDraws()
{
    auto at = std::make_shared<size_t>(0);
    return [at] {
        static const double draws[] = {0.73, 0.12, 0.95, 0.40, 0.58, 0.01, 0.88, 0.33, 0.66};
        return draws[(*at)++ % 9];
    };
}

}  // namespace musictest
