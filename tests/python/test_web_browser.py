"""hifus-web's page in a real browser (headless Chromium driven by Selenium):
a reaction typed in shows the program's B0, Q and Bm and drawn plots, without
console errors; the state in the URL survives a reload; a table uploaded
through the file input appears on the plot. A screenshot goes into the build
folder."""

import os
import shutil
import tempfile
import unittest
import urllib.parse

from web_support import Server, program_run

CHROMIUM = shutil.which("chromium") or "/usr/bin/chromium"
CHROMEDRIVER = shutil.which("chromedriver") or "/usr/bin/chromedriver"
MISSING = [path for path in (CHROMIUM, CHROMEDRIVER) if not os.path.exists(path)]
OUTPUT_DIR = os.environ.get("HIFUS_TEST_OUTPUT_DIR", tempfile.gettempdir())

FUSION_TRACES = "return document.getElementById('plot-fusion').data || []"
DRAWN = "return document.querySelectorAll('#plot-fusion .scatterlayer .trace path.js-line').length"


@unittest.skipIf(MISSING, f"the browser test needs Debian's chromium and chromium-driver: {MISSING} not found "
                          f"(tools/install-deps installs them)")
class Page(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        from selenium import webdriver
        from selenium.webdriver.chrome.service import Service

        cls.server = Server()
        cls.profile = tempfile.TemporaryDirectory(prefix="hifus-web-chromium-")
        options = webdriver.ChromeOptions()
        options.binary_location = CHROMIUM
        # No network beyond loopback here, and root needs --no-sandbox.
        for argument in ("--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                         "--disable-background-networking", "--disable-component-update", "--disable-sync",
                         "--disable-dev-shm-usage", f"--user-data-dir={cls.profile.name}", "--window-size=1400,1800"):
            options.add_argument(argument)
        options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
        # The browser is not this project's code: no sanitizer runtime preloaded into it.
        environment = {name: value for name, value in os.environ.items() if name != "LD_PRELOAD"}
        try:
            cls.driver = webdriver.Chrome(service=Service(CHROMEDRIVER, env=environment), options=options)
        except Exception:
            cls.server.stop()
            cls.profile.cleanup()
            raise
        cls.driver.set_page_load_timeout(60)

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()
        cls.server.stop()
        cls.profile.cleanup()

    def wait(self, condition, timeout=30):
        from selenium.webdriver.support.ui import WebDriverWait
        return WebDriverWait(self.driver, timeout).until(lambda driver: condition())

    def value(self, name):
        return self.driver.find_element("id", "value-" + name).text

    def shown_reaction(self):
        element = self.driver.find_elements("id", "reaction-name")
        return element[0].text if element else ""

    def console_errors(self):
        return [entry for entry in self.driver.get_log("browser") if entry["level"] == "SEVERE"]

    def test_a_reaction_typed_in_shows_the_programs_numbers(self):
        from selenium.webdriver.support.ui import Select

        driver = self.driver
        driver.get(self.server.url)
        self.wait(lambda: len(driver.find_elements("css selector", "#masses option")) == 2)
        driver.find_element("id", "reaction").send_keys("16O+208Pb")
        Select(driver.find_element("id", "masses")).select_by_value("ame2020")
        driver.find_element("id", "energies").send_keys("60:80:2")
        driver.find_element("id", "run").click()
        self.wait(lambda: self.shown_reaction() == "16O+208Pb" and driver.execute_script(DRAWN) >= 3)

        done, row, _ = program_run("16 8 208 82", "ame2020")
        self.assertEqual(done.returncode, 0, done.stderr)
        # The table shows the seven significant digits a single-precision constant carries (the summary, full).
        for name in ("B0", "Q", "Bm"):
            self.assertEqual(self.value(name), f"{float(row[name]):.7g}", name)

        names = [trace["name"] for trace in driver.execute_script(FUSION_TRACES)]
        self.assertIn("16O+208Pb (measured)", names)  # the validation set has this reaction
        self.assertIn("σ_fus at your energies", names)
        for plot in ("plot-fusion", "plot-elastic", "plot-barriers", "plot-d2", "plot-potentials"):
            drawn = driver.execute_script(
                f"return document.querySelectorAll('#{plot} .scatterlayer .trace').length")
            self.assertGreater(drawn, 0, plot)
        driver.save_screenshot(os.path.join(OUTPUT_DIR, "hifus-web-16O-208Pb.png"))

        # The state is in the URL: a reload shows the same run.
        query = urllib.parse.parse_qs(urllib.parse.urlsplit(driver.current_url).query)
        self.assertEqual(query, {"reaction": ["16O+208Pb"], "masses": ["ame2020"], "energies": ["60:80:2"]})
        driver.refresh()
        self.wait(lambda: self.shown_reaction() == "16O+208Pb" and driver.execute_script(DRAWN) >= 3)
        self.assertEqual(driver.find_element("id", "masses").get_attribute("value"), "ame2020")
        self.assertEqual(driver.find_element("id", "energies").get_attribute("value"), "60:80:2")
        self.assertEqual(self.value("Q"), f"{float(row['Q']):.7g}")
        self.assertEqual(self.console_errors(), [])

    def test_an_uploaded_table_appears_on_the_plot(self):
        driver = self.driver
        driver.get(self.server.url + "?reaction=16O%2B144Sm")
        self.wait(lambda: self.shown_reaction() == "16O+144Sm")
        points = [(58.0, 0.5), (60.0, 8.0), (62.0, 55.0), (64.0, 140.0), (66.0, 230.0)]
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "my-data.csv")
            with open(path, "w") as file:
                file.write("E sigma\n" + "".join(f"{e} {s}\n" for e, s in points))
            driver.find_element("id", "file").send_keys(path)
            self.wait(lambda: any(trace["name"] == "my-data.csv (measured)"
                                  for trace in driver.execute_script(FUSION_TRACES)))
        trace = next(trace for trace in driver.execute_script(FUSION_TRACES)
                     if trace["name"] == "my-data.csv (measured)")
        self.assertEqual(list(zip(trace["x"], trace["y"])), points)
        self.assertIn("5 points", driver.find_element("id", "data-status").text)
        fit_button = driver.find_element("id", "fit")
        if fit_button.is_enabled():  # the build has the workbench's fit
            fit_button.click()
            self.wait(lambda: "dB = " in driver.find_element("id", "fit-status").text, timeout=60)
            names = [trace["name"] for trace in driver.execute_script(FUSION_TRACES)]
            self.assertIn("σ_fus, fitted to your data", names)
        self.assertEqual(self.console_errors(), [])

    def test_laboratory_energies_are_drawn_at_their_cm_energies(self):
        import hifus

        driver = self.driver
        driver.get(self.server.url + "?reaction=16O%2B208Pb&energies=80:90:5&lab=1")
        name = "σ_fus at your energies (lab given)"
        self.wait(lambda: any(trace["name"] == name for trace in driver.execute_script(FUSION_TRACES)))
        trace = next(trace for trace in driver.execute_script(FUSION_TRACES) if trace["name"] == name)
        expected = hifus.run(16, 8, 208, 82, masses="ame1995").cross_sections([80.0, 85.0, 90.0], lab=True)
        self.assertEqual(trace["x"], expected["Ecm"].tolist())
        self.assertEqual(trace["y"], expected["sigfus"].tolist())
        self.assertTrue(driver.find_element("id", "lab").is_selected())
        self.assertEqual(self.console_errors(), [])

    def test_coupled_channels_are_computed_drawn_and_kept_in_the_url(self):
        import hifus
        from hifus import structure

        driver = self.driver
        driver.get(self.server.url + "?reaction=16O%2B154Sm&energies=56:64:2")
        self.wait(lambda: self.shown_reaction() == "16O+154Sm")
        field = lambda id: driver.find_element("id", id)  # noqa: E731
        # Prefilled from the table of collective states: 154Sm's ground band, 16O's 2+ and 3- vibrations.
        self.wait(lambda: field("cc-t-mode").get_attribute("value") == "rotation")
        self.assertEqual(field("cc-p-mode").get_attribute("value"), "vibration")
        # E(2+) of 154Sm as the table of collective states gives it (0.081981 MeV).
        self.assertEqual(field("cc-t-e2").get_attribute("value"), "0.081981")
        self.assertTrue(field("cc-t-levels").is_displayed())
        self.assertFalse(field("cc-t-v1-energy").is_displayed())
        # A cheap case: three levels, a coarse grid, the published bare potential.
        for id, value in (("cc-t-levels", "3"), ("cc-rmax", "20"), ("cc-dr", "0.1"),
                          ("cc-V0", "165"), ("cc-r0", "0.95"), ("cc-a", "1.05")):
            field(id).clear()
            field(id).send_keys(value)
        field("cc-mean-l").click()
        field("cc-run").click()
        self.wait(lambda: any(trace["name"] == "σ_fus, coupled channels"
                              for trace in driver.execute_script(FUSION_TRACES)))

        target = structure.structure(structure.read_table()["154Sm"])
        target["rotation"]["levels"] = 3
        expected = hifus.cc("16O + 154Sm", energies={"min": 56, "max": 64, "step": 2},
                            potential={"V0": 165, "r0": 0.95, "a": 1.05}, target=target,
                            numerics={"r_max": 20, "dr": 0.1})

        def traces():
            return {trace["name"]: trace for trace in driver.execute_script(FUSION_TRACES)}
        self.assertEqual(traces()["σ_fus, coupled channels"]["y"], expected.sigma_fus.tolist())
        self.assertEqual(traces()["σ_fus, CC without coupling"]["y"], expected.sigma_bare.tolist())
        barrier_names = [t["name"] for t in driver.execute_script("return document.getElementById('plot-d2').data")]
        self.assertIn("D_fus, coupled channels", barrier_names)
        self.assertTrue(field("plot-cc-l").is_displayed())
        self.assertIn("[target]", field("cc-toml").text)
        self.assertIn("hifus.cc(", field("cc-python").text)
        links = [a.text for a in driver.find_elements("css selector", "#cc-downloads a")]
        self.assertEqual(links, ["hifus-cc.csv", "JSON", "input.toml"])
        driver.execute_script("window.scrollTo(0, 0)")
        driver.save_screenshot(os.path.join(OUTPUT_DIR, "hifus-web-16O-154Sm-cc.png"))

        # The panel is in the URL: a reload computes the same again.
        query = urllib.parse.parse_qs(urllib.parse.urlsplit(driver.current_url).query)
        self.assertEqual(query["cc"], ["1"])
        self.assertEqual(query["cc.t.levels"], ["3"])
        driver.refresh()
        self.wait(lambda: "σ_fus, coupled channels" in traces())
        self.assertEqual(traces()["σ_fus, coupled channels"]["y"], expected.sigma_fus.tolist())
        self.assertEqual(field("cc-t-levels").get_attribute("value"), "3")
        self.assertEqual(field("cc-V0").get_attribute("value"), "165")
        self.assertEqual(self.console_errors(), [])
        # A value that is not a number comes back in the module's words; the
        # browser logs the 400 itself, and nothing else.
        field("cc-t-e2").clear()
        field("cc-t-e2").send_keys("x")
        field("cc-run").click()
        self.wait(lambda: "target.rotation.e2" in field("cc-status").text)
        self.assertEqual([entry["source"] for entry in self.console_errors()], ["network"])


if __name__ == "__main__":
    unittest.main()
