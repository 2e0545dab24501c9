#pragma once
// The product's picture, shown by the splash window and the about box. Drawn by code, so it needs no
// image file and looks the same at every start.
#include <QPixmap>

namespace tw {

inline constexpr int kProductPictureWidth = 388;
inline constexpr int kProductPictureHeight = 352;

QPixmap ProductPicture();

}  // namespace tw
