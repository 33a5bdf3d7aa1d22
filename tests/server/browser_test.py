#!/usr/bin/python3
"""The web service in a real browser (headless Chromium through WebDriver), as a directorate
engineer and a unit chief use it: sign in, the start page against `query analyze` and `query due`,
a unit's charts against `query stats`, a list against `query overdue` and a row followed to its
act, a search against `query search` and a hit followed to its act, an act's page with the
thumbnails of its photos (a click opens the picture), its document downloaded and opened, sign
out.

browser_test.py DORVANT_CLI DORVANT_SERVER MAKE_ACTS [SCREENSHOT_FOLDER]"""

import base64
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse
import zipfile

from selenium import webdriver
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

CLI, SERVER, MAKE_ACTS = sys.argv[1:4]
SHOTS = sys.argv[4] if len(sys.argv) > 4 else None
TODAY = "12.03.2008"
# Two small JPEGs (60 x 40 and 40 x 60) attached to an act's defects.
PICTURES = [base64.b64decode(
    "/9j/4AAQSkZJRgABAQAAAQABAAD/2wBDAAoHBwgHBgoICAgLCgoLDhgQDg0NDh0VFhEYIx8lJCIfIiEmKzcvJik0KSEiMEExNDk7Pj4+JS5ESUM8SDc9Pjv/2wBDAQoLCw4NDhwQEBw7KCIoOzs7Ozs7Ozs7Ozs7Ozs7Ozs7Ozs7Ozs7Ozs7Ozs7Ozs7Ozs7Ozs7Ozs7Ozs7Ozs7Ozv/wAARCAAoADwDASIAAhEBAxEB/8QAFQABAQAAAAAAAAAAAAAAAAAAAAX/xAAWEAEBAQAAAAAAAAAAAAAAAAAAFGH/xAAWAQEBAQAAAAAAAAAAAAAAAAAABgX/xAAaEQACAgMAAAAAAAAAAAAAAAAAExRhAQIS/9oADAMBAAIRAxEAPwCzXpXqLXpXqKg0Uji1XpXqLXpXpBoOLVeleotelekGg4tV6V6i16V6QaDiLVpVqJVpVq1g0ZLi3VpVqJVpVpBoOLdWlWolWlWkGg4t1aVaiVaVaQaDiNVpVoK1OhmdZFWlWgJ0HWRVpVoCdB1kVaVaAnQdZP/Z"),
    base64.b64decode(
    "/9j/4AAQSkZJRgABAQAAAQABAAD/2wBDAAoHBwgHBgoICAgLCgoLDhgQDg0NDh0VFhEYIx8lJCIfIiEmKzcvJik0KSEiMEExNDk7Pj4+JS5ESUM8SDc9Pjv/2wBDAQoLCw4NDhwQEBw7KCIoOzs7Ozs7Ozs7Ozs7Ozs7Ozs7Ozs7Ozs7Ozs7Ozs7Ozs7Ozs7Ozs7Ozs7Ozs7Ozs7Ozv/wAARCAA8ACgDASIAAhEBAxEB/8QAFgABAQEAAAAAAAAAAAAAAAAAAAUG/8QAGRABAQEAAwAAAAAAAAAAAAAAABRhAhJR/8QAFwEBAQEBAAAAAAAAAAAAAAAAAAQFBv/EABURAQEAAAAAAAAAAAAAAAAAAAAS/9oADAMBAAIRAxEAPwDOzk6pPhPjBlzUJc5OqT4T4SQlzipPgSQpz4T4qT4T4qlXCXPhPipPhPhJCXPgqT4EkKc+E+Kk+E+KZWQlz4T4qT4T4SQlz4Kk+BJCnPhPij04+HTj4olXKdPhPij04+HTj4SSnT4KPTj4Ekv/2Q==")]


def run(*args, stdin=None):
    done = subprocess.run(args, input=stdin, capture_output=True, check=True)
    return done.stdout.decode()


def query(db, *args):
    return json.loads(run(CLI, "query", "--db", db, *args, "--today", TODAY))


class Service:
    def __init__(self, db):
        self.process = subprocess.Popen(
            [SERVER, "--db", db, "--listen", "127.0.0.1:0", "--today", TODAY],
            stderr=subprocess.PIPE)
        line = b""
        deadline = time.time() + 30
        while time.time() < deadline:
            line += self.process.stderr.readline()
            found = re.search(rb"http://127\.0\.0\.1:(\d+)", line)
            if found:
                self.base = "http://127.0.0.1:%d" % int(found.group(1))
                # The access log goes on while the test runs: read, so the pipe never fills.
                threading.Thread(target=self.process.stderr.read, daemon=True).start()
                return
        raise RuntimeError("dorvant-server did not start: %r" % line)

    def stop(self):
        self.process.send_signal(signal.SIGTERM)
        try:
            self.process.wait(20)
        except subprocess.TimeoutExpired:
            self.process.kill()


def browser(downloads):
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for arg in ("--headless=new", "--no-sandbox", "--disable-gpu", "--window-size=1280,1000",
                "--disable-dev-shm-usage", "--lang=ru"):
        options.add_argument(arg)
    options.add_experimental_option("prefs", {"download.default_directory": downloads,
                                              "download.prompt_for_download": False})
    service = webdriver.ChromeService(executable_path="/usr/bin/chromedriver") \
        if hasattr(webdriver, "ChromeService") else None
    if service is None:
        from selenium.webdriver.chrome.service import Service as ChromeService
        service = ChromeService(executable_path="/usr/bin/chromedriver")
    return webdriver.Chrome(service=service, options=options)


def shot(driver, name):
    if SHOTS:
        os.makedirs(SHOTS, exist_ok=True)
        driver.save_screenshot(os.path.join(SHOTS, name + ".png"))


def sign_in(driver, base, name, password):
    driver.get(base + "/login")
    driver.find_element(By.ID, "name").send_keys(name)
    driver.find_element(By.ID, "password").send_keys(password)
    shot(driver, "web-login")
    driver.find_element(By.CSS_SELECTOR, "form button[type=submit]").click()
    WebDriverWait(driver, 20).until(lambda d: d.find_elements(By.ID, "units"))


def check_start_page(driver, db):
    rows = {}
    for tr in driver.find_elements(By.CSS_SELECTOR, "#units tbody tr[data-unit]"):
        cells = [td.text for td in tr.find_elements(By.TAG_NAME, "td")]
        rows[tr.get_attribute("data-unit")] = [int(c) for c in cells[1:6]]
    assert rows, "the start page lists no unit"
    for unit, numbers in rows.items():
        analysis = query(db, "analyze", "--unit", unit)
        due = query(db, "due", "--unit", unit)
        counts = analysis["Counts"]
        expected = [len(analysis["Acts"]), counts["NotDone"], counts["Overdue"],
                    counts["DoneLate"], due["Listed"]]
        assert numbers == expected, (unit, numbers, expected)
    return rows


def check_charts(driver, db, unit):
    WebDriverWait(driver, 20).until(
        lambda d: d.execute_script("return document.querySelectorAll('canvas[data-ready]').length") == 4)
    stats = query(db, "stats", "--unit", unit)
    got = driver.execute_script("""
        const data = id => Chart.getChart(id).data.datasets.map(s => s.data);
        return {months: data('chart-months'), people: data('chart-people'),
                places: data('chart-places'), ages: data('chart-ages')};""")
    assert got["months"][0] == [m["Found"] for m in stats["Months"]], got["months"][0]
    assert got["months"][1] == [m["Eliminated"] for m in stats["Months"]]
    assert got["months"][2] == [m["OverdueAtEnd"] for m in stats["Months"]]
    assert got["people"][3] == [p["Overdue"] for p in stats["Responsible"]]
    assert got["places"][0] == [p["Repeats"] for p in stats["RepeatedPlaces"]]
    assert got["ages"][0] == [stats["OverdueAges"][b] for b in ("1-3", "4-7", "8-30", "31-90", "91+")]


def check_list(driver, db, unit):
    expected = [r for r in query(db, "overdue", "--unit", unit)["Rows"] if "Group" not in r]
    shown = []
    while True:
        for tr in driver.find_elements(By.CSS_SELECTOR, "#list tbody tr"):
            cells = [td.text for td in tr.find_elements(By.TAG_NAME, "td")]
            if len(cells) > 1:
                shown.append(cells)
        following = [a for a in driver.find_elements(By.CSS_SELECTOR, ".pagination .page-item.active + li a")]
        if not following:
            break
        driver.get(following[0].get_attribute("href"))
    assert len(shown) == len(expected), (len(shown), len(expected))
    for cells, row in zip(shown, expected):
        assert cells[0] == str(row["Number"]) and cells[2] == row["DefectText"] \
            and cells[3] == row["Deadline"] and cells[4] == ("" if row["Days"] is None else str(row["Days"])) \
            and cells[5] == row["Responsible"], (cells, row)


def check_row_link(driver, base, unit):
    """An overdue row's link opens the act that holds that entry."""
    driver.get(base + "/lists/overdue?unit=" + urllib.parse.quote(unit) + "&sort=Deadline&dir=desc")
    link = driver.find_element(By.CSS_SELECTOR, "#list tbody tr td:last-child a")
    cells = [td.text for td in link.find_element(By.XPATH, "./ancestor::tr").find_elements(By.TAG_NAME, "td")]
    link.click()
    WebDriverWait(driver, 20).until(lambda d: d.find_elements(By.ID, "entries"))
    entries = [[td.text for td in tr.find_elements(By.TAG_NAME, "td")]
               for tr in driver.find_elements(By.CSS_SELECTOR, "#entries tbody tr")]
    assert any(e[3] == cells[2] and e[4] == cells[3] and e[5] == cells[5] for e in entries), (cells, entries)


def check_search(driver, db, base, words, unit=None):
    """The search page's hits are `query search`'s rows, in its order; the first hit opens its
    act, which holds the entry found."""
    driver.find_element(By.LINK_TEXT, "Поиск").click()
    field = WebDriverWait(driver, 20).until(lambda d: d.find_element(By.NAME, "text"))
    field.send_keys(words)
    field.submit()
    WebDriverWait(driver, 20).until(lambda d: d.find_elements(By.ID, "found"))
    args = ["search", words, "--limit", "50"] + (["--unit", unit] if unit else [])
    expected = query(db, *args)["Rows"]
    hits = driver.find_elements(By.CSS_SELECTOR, "#hits tbody tr")
    assert expected and len(hits) == len(expected), (len(hits), len(expected))
    for tr, row in zip(hits, expected):
        cells = [td.text for td in tr.find_elements(By.TAG_NAME, "td")]
        assert cells[1] == row["Unit"] and cells[4] == row["Entry"]["DefectText"] \
            and row["Act"]["Path"] in cells[0], (cells, row)
    shot(driver, "web-search")
    first = expected[0]
    hits[0].find_element(By.TAG_NAME, "a").click()
    WebDriverWait(driver, 20).until(lambda d: d.find_elements(By.ID, "entries"))
    assert first["Act"]["Path"] in driver.page_source
    numbers = [tr.find_element(By.TAG_NAME, "td").text
               for tr in driver.find_elements(By.CSS_SELECTOR, "#entries tbody tr")]
    assert str(first["Entry"]["Number"]) in numbers, numbers
    return expected


def main():
    work = tempfile.mkdtemp(prefix="dorvant-browser-")
    service = None
    driver = None
    try:
        db = os.path.join(work, "acts.sqlite")
        for unit, seed in (("ПЧ-1", 1), ("ПЧ-2", 2), ("ПЧ-3", 3)):
            folder = os.path.join(work, unit)
            subprocess.run([sys.executable, MAKE_ACTS, folder, "40", "12", str(seed), "0.4"], check=True)
            run(CLI, "sync", folder, "--db", db)
        run(CLI, "user", "add", "--db", db, "boss", "--role", "directorate", stdin="пароль-дирекции\n".encode())
        run(CLI, "user", "add", "--db", db, "chief2", "--role", "unit", "--unit", "ПЧ-2",
            stdin="пароль-пч-2\n".encode())
        service = Service(db)
        downloads = os.path.join(work, "downloads")
        os.makedirs(downloads)
        driver = browser(downloads)
        base = service.base

        sign_in(driver, base, "boss", "пароль-дирекции")
        rows = check_start_page(driver, db)
        assert set(rows) == {"ПЧ-1", "ПЧ-2", "ПЧ-3"}, rows
        shot(driver, "web-units")

        driver.find_element(By.LINK_TEXT, "ПЧ-1").click()
        check_charts(driver, db, "ПЧ-1")
        shot(driver, "web-unit")

        driver.get(base + "/lists/overdue?unit=" + urllib.parse.quote("ПЧ-1"))
        shot(driver, "web-list")
        check_list(driver, db, "ПЧ-1")
        check_row_link(driver, base, "ПЧ-1")
        check_search(driver, db, base, "Сосновка")

        # An act of the list's unit with photos of its first defect: its page shows their
        # thumbnails, a click opens the picture; then its document.
        first = sorted_act_ids(db)[0]
        attach_photos(db, os.path.join(work, "ПЧ-1"), first, work)
        driver.get(base + "/acts/%d" % first)
        assert driver.find_elements(By.CSS_SELECTOR, "#entries tbody tr"), "the act's page shows no entry"
        WebDriverWait(driver, 20).until(lambda d: d.execute_script(
            "const t = [...document.querySelectorAll('#entries img.photo-thumb')];"
            "return t.length == 2 && t.every(i => i.complete && i.naturalWidth > 0);"))
        captions = [f.text for f in driver.find_elements(By.CSS_SELECTOR, "#entries figcaption")]
        assert len(captions) == 2 and captions[0].startswith("до, ") and captions[1].startswith("после, "), captions
        shot(driver, "web-act")
        link = driver.find_elements(By.CSS_SELECTOR, "#entries a.photo-link")[1]
        picture = link.get_attribute("href")
        link.click()
        WebDriverWait(driver, 20).until(lambda d: d.current_url == picture)
        WebDriverWait(driver, 20).until(lambda d: d.execute_script(
            "return document.images.length == 1 && document.images[0].naturalWidth > 0"))
        size = driver.execute_script("return [document.images[0].naturalWidth, document.images[0].naturalHeight]")
        assert size == [40, 60], size
        driver.back()
        WebDriverWait(driver, 20).until(lambda d: d.find_elements(By.CSS_SELECTOR, "#entries"))
        driver.find_element(By.PARTIAL_LINK_TEXT, ".docx").click()
        document = wait_for_download(downloads, ".docx")
        with zipfile.ZipFile(document) as parts:
            body = parts.read("word/document.xml").decode()
        assert "Петров П.П." in body, "the downloaded document is not the act's"

        driver.find_element(By.CSS_SELECTOR, "form[action='/logout'] button").click()
        WebDriverWait(driver, 20).until(lambda d: d.find_elements(By.ID, "password"))
        driver.get(base + "/")
        assert driver.find_elements(By.ID, "password"), "still signed in after signing out"

        # A unit chief sees his unit only, whatever address he types.
        sign_in(driver, base, "chief2", "пароль-пч-2")
        units = [tr.get_attribute("data-unit") for tr in
                 driver.find_elements(By.CSS_SELECTOR, "#units tbody tr[data-unit]")]
        assert units == ["ПЧ-2"], units
        driver.get(base + "/units/" + urllib.parse.quote("ПЧ-1"))
        assert "Нет доступа" in driver.page_source
        found = check_search(driver, db, base, "Сосновка", unit="ПЧ-2")
        assert {row["Unit"] for row in found} == {"ПЧ-2"}, found
        driver.get(base + "/search?text=" + urllib.parse.quote("Сосновка") + "&unit=" + urllib.parse.quote("ПЧ-1"))
        assert "Нет доступа" in driver.page_source and not driver.find_elements(By.ID, "hits")
        print("browser test passed")
        return 0
    finally:
        if driver:
            driver.quit()
        if service:
            service.stop()
        shutil.rmtree(work, ignore_errors=True)


def attach_photos(db, folder, act_id, work):
    """Attaches the two pictures to the act's first defect (the second "после") and syncs."""
    import sqlite3
    con = sqlite3.connect("file:%s?mode=ro" % db, uri=True)
    try:
        path = con.execute("SELECT path FROM acts WHERE id = ?", (act_id,)).fetchone()[0]
    finally:
        con.close()
    files = []
    for n, data in enumerate(PICTURES):
        files.append(os.path.join(work, "photo%d.jpg" % n))
        with open(files[-1], "wb") as out:
            out.write(data)
    act = os.path.join(folder, path)
    run(CLI, "attach", act, "1", files[0])
    run(CLI, "attach", act, "1", files[1], "--after")
    run(CLI, "sync", folder, "--db", db)


def sorted_act_ids(db):
    import sqlite3
    con = sqlite3.connect("file:%s?mode=ro" % db, uri=True)
    try:
        unit = con.execute("SELECT id FROM units WHERE name = ?", ("ПЧ-1",)).fetchone()[0]
        return [r[0] for r in con.execute("SELECT id FROM acts WHERE unit_id = ? AND error IS NULL "
                                          "ORDER BY id", (unit,))]
    finally:
        con.close()


def wait_for_download(folder, suffix):
    deadline = time.time() + 30
    while time.time() < deadline:
        done = [f for f in os.listdir(folder) if f.endswith(suffix)]
        if done:
            return os.path.join(folder, done[0])
        time.sleep(0.2)
    raise AssertionError("nothing was downloaded")


if __name__ == "__main__":
    sys.exit(main())
