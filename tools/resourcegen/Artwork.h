#pragma once

#include <QImage>

// The program's pictures, drawn in code so that they can be made anew at every build.
namespace Artwork {

// The application icon: a page of Markdown and a pen nib on an ink-blue tile; `size` pixels square.
QImage applicationIcon(int size);
// The magazine's large logo on a transparent ground, 450 x 200.
QImage magazineLogo();
// The application's logo, the icon beside the words "Quorvel Author", 720 x 100, transparent ground.
QImage authorLogo();

} // namespace Artwork
