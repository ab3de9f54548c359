"""A summary edited in the real program's rich editor keeps its lists: a
bulleted and a numbered list made with the toolbar (WebKitGTK's editing puts
them inside the line the caret was in) are saved as "- " and "1. " lines and
come back as lists when the editor opens again.
"""
import json
import os
import sys
import time
import uuid

import harness
from harness import Desktop, check
from local_backend import LocalBackend
from signed_in import open_layout, sign_in_with_password
from webdriver_client import WebDriver, button, text

EMAIL = "editor.user@example.test"
PASSWORD = "editor-pass"
EDITOR = "//div[@aria-label='Summary content']"
ENTER = "\ue007"
SAVED = "Intro line\n- first item\n- second item\n1. step one"


def tool(label):
    return f"//div[@role='toolbar']//button[@aria-label={json.dumps(label)}]"


def editor_html(session):
    return session.run(f"return document.evaluate({json.dumps(EDITOR)}, document, null, 9, null)"
                       ".singleNodeValue.innerHTML")


def open_editor(session):
    """The summary's menu (a press on its chip once the chip is the active one) and its "Edit Summary"."""
    session.find("//button[contains(@class, 'summary-chip') and @aria-pressed='true']")
    session.click("//button[contains(@class, 'summary-chip')]")
    session.click("//button[@role='menuitem' and normalize-space(.)='Edit Summary']")
    session.find_shown(EDITOR)


def stored_content(backend, summary_id, before, timeout=20):
    """The summary's stored Markdown once it differs from `before`."""
    deadline = time.time() + timeout
    while True:
        row = next(r for r in backend.control("tables/note_summaries") if r["id"] == summary_id)
        if row["content"] != before or time.time() > deadline:
            return row["content"]
        time.sleep(0.2)


def editor_lists(binary, backend_url):
    backend = LocalBackend(backend_url)
    desktop = Desktop(binary)
    driver = None
    try:
        user = backend.control("seed", {"users": [{"email": EMAIL, "password": PASSWORD}]})["users"][0]
        note_id, summary_id = str(uuid.uuid4()), str(uuid.uuid4())
        backend.control("seed", {"rows": {
            "notes": [{"id": note_id, "user_id": user["id"], "title": "Editor check", "status": "ready"}],
            "note_summaries": [{"id": summary_id, "note_id": note_id, "user_id": user["id"],
                                "title": "Review notes", "content": "Intro line"}],
        }})
        driver = WebDriver(desktop)
        session = driver.session(binary)
        sign_in_with_password(session, EMAIL, PASSWORD)
        open_layout(session, EMAIL)
        session.run(f"location.assign('/notes/{note_id}')")
        open_editor(session)

        # The caret at the end of the line, as a click after its last word puts it.
        session.run(f"const editor = document.evaluate({json.dumps(EDITOR)}, document, null, 9, null).singleNodeValue;"
                    "editor.focus(); const range = document.createRange(); range.selectNodeContents(editor);"
                    "range.collapse(false); getSelection().removeAllRanges(); getSelection().addRange(range);")
        session.type(EDITOR, ENTER)
        session.click(tool("Bullet List"))
        session.type(EDITOR, "first item" + ENTER + "second item" + ENTER + ENTER)
        session.click(tool("Numbered List"))
        session.type(EDITOR, "step one")
        edited = editor_html(session)
        print(f"the web view's editing made: {edited}")
        session.click(button("Save"))
        content = stored_content(backend, summary_id, "Intro line")
        check(content == SAVED, f"stored {content!r}, expected {SAVED!r}; the editor held {edited}")
        session.find_shown(text("step one"))
        if os.environ.get("NEMBA_TEST_SCREENSHOT"):
            time.sleep(1)  # the screen follows the page with a short delay
            desktop.x11("import", "-window", "root", os.environ["NEMBA_TEST_SCREENSHOT"])

        open_editor(session)
        again = editor_html(session)
        expected = "<p>Intro line</p><ul><li>first item</li><li>second item</li></ul><ol><li>step one</li></ol>"
        check(again == expected, f"the editor opened again with {again}")
        session.delete()
    finally:
        if driver is not None:
            driver.stop()
        desktop.close()
        backend.stop()


if __name__ == "__main__":
    harness.main({"editor_lists": lambda binary: editor_lists(binary, sys.argv[3])})
