#!/usr/bin/env python3
"""Switch to the preview and back with the window's button: the preview shows the article's heading larger
than its body text, and the editor comes back as it was."""

from harness import Image, check, row_bands, run, wait_until

ARTICLE = ("# Writing for the Quorvel Magazine\n"
           "\n"
           "An article is plain Markdown: *emphasis*, **strong words**, `inline code` and "
           "[links](https://www.quorvelmagazine.com).\n"
           "\n"
           "## What the preview shows\n"
           "\n"
           "* the magazine's style sheet\n"
           "* \"typographic\" quotes\n"
           "\n"
           "> A quoted remark, as a sidebar would hold it.\n"
           "\n"
           "\tprint(\"a code listing\")\n")
# The edit/preview button stands at the left of the strip under the menu bar.
SWITCH = (80, 36)


def scenario(session):
    session.write_prefs()
    article = session.document("article.md", text=ARTICLE)
    program, window = session.open_document(article)
    x, y, width, height = program.geometry(window)
    page = (0, 60, width, height - 70)
    edit_shot = session.screenshot("edit", window)
    check(not Image(edit_shot, crop=page).blank(), "the editor shows nothing")

    program.click(window, *SWITCH)

    # The browser engine starts on the first preview; wait until the page is drawn.
    def preview_drawn():
        shot = session.screenshot("preview", program.wait_window("article.md"))
        if session.differing_pixels(shot, edit_shot, page) < 1000 or Image(shot, crop=page).blank():
            return None
        bands = row_bands(shot, crop=page)
        return bands if len(bands) >= 2 else None
    bands = wait_until(preview_drawn, 90, "the preview page to be drawn", interval=1)
    heading, body = bands[0], bands[1]
    check(heading[1] > 1.3 * body[1],
          f"the first line of the preview ({heading[1]} px high) is not larger than the body ({body[1]} px)")

    # Back to the editor: the page looks as before the switch (the caret may blink).
    window = program.wait_window("article.md")
    program.click(window, *SWITCH)
    wait_until(lambda: session.differing_pixels(session.screenshot("edit-again", program.wait_window("article.md")),
                                                edit_shot, page) < 100,
               30, "the editor to show again as before")
    program.key("ctrl+q")
    program.check_clean_exit()
    check(article.read_bytes() == ARTICLE.encode("utf-8"), "the preview changed the file")


if __name__ == "__main__":
    raise SystemExit(run(scenario))
