#pragma once

#include <QPoint>
#include <QSize>

#include <array>

// The gadget window as designed: where its layers lie and what its menu
// holds. TForm1 builds itself from these tables.
namespace form_design {

struct Layer {
    const char* name;
    QPoint corner;    // top left, in the window
    QSize size;       // empty: the size of the layer's picture (auto size)
    bool takesMouse;  // pictures: whether the layer takes mouse events itself
};

inline constexpr Layer kImaTile{"ImaTile", {0, 0}, {}, false};
inline constexpr Layer kImaGomi{"ImaGomi", {0, 0}, {}, false};
// The count and its shadow one pixel down and to the right.
inline constexpr Layer kLabCnt2{"LabCnt2", {4, 5}, {21, 15}, true};
inline constexpr Layer kLabCnt{"LabCnt", {3, 4}, {21, 15}, true};
// The animation strip, shown only while it plays.
inline constexpr Layer kImaAnime{"ImaAnime", {0, 0}, {}, true};
// The holders of the bin pictures lie outside the 64 x 64 tile and are never
// seen; the bin layer takes copies of their pictures.
inline constexpr Layer kImaEmpty{"ImaEmpty", {80, 3}, {}, false};
inline constexpr Layer kImaFull{"ImaFull", {80, 72}, {}, false};
inline constexpr Layer kImaFull2{"ImaFull2", {80, 144}, {}, false};

// The popup menu's entries in order, by name ("N1", "N2": separators).
inline constexpr std::array<const char*, 10> kMenuEntries{
    "EmptyTrashlet1", "Open1", "ClearRecent1", "N1", "Position1", "Config1", "About1", "N2", "Close1", "Animation1",
};

}  // namespace form_design
