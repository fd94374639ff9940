#!/usr/bin/python3
"""The browser configurator in headless Chromium, as an engineer uses it: the device, its status bar
(two status bits and an error the device's state raised) and every top-level menu walked by clicks,
the Methods view and a method run from it, another language, read-only values shown as text, the
unlock code, a refused write with its reason, a write read back, a table that falls written after
its warnings were confirmed and read back, a saved configuration that differs compared and loaded,
the report, the unlock code held by the overspill protection, and what a viewer's page leaves out.
Saves screenshots of the page, the methods, the table editor and the comparison into OUT_DIR.

Usage: browser_test.py DDC OUT_DIR. Exit code 77 (skipped) without chromium, its driver or selenium.
"""

import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import urllib.request

SKIPPED = 77
CHROMIUM = "/usr/bin/chromium"
CHROMEDRIVER = "/usr/bin/chromedriver"
WAIT = 10  # seconds for anything the page does
POLL = 0.02  # seconds between looks at the page while waiting

try:
    from selenium import webdriver
    from selenium.common.exceptions import StaleElementReferenceException
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.by import By
    from selenium.webdriver.common.keys import Keys
    from selenium.webdriver.support.ui import Select, WebDriverWait
except ImportError:
    print("skipped: python3-selenium is missing")
    sys.exit(SKIPPED)


def raise_fault(ddc, folder):
    """A device state with two status bits raised and an error present, in the server's state file."""
    path = os.path.join(folder, "state.json")
    subprocess.run([ddc, "--state", path, "read", "tag"], check=True, stdout=subprocess.DEVNULL)
    with open(path) as file:
        state = json.load(file)
    state["status"]["raised"] = ["field device malfunction", "more status available"]
    state["values"]["parActualError"] = 101
    with open(path, "w") as file:
        json.dump(state, file)


def start_server(ddc, folder, state=True, env=None):
    """ddc serve on a free port, with a state file of its own unless told; the process and its address."""
    out = open(os.path.join(folder, "serve.out"), "w+")
    state_option = ["--state", os.path.join(folder, "state.json")] if state else []
    server = subprocess.Popen([ddc, *state_option, "serve", "--listen", "127.0.0.1:0"], stdout=out,
                              stderr=subprocess.STDOUT, env=env)
    deadline = time.time() + WAIT
    while time.time() < deadline:
        out.seek(0)
        found = re.search(r"http://[0-9.]+:[0-9]+/", out.read())
        if found:
            return server, found.group(0)
        if server.poll() is not None:
            break
        time.sleep(0.05)
    server.kill()
    out.seek(0)
    sys.exit("ddc serve did not say where it listens: " + out.read())


def browser(folder):
    options = webdriver.ChromeOptions()
    options.binary_location = CHROMIUM
    for flag in ["--headless", "--no-sandbox", "--disable-gpu", "--disable-background-networking",
                 "--disable-component-update", "--disable-sync", "--no-first-run",
                 "--window-size=1400,1200", "--user-data-dir=" + os.path.join(folder, "profile")]:
        options.add_argument(flag)
    return webdriver.Chrome(service=Service(CHROMEDRIVER), options=options)


class Page:
    def __init__(self, driver):
        self.driver = driver

    def until(self, condition, what):
        """Waits for the condition; a node the page replaced meanwhile is looked up at the next look."""
        return WebDriverWait(self.driver, WAIT, poll_frequency=POLL, ignored_exceptions=(StaleElementReferenceException,)
                             ).until(lambda d: condition(), message=what)

    def find(self, css):
        return self.driver.find_element(By.CSS_SELECTOR, css)

    def text(self, css):
        return self.find(css).text

    def open_entry(self, label):
        self.driver.find_element(By.XPATH, f"//div[@id='menu-entries']//button[.='{label} ›']").click()
        self.until(lambda: self.text("#menu-title") == label, f"menu {label} opened")

    def row(self, variable):
        return self.find(f".entry[data-name='{variable}']")

    def set_value(self, variable, value):
        field = self.row(variable).find_element(By.CSS_SELECTOR, "input")
        field.clear()
        field.send_keys(value)
        self.row(variable).find_element(By.XPATH, ".//button[.='Set']").click()

    def value(self, variable):
        shown = self.row(variable).find_element(By.CSS_SELECTOR, ".value")
        return shown.get_attribute("value") if shown.tag_name in ("input", "select") else shown.text

    def status_bits(self):
        return [bit.text for bit in self.driver.find_elements(By.CSS_SELECTOR, "#status-bits .bit")]

    def current_menu(self):
        return self.find("#menu-title").get_attribute("data-name")

    def click_and_wait(self, element, what):
        """Clicks and waits until the page has drawn the navigation anew."""
        tree = self.find("#menu-tree > ul")
        element.click()
        self.until(lambda: self.is_stale(tree), what)

    def is_stale(self, node):
        try:
            node.is_enabled()
            return False
        except StaleElementReferenceException:
            return True

    def grid(self):
        return self.driver.find_elements(By.CSS_SELECTOR, "#table-grid tbody input")

    def table_action(self, button, done):
        self.find(button).click()
        self.until(lambda: self.text("#table-message").startswith(done) or "error" in
                   self.find("#table-message").get_attribute("class"), f"{button} finished")
        assert self.text("#table-message").startswith(done), self.text("#table-message")


def api_get(address, path):
    with urllib.request.urlopen(address + path) as answer:
        return json.loads(answer.read())


def menus_of(address):
    """Every menu the top-level menus lead to, and every method they show, as the API says."""
    menus, methods, waiting = set(), set(), [menu["name"] for menu in api_get(address, "api/menus")]
    while waiting:
        name = waiting.pop()
        if name in menus:
            continue
        menus.add(name)
        for entry in api_get(address, "api/menus/" + name)["entries"]:
            if entry["kind"] == "menu":
                waiting.append(entry["name"])
            elif entry["kind"] == "method":
                methods.add(entry["name"])
    return menus, methods


def walk(page, reached, methods):
    """Every submenu of the menu in view opened by its button and closed through the navigation."""
    here = page.current_menu()
    reached.add(here)
    methods.update(row.get_attribute("data-name") for row in
                   page.driver.find_elements(By.CSS_SELECTOR, "#menu-entries .entry.method"))
    count = len(page.driver.find_elements(By.CSS_SELECTOR, "#menu-entries .entry.submenu button"))
    for n in range(count):
        child = page.driver.find_elements(By.CSS_SELECTOR, "#menu-entries .entry.submenu button")[n]
        page.click_and_wait(child, "a submenu opened")
        if page.current_menu() not in reached:
            walk(page, reached, methods)
        parent = page.find("nav button.current").find_element(By.XPATH, "ancestor::li[2]/button")
        page.click_and_wait(parent, "back to the parent")
        assert page.current_menu() == here, (page.current_menu(), here)


def walk_everything(page, address):
    """Each top-level menu from the navigation, everything below it by clicks; then the Methods
    view lists the methods the menus show, and one runs from there."""
    menus, shown_methods = menus_of(address)
    reached, methods = set(), set()
    for n in range(len(api_get(address, "api/menus"))):
        page.click_and_wait(page.driver.find_elements(By.CSS_SELECTOR, "#menu-tree > ul > li > button")[n],
                            "a top-level menu opened")
        walk(page, reached, methods)
    assert reached == menus, sorted(menus ^ reached)
    assert methods == shown_methods, sorted(methods ^ shown_methods)

    page.click_and_wait(page.driver.find_element(By.XPATH, "//nav//button[.='Methods']"), "the Methods view")
    page.until(lambda: page.text("#menu-title") == "Methods", "the methods listed")
    listed = {row.get_attribute("data-name") for row in page.driver.find_elements(By.CSS_SELECTOR, ".entry.method")}
    user_methods = api_get(address, "api/methods")
    assert listed == {m["name"] for m in user_methods}, listed
    assert listed and listed <= methods, sorted(listed - methods)
    page.driver.save_screenshot(os.path.join(page.out_dir, "configurator_methods.png"))
    return user_methods


def run_from_methods_view(page, address, method):
    """The run's end as its events tell it; the page is drawn anew once the run is done."""
    row = page.row(method["name"])
    run = row.find_element(By.XPATH, f".//button[.='{method['label']}']")
    assert run.get_attribute("title") == method["help"], "the help is the button's tooltip"
    run.click()
    page.until(lambda: page.is_stale(row) or row.find_element(By.CSS_SELECTOR, ".error").text, f"{method['name']} ran")
    with urllib.request.urlopen(f"{address}api/methods/{method['name']}/events") as events:
        end = events.read().decode().split("event: end")[1]
    assert '"completed":true' in end, end


def api(address, path, body=b"{}"):
    request = urllib.request.Request(address + path, method="POST", data=body,
                                     headers={"Content-Type": "application/json"})
    with urllib.request.urlopen(request) as answer:
        return answer.read()


def choose_file(page, input_id, path):
    field = page.find("#" + input_id)
    page.driver.execute_script("arguments[0].style.display = 'block'", field)  # hidden behind its label
    field.send_keys(path)
    page.driver.execute_script("arguments[0].style.display = ''", field)


def config_message(page, done):
    page.until(lambda: page.text("#config-message") == done or "error" in
               page.find("#config-message").get_attribute("class"), f"{done}: finished")
    assert page.text("#config-message") == done, page.text("#config-message")


def compare_and_load(page, address, folder, out_dir):
    """A saved configuration with another empty calibration: marked in the menu, then loaded."""
    saved = json.loads(api(address, "api/config/save"))
    saved["values"]["parEmptyCalibration"]["value"] = 12.5
    path = os.path.join(folder, "tank.json")
    with open(path, "w") as file:
        json.dump(saved, file)
    choose_file(page, "config-compare", path)
    config_message(page, "the device differs from tank.json")
    page.until(lambda: "differs" in page.row("parEmptyCalibration").get_attribute("class"), "the difference is marked")
    assert page.row("parEmptyCalibration").find_element(By.CSS_SELECTOR, ".file-value").text == \
        "in the file: 12.500 m", "the file's value beside the device's"
    assert "differs" not in page.row("parTankShape").get_attribute("class")
    listed = page.text("#config-view")
    assert "parEmptyCalibration" in listed and "12.500 m" in listed and "9.500 m" in listed, listed
    page.driver.execute_script("window.scrollTo(0, 0)")
    page.driver.save_screenshot(os.path.join(out_dir, "configurator_compare.png"))

    choose_file(page, "config-load", path)
    config_message(page, "the plan: confirm to load")
    assert "parEmptyCalibration" in page.text("#config-view table"), page.text("#config-view")
    assert page.value("parEmptyCalibration") == "9.500", "nothing written before the confirmation"
    page.find("#config-confirm").click()
    config_message(page, "wrote 1 value; the device holds what the file holds")
    page.until(lambda: page.value("parEmptyCalibration") == "12.500", "the loaded value is shown")
    assert "differs" not in page.row("parEmptyCalibration").get_attribute("class"), "nothing left different"


def report(page):
    """The report opens in a window of its own."""
    page.find("#config-report").click()
    page.until(lambda: len(page.driver.window_handles) == 2, "the report's window opens")
    config_message(page, "the report is open in a window of its own")
    main = page.driver.current_window_handle
    page.driver.switch_to.window(page.driver.window_handles[1])
    page.until(lambda: "Signature" in page.find("body").text, "the report is shown")
    page.driver.close()
    page.driver.switch_to.window(main)


def check(page, address, out_dir, folder):
    page.until(lambda: page.find("body").get_attribute("data-ready") == "true", "the page is ready")
    assert page.text("#device-name") == "Sondaris S / KRX 53x / V1.02", page.text("#device-name")
    page.until(lambda: page.find("#device-icon").get_property("naturalWidth") == 48, "the device icon is shown")
    assert page.text("#menu-title") == "Online", "the root menu is shown first"
    assert page.driver.find_elements(By.XPATH, "//nav//button[.='Online']"), "the root menu is in the navigation"
    assert page.text("#status-access") == "locked", page.text("#status-access")
    assert page.status_bits() == ["field device malfunction", "more status available"], page.status_bits()
    assert "A101" in page.text("#status-error"), page.text("#status-error")
    assert "alarm" in page.find("#status-error").get_attribute("class") and page.text("#status-refreshed")
    interval = page.find("#status-interval")
    interval.send_keys(Keys.CONTROL, "a", Keys.NULL, "0.2", Keys.TAB)
    page.until(lambda: len(page.find("#trend-chart polyline").get_attribute("points").split()) >= 2,
               "the measured value read again at the interval")
    interval.send_keys(Keys.CONTROL, "a", Keys.NULL, "5", Keys.TAB)

    user_methods = walk_everything(page, address)
    run_from_methods_view(page, address, next(m for m in user_methods if not m["needs_unlock"]))
    page.click_and_wait(page.driver.find_element(By.XPATH, "//nav//button[.='Online']"), "back to the root menu")

    page.open_entry("MATRIX GROUP SEL.")
    page.open_entry("basic setup")
    assert page.driver.find_elements(By.XPATH, "//nav//button[.='basic setup']"), "the submenu is in the navigation"
    assert page.value("parEmptyCalibration") == "10.000"
    helps = {entry["name"]: entry["help"] for entry in api_get(address, "api/menus/" + page.current_menu())["entries"]}
    assert helps["parEmptyCalibration"], "the empty calibration has a help text"
    label = page.row("parEmptyCalibration").find_element(By.CSS_SELECTOR, "label")
    assert label.get_attribute("title") == helps["parEmptyCalibration"], "the help is the label's tooltip"

    languages = Select(page.find("#language"))
    languages.select_by_visible_text("Deutsch")
    page.until(lambda: page.text("#menu-title") == "Grundabgleich", "the menu in German")
    assert page.row("parTagNumber").find_element(By.CSS_SELECTOR, "label").text == "Messstelle"
    assert page.text("#menu-refresh") == "Aktualisieren" and page.text("#table-editor h2") == "Linearisierungstabelle"
    assert page.text("#status-access") == "verriegelt", page.text("#status-access")
    assert {"Gerätestörung", "weiterer Status verfügbar"} <= set(page.status_bits()), page.status_bits()
    languages.select_by_visible_text("English")
    page.until(lambda: page.text("#menu-title") == "basic setup", "the menu in English again")

    locked = page.row("parEmptyCalibration")
    assert not locked.find_elements(By.CSS_SELECTOR, "input, select, button"), "no field nor Set while read only"
    assert locked.find_element(By.CSS_SELECTOR, ".state").text == "read only"
    page.click_and_wait(page.find("#menu-refresh"), "the menu read again")

    code = page.find("#unlock-code")
    code.clear()
    code.send_keys("100")
    page.find("#unlock-apply").click()
    page.until(lambda: page.text("#access-level") == "unlocked", "the unlock code is in force")
    page.until(lambda: "read-only" not in page.row("parEmptyCalibration").get_attribute("class"),
               "the parameter became writable")
    assert page.text("#status-access") == "unlocked", page.text("#status-access")

    page.set_value("parEmptyCalibration", "not a number")
    error = page.row("parEmptyCalibration").find_element(By.CSS_SELECTOR, ".error")
    page.until(lambda: error.text != "", "the write is refused with its reason")
    page.until(lambda: page.value("parEmptyCalibration") == "10.000", "the field shows the device's value again")

    page.set_value("parEmptyCalibration", "9.5")
    page.until(lambda: page.value("parEmptyCalibration") == "9.500", "the written value is read back")

    page.table_action("#table-read", "read from the device")
    volumes = [3.0 * n for n in range(32)]
    volumes[10] = 1.0  # the volume falls where the level rises: written only once confirmed
    written = [str(0.5 * n) for n in range(32)], [str(v) for v in volumes]
    inputs = page.grid()
    for n in range(32):
        for field, value in ((inputs[2 * n], written[0][n]), (inputs[2 * n + 1], written[1][n])):
            field.send_keys(Keys.CONTROL, "a", Keys.NULL, value)  # typed over what the field held
    page.find("#table-write").click()
    page.until(lambda: page.find("#table-warnings").is_displayed(), "the curve's warnings")
    assert "point 10" in page.text("#table-warnings ul"), page.text("#table-warnings ul")
    page.find("#table-editor").screenshot(os.path.join(out_dir, "configurator_table.png"))
    page.table_action("#table-confirm", "32 points written")
    assert not page.find("#table-warnings").is_displayed()
    page.driver.execute_script("document.querySelectorAll('#table-grid tbody input').forEach(i => i.value = '')")
    assert all(field.get_attribute("value") == "" for field in page.grid()[:2]), "the grid is empty"
    page.table_action("#table-read", "read from the device")
    read = [float(field.get_attribute("value")) for field in page.grid()]
    assert read[0::2] == [0.5 * n for n in range(32)], read[0::2]
    assert read[1::2] == volumes, read[1::2]
    page.until(lambda: page.driver.find_elements(By.CSS_SELECTOR, "#table-chart svg"), "the table is drawn")

    compare_and_load(page, address, folder, out_dir)
    report(page)

    page.driver.execute_script("window.scrollTo(0, 0)")
    page.driver.save_screenshot(os.path.join(out_dir, "configurator_page.png"))

    # With the overspill protection on, the code in force stays: the field is read only.
    request = urllib.request.Request(address + "api/variables/parOperationMode", method="PUT", data=b'{"value": 1}',
                                     headers={"Content-Type": "application/json"})
    urllib.request.urlopen(request).close()
    page.driver.refresh()
    page.until(lambda: page.find("body").get_attribute("data-ready") == "true", "the page is ready again")
    assert page.find("#unlock-code").get_property("readOnly"), "the unlock code is read only"
    assert not page.find("#unlock-apply").is_enabled()
    assert page.find("#unlock-code").get_attribute("value") == "100"


def check_viewer(driver, ddc, folder):
    """Logged in as a viewer, the page shows values as text and leaves out what changes the device."""
    passwords = {"DDC_SERVE_OPERATOR_PASSWORD": "operator-secret", "DDC_SERVE_VIEWER_PASSWORD": "viewer-secret"}
    server, address = start_server(ddc, folder, state=False, env=dict(os.environ, **passwords))
    try:
        driver.get(address)
        page = Page(driver)
        page.until(lambda: page.find("#login").is_displayed(), "the login is asked for")
        page.find("#login-password").send_keys("viewer-secret", Keys.ENTER)
        page.until(lambda: page.find("body").get_attribute("data-ready") == "true", "the viewer's page is ready")
        assert page.text("#session-role") == "viewer", page.text("#session-role")
        for hidden in ("#unlock-code", "#unlock-apply", "#device-select", "#table-write", "#config-load"):
            assert not page.find(hidden).is_displayed(), hidden + " is left out"
        assert page.find("#config-save").is_displayed(), "saving the configuration reads only"
        page.until(lambda: page.driver.find_elements(By.CSS_SELECTOR, "#menu-entries .entry.variable"), "values shown")
        fields = page.driver.find_elements(By.CSS_SELECTOR, "#menu-entries .entry.variable :is(input, select)")
        assert not fields, "a viewer gets no field to write"
        page.click_and_wait(page.driver.find_element(By.XPATH, "//nav//button[.='Methods']"), "the Methods view")
        page.until(lambda: page.text("#menu-title") == "Methods", "the methods listed")
        runs = page.driver.find_elements(By.CSS_SELECTOR, "#menu-entries .entry.method button")
        assert runs and all(not run.is_enabled() for run in runs), "a viewer runs no method"
        assert runs[0].get_attribute("title").startswith("A viewer reads only"), runs[0].get_attribute("title")
    finally:
        server.send_signal(signal.SIGTERM)
        server.wait(WAIT)


def main():
    ddc, out_dir = sys.argv[1], sys.argv[2]
    missing = [p for p in (CHROMIUM, CHROMEDRIVER) if not shutil.which(p)]
    if missing:
        print("skipped: missing " + ", ".join(missing))
        return SKIPPED
    folder = tempfile.mkdtemp(prefix="ddc_browser_")
    raise_fault(ddc, folder)
    server, address = start_server(ddc, folder)
    driver = None
    try:
        driver = browser(folder)
        driver.get(address)
        page = Page(driver)
        page.out_dir = out_dir
        check(page, address, out_dir, folder)
        viewer_folder = os.path.join(folder, "viewer")
        os.mkdir(viewer_folder)
        check_viewer(driver, ddc, viewer_folder)
    finally:
        if driver:
            driver.quit()
        server.send_signal(signal.SIGTERM)
        server.wait(WAIT)
        shutil.rmtree(folder, ignore_errors=True)
    print("the configurator passed in the browser")
    return 0


if __name__ == "__main__":
    sys.exit(main())
