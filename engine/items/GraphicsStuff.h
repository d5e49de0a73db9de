#pragma once

#include <QImage>

class QColor;

// The soft drop shadow of a picture's drawn pixels. Style runs draw it under their text.
namespace GraphicsStuff {

// Returns a new transparent picture, (w + 2d) x (h + 2d) pixels for a w x h source and a blur d,
// holding the silhouette of the source's opaque pixels in the colour, blurred within d pixels and
// drawn at the opacity (percent, 100 = opaque). The silhouette sits d pixels in from the left edge
// and vertically centred. The source is not changed. A null source or a blur below 0 gives a null
// picture.
QImage GetPictureShadow(const QImage& source, const QColor& color, double blur, float opacity);

} // namespace GraphicsStuff
