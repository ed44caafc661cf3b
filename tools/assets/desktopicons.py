"""The installed program's icons for the desktop's menus and software centre, written to
platform/desktop/install/icons/ rather than assets/: the game never loads them, so they are not
in names.py or the manifest. They are the browser page's app icon (webicons.icon_board) at the
sizes of the freedesktop hicolor theme, and the board itself as the scalable icon; the install
rules put each under share/icons/hicolor/<size>/apps/ with the app's id as its name.

DESKTOP_ICONS maps each file name to its builder, which returns (width, height, SVG body); a
.png is rasterised like the game's pictures, a .svg is written as it is."""

import svgkit as K
from webicons import ICON, icon_board

SIZES = (48, 64, 128, 256, 512)


def sized_icon(size):
    """The board scaled to `size` over an opaque square of its own purple: at the small sizes
    the scaled board's edge falls between pixels, and a menu must not show a see-through rim."""
    return size, size, "\n".join([f'<rect width="{size}" height="{size}" fill="{K.PURPLE}"/>',
                                   K.group(icon_board(), f"scale({K.fmt(size / ICON)})")])


DESKTOP_ICONS = {f"hicolor-{n}.png": (lambda n=n: sized_icon(n)) for n in SIZES}
DESKTOP_ICONS["hicolor-scalable.svg"] = lambda: (ICON, ICON, icon_board())
