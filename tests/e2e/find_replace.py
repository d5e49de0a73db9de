#!/usr/bin/env python3
"""Replace All in a 1 MB document through the find window: the count message, the saved result, and Undo
giving back the document byte for byte."""

from harness import check, read_bytes_when, run

LINE = "Paragraph {}: the quick brown fox jumps over the lazy dog, and the Fox looks back."


def scenario(session):
    session.write_prefs()
    lines = []
    size = 0
    while size < 1_000_000:
        lines.append(LINE.format(len(lines) + 1))
        size += len(lines[-1]) + 1
    original = "\n".join(lines)
    occurrences = 2 * len(lines)  # the search ignores letter case: "fox" and "Fox"
    big = session.document("big.md", text=original)

    program = session.start(big)
    window = program.wait_window("big.md", timeout=90)
    program.focus(window)
    before = program.windows()
    program.key("ctrl+f")
    finder = program.wait_new_window(before, what="the find window")
    program.focus(finder)
    # The find text takes the focus first; the replacement field and the Replace All button are clicked.
    program.type("fox")
    program.click(finder, 60, 114)
    program.type("cat")
    before = program.windows()
    program.click(finder, 470, 114)
    box = program.wait_new_window(before, timeout=90, what="the count of replacements")
    text = program.message_text(box)
    check(f"{occurrences} replacements were made." in text, f"the count message reads {text!r}")
    program.key("Return")
    program.wait_gone(box)

    program.focus(window)
    program.key("ctrl+s")
    replaced = read_bytes_when(big, lambda data: data != original.encode("utf-8"), 60,
                               "the replaced document to be saved").decode("utf-8")
    check("fox" not in replaced.lower() and replaced.count("cat") == occurrences,
          f"the saved document holds {replaced.lower().count('fox')} fox and {replaced.count('cat')} cat")

    # One Undo gives the whole document back.
    program.key("ctrl+z", "ctrl+s")
    read_bytes_when(big, lambda data: data == original.encode("utf-8"), 60,
                    "the document to be as it was after Undo")
    program.key("ctrl+q")
    program.check_clean_exit(timeout=60)


if __name__ == "__main__":
    raise SystemExit(run(scenario, budget=200))
