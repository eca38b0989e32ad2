#pragma once

// Reads the picture of an XPM file compiled into a program.

#include <QImage>
#include <string_view>

namespace Vcl {

// The picture that Text, an XPM file, describes, or a null image when it
// is not one.
QImage XpmImage(std::string_view Text);

} // namespace Vcl
