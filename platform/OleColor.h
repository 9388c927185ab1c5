#pragma once
// OLE colours to COLORREFs, as the GDI and GDI+ layers read them.
//
// An OLE colour is a 32-bit value whose top byte tells its kind:
//
//   top byte   bits 8..23   low byte   meaning
//   0x00       green, blue  red        an RGB colour (a COLORREF): kept as it is
//   0x80       0            index      system colour `index`, 0..30 (table below)
//   other      any          any        not translated
//
// The system colours are fixed: Windows' classic scheme defaults, so a
// picture renders the same on every machine (COLORREF, 0x00BBGGRR):
//
//   index  colour                     index  colour
//    0  scroll bar         0xC8D0D4    16  button shadow        0x808080
//    1  desktop            0xA56E3A    17  grey text            0x808080
//    2  active caption     0x6A240A    18  button text          0x000000
//    3  inactive caption   0x808080    19  inactive cap. text   0xC8D0D4
//    4  menu               0xC8D0D4    20  button highlight     0xFFFFFF
//    5  window             0xFFFFFF    21  3-D dark shadow      0x404040
//    6  window frame       0x000000    22  3-D light            0xC8D0D4
//    7  menu text          0x000000    23  tooltip text         0x000000
//    8  window text        0x000000    24  tooltip background   0xE1FFFF
//    9  caption text       0xFFFFFF    25  alternate button     0xB5B5B5
//   10  active border      0xC8D0D4    26  hot-tracked item     0x800000
//   11  inactive border    0xC8D0D4    27  active gradient      0xF0CAA6
//   12  application space  0x808080    28  inactive gradient    0xC0C0C0
//   13  highlight          0x6A240A    29  menu highlight       0x6A240A
//   14  highlight text     0xFFFFFF    30  menu bar             0xC8D0D4
//   15  button face        0xC8D0D4

#include "platform/Api.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace pw {

// The COLORREF of an OLE colour; nullopt for a colour that does not translate.
PW_PLATFORM_API std::optional<uint32_t> translateOleColor(uint32_t oleColor);

// The COLORREF of system colour index (0..30); nullopt for another index.
PW_PLATFORM_API std::optional<uint32_t> systemColor(int32_t index);

// The name a colour editor shows for an OLE colour that is a system colour
// ("按钮表面" for 0x8000000F); empty for any other value.
PW_PLATFORM_API QString systemColorName(uint32_t oleColor);

}  // namespace pw
