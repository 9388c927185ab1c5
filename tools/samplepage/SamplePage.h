#pragma once
// The bundled sample page: every kind that draws today, with pictures the
// generator draws itself (nothing is downloaded), the two pages its links
// lead to, and the tour of the players with the media they play, all
// generated here.

#include "sheetcraft/model/Page.h"

#include <QString>

namespace samplepage {

// The page's name inside the data root.
inline constexpr const char* kPageFile = "sample.pg";
// The pages its links lead to, in the users folder, with their captions:
// the button's page (a home page, opened with a transition) and the hot
// area's. Each has a button back along the back list.
inline constexpr const char* kNextPage = "next.pg";
inline constexpr const char* kNextCaption = "首页";
inline constexpr const char* kMorePage = "more.pg";
inline constexpr const char* kMoreCaption = "更多";

// The tour of what the program plays: a page each in the users folder,
// reached by the buttons along the sample page's foot, in this order.
// The transition's button leads to the button's page above.
struct TourStop {
    const char* file;
    const char* button;
};
inline constexpr TourStop kTour[] = {
    {"animation.pg", "GIF动画"}, {"slides.pg", "幻灯片"}, {"video.pg", "视频"},
    {"sound.pg", "声音"},        {"document.pg", "文档"}, {"controls.pg", "表单控件"},
    {"music.pg", "背景音乐"},    {kNextPage, "过渡"},     {"flash.pg", "Flash"},
};
// The generated tune in the users folder, which the background-music list
// holds; the sound page plays it with a picture of its waveform.
inline constexpr const char* kTuneFile = "tune.wav";
// The volume the music list plays it at, half the music box's scale (a new
// list's 0 is silent).
inline constexpr int kTuneVolume = 50;

// Writes the page's pictures, media and linked pages into root's users
// folder and the page to root/sample.pg (each atomically); returns the
// page file.
// Raises the page library's errors, and 75 for a picture or a medium that
// cannot be written.
QString writeSamplePage(const QString& root);

}  // namespace samplepage
