#!/usr/bin/env python3
"""Replace All in a 1 MB document through the find window: the count message, the saved result, and Undo
giving back the document byte for byte. After Undo and after Redo nothing is selected: a letter typed at once
goes in where the last change ends and replaces nothing."""

from harness import check, read_bytes_when, run, wait_until

LINE = "Paragraph {}: the quick brown hare jumps over the lazy dog, and the dog looks back."
# Every 100th paragraph holds the word, in either case: the search ignores letter case.
MARKED = "Paragraph {}: the quick brown fox jumps over the lazy dog, and the Fox looks back."


def scenario(session):
    session.write_prefs()
    lines = []
    size = 0
    while size < 1_000_000:
        number = len(lines) + 1
        lines.append((MARKED if number % 100 == 0 else LINE).format(number))
        size += len(lines[-1]) + 1
    original = "\n".join(lines)
    occurrences = 2 * (len(lines) // 100)
    big = session.document("big.md", text=original)

    program, window = session.open_document(big, timeout=90)
    before = program.windows()
    program.key("ctrl+f")
    program.wait_new_window(before, what="the find window")
    finder = session.accessible_window(lambda w: w.name.startswith("Find"), what="the find window")
    fields = [p for p in session.accessible_descendants(finder) if p.getRoleName() == "text"]
    check(len(fields) == 2, f"the find window has {len(fields)} text fields, not 2")
    # Click into each field and type, then press Replace All: all with the real mouse and keys.
    session.click_accessible(fields[0])
    program.type("fox")
    session.click_accessible(fields[1])
    program.type("cat")
    session.click_accessible(session.accessible_named(finder, "push button", "Replace All"))
    texts, buttons = session.message_box(timeout=120)
    check(f"{occurrences} replacements were made." in texts, f"the count message reads {texts}")
    session.click_accessible(next(iter(buttons.values())))
    wait_until(lambda: not session.message_boxes(), 10, "the count message to go")

    program.focus(window)
    program.key("ctrl+s")
    replaced = read_bytes_when(big, lambda data: data != original.encode("utf-8"), 60,
                               "the replaced document to be saved").decode("utf-8")
    check("fox" not in replaced.lower() and replaced.count("cat") == occurrences,
          f"the saved document holds {replaced.lower().count('fox')} fox and {replaced.count('cat')} cat")

    # Undo, Redo and a letter at once: it goes in after the last "cat", and nothing else changes.
    last = max(n for n in range(1, len(lines) + 1) if n % 100 == 0)
    replaced_last = MARKED.format(last).replace("fox", "cat").replace("Fox", "cat")

    def with_letter(text, line, after, letter):
        at = text.index(line) + line.rindex(after) + len(after)
        return text[:at] + letter + text[at:]

    program.key("ctrl+z", "ctrl+shift+z", "Z", "ctrl+s")
    expected = with_letter(replaced, replaced_last, "cat", "Z")
    read_bytes_when(big, lambda data: data == expected.encode("utf-8"), 60,
                    "the letter typed after Redo, after the last replacement alone")
    # The letter and Replace All taken back, and a letter at once: after the last "Fox".
    program.key("ctrl+z", "ctrl+z", "Y", "ctrl+s")
    expected = with_letter(original, MARKED.format(last), "Fox", "Y")
    read_bytes_when(big, lambda data: data == expected.encode("utf-8"), 60,
                    "the letter typed after Undo, after the last occurrence alone")

    # Without the letter the whole document is back.
    program.key("ctrl+z", "ctrl+s")
    read_bytes_when(big, lambda data: data == original.encode("utf-8"), 60,
                    "the document to be as it was after Undo")
    program.key("ctrl+q")
    program.check_clean_exit(timeout=60)


if __name__ == "__main__":
    raise SystemExit(run(scenario, budget=200, accessibility=True))
