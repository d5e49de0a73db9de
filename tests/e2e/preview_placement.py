#!/usr/bin/env python3
"""Under a window manager, switching to the preview and back keeps the window where it is: the same window, at the
same place and size, in front of the other document's window, through every switch. (The window is never taken
down for the surface the browser view needs: one taken down and made anew is placed as the window manager likes,
and loses the keyboard meanwhile.)"""

import time

from harness import check, row_bands, run, wait_until

ARTICLE = ("# Writing for the Quorvel Magazine\n"
           "\n"
           "An article is plain Markdown: *emphasis*, **strong words** and `inline code`.\n"
           "\n"
           "## What the preview shows\n"
           "\n"
           "* the magazine's style sheet\n"
           "* \"typographic\" quotes\n")
# The edit/preview button stands at the left of the strip under the menu bar.
SWITCH = (80, 36)


def scenario(session):
    # The page is drawn through OpenGL, as on an author's desktop: on that road the browser view needs the
    # window's native surface to be of its own kind, which is what moved the window.
    session.env.pop("QT_QUICK_BACKEND", None)
    session.write_prefs()
    article = session.document("article.md", text=ARTICLE)
    other = session.document("other.md", text="Another document, behind the article.\n")
    program = session.start(other, article)
    behind, window = program.wait_start("other.md", "article.md")
    program.focus(window)
    # The window manager put the second window where there was room, partly off the screen: the author moves
    # it into full view first.
    session.xdotool("windowmove", str(window), "400", "200")
    placed = wait_until(lambda: (lambda g: g if g[1] < 300 and g[1] + g[3] < 900 else None)(program.geometry(window)),
                        10, "the window to move into view")
    x, y, width, height = placed
    # The page between the strip and the bottom edge with its scroll bar.
    page = (0, 60, width, height - 90)

    # A look at the screen's windows fails as a whole, finding none, when the program makes or drops a window of
    # its own meanwhile (the browser engine does as it starts): such a look is made again.
    def article_windows():
        return wait_until(lambda: program.windows("article.md"), 15, "the article's window")

    def still_in_place(when):
        check(article_windows() == [window],
              f"{when} the article's window is another: {article_windows()} instead of {window}")
        check(program.geometry(window) == placed,
              f"{when} the window lies at {program.geometry(window)} instead of {placed}")
        stacking = session.stacking()
        check(stacking.index(window) < stacking.index(behind),
              f"{when} the article's window is no longer in front of the other document's")

    # A view is drawn once two screenshots in a row agree (the caret may blink) and show lines of text.
    def drawn(label, lines, differs_from=None):
        def settled():
            check(article_windows() == [window], f"the article's window was made anew ({label})")
            first = session.screenshot(label, window)
            time.sleep(0.5)
            second = session.screenshot(label, window)
            if session.differing_pixels(first, second, page) > 100 or len(row_bands(second, crop=page)) < lines:
                return None
            if differs_from and session.differing_pixels(second, differs_from, page) < 1000:
                return None
            return second
        return wait_until(settled, 90, f"the {label} to be drawn", interval=0.5)

    edit_shot = drawn("edit", 5)
    still_in_place("in the editor")
    for round_trip in ("first", "second"):
        program.click(window, *SWITCH)
        # The browser engine starts on the first preview.
        drawn(f"preview-{round_trip}", 2, differs_from=edit_shot)
        still_in_place(f"in the {round_trip} preview")
        program.click(window, *SWITCH)
        wait_until(lambda: session.differing_pixels(session.screenshot(f"edit-{round_trip}", window), edit_shot,
                                                    page) < 100, 30, "the editor to show again as before")
        still_in_place(f"back in the editor after the {round_trip} preview")

    program.key("ctrl+q")
    program.check_clean_exit()


if __name__ == "__main__":
    raise SystemExit(run(scenario, window_manager=True))
