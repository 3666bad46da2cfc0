"""The workbench's posteriors: priors, the truth inside the intervals of
synthetic data, several data sets with normalisations, a chain resumed after a
kill, MPI ranks. Small fixed-seed configurations throughout."""

import json
import math
import shutil
import signal
import subprocess
import tempfile
import unittest
from pathlib import Path

import numpy as np

import hifus
from hifus import workbench
from hifus.workbench import posterior, priors
from support import BINARY, SOURCE_DIR

HIFUS_FIT = Path(BINARY).resolve().parent / "hifus-fit"
CA40 = (16, 8, 40, 20)
CA40_TOML = SOURCE_DIR / "tests" / "python" / "data" / "16O+40Ca-cc.toml"
SM154 = (16, 8, 154, 62)


def synthetic(model, truth, E, relative, seed, name="synthetic", scale=1.0):
    """Points of the model at ``truth`` with Gaussian noise of ``relative`` in ln sigma."""
    noise = np.random.default_rng(seed).standard_normal(len(E))
    sigma = scale * model.sigma(E, **truth) * np.exp(relative * noise)
    return hifus.Measurement(model.reaction, E, sigma, relative * sigma, name=name)


class Priors(unittest.TestCase):
    def test_densities_and_bounds(self):
        limits = {"V0": (1.0, 1000.0), "beta2_T": (-0.6, 0.6), "norm_1": (0.2, 5.0)}
        table = {"V0": {"uniform": [50, 250]}, "beta2_T": {"gaussian": [0.3, 0.05]}}
        p = priors.build_priors(limits, table)
        x = np.array([[100.0, 0.35, 1.0], [300.0, 0.3, 1.0], [100.0, 0.7, 1.0]])
        lp = priors.log_prior(p, list(limits), x)
        # Inside: the Gaussian's -z^2/2 with z = (0.35 - 0.3)/0.05 = 1; outside a box or a limit: -inf.
        self.assertAlmostEqual(lp[0], -0.5, places=12)
        self.assertEqual(list(lp[1:]), [-math.inf, -math.inf])
        self.assertEqual(p["norm_1"].box, (0.2, 5.0))  # no entry: uniform over the limits
        s = priors.LogUniform(1e-3, 1.0)
        # Density 1/s: equal mass per decade, log p(0.01) - log p(0.1) = ln 10.
        self.assertAlmostEqual(float(s.logpdf(0.01) - s.logpdf(0.1)), math.log(10), places=12)

    def test_tables_that_are_refused(self):
        limits = {"V0": (1.0, 1000.0)}
        cases = [  # (table, words)
            ({"r0": {"uniform": [1, 2]}}, "r0: not a sampled parameter"),
            ({"V0": {"uniform": [0.5, 100]}}, "leaves the limits"),
            ({"V0": {"uniform": [100, 50]}}, "low < high"),
            ({"V0": {"gaussian": [100, 0]}}, "standard deviation > 0"),
            ({"V0": {"cauchy": [100, 5]}}, "unknown kind 'cauchy'"),
            ({"V0": {"uniform": [1, 2, 3]}}, "two numbers"),
            ({"V0": 5}, "give one of"),
        ]
        for table, words in cases:
            with self.subTest(table=table):
                with self.assertRaisesRegex(priors.PriorError, words):
                    priors.build_priors(limits, table)


    def test_priors_file(self):
        # hifus-fit --priors FILE.toml: its [priors] table; a file without one, or not TOML, is refused.
        with tempfile.TemporaryDirectory(prefix="hifus-priors-") as folder:
            good, bare, broken = (Path(folder) / n for n in ("good.toml", "bare.toml", "broken.toml"))
            good.write_text("reaction = '16O + 154Sm'\n[priors]\nbeta4_T = { gaussian = [0.05, 0.03] }\n")
            bare.write_text("reaction = '16O + 154Sm'\n")
            broken.write_text("[priors\n")
            self.assertEqual(priors.read_priors(good), {"beta4_T": {"gaussian": [0.05, 0.03]}})
            shipped = priors.read_priors(SOURCE_DIR / "examples" / "16O+154Sm-priors.toml")
            self.assertEqual(set(priors.build_priors({"V0": (1.0, 1000.0), "beta4_T": (-0.6, 0.6)}, shipped)),
                             {"V0", "beta4_T"})
            for path, words in ((bare, "no \\[priors\\] table"), (broken, "broken.toml")):
                with self.subTest(path=path.name):
                    with self.assertRaisesRegex(priors.PriorError, words):
                        priors.read_priors(path)


class EmulatorGrowth(unittest.TestCase):
    def test_box_widens_only_where_fresh_checks_pass(self):
        from hifus.workbench import emulator as emulation

        # Two smooth "ln sigma" over two parameters; the stepped one has a step of 0.05 in ln sigma
        # (5 %) at x0 = 1.4, the cornered one at x1 = 1.3: both outside the first box |x| <= 1 and
        # inside the next ones.
        def smooth(x):
            return np.stack([0.3 * x[:, 0] - 0.1 * x[:, 1] ** 2, np.sin(0.5 * x[:, 0] + 0.2 * x[:, 1])], axis=1)

        def stepped(x):
            return smooth(x) + 0.05 * (x[:, :1] > 1.4)

        def cornered(x):
            return smooth(x) + 0.05 * (x[:, 1:] > 1.3)

        def everywhere(rng, reach):
            return rng.uniform(-reach, reach, size=(8, 2))

        def along_x0(rng, reach):
            # Walkers that leave the box along x0 only: they never see x1 > 1.3.
            return np.stack([rng.uniform(-reach, reach, 8), rng.uniform(-0.5, 0.5, 8)], axis=1)

        cases = [  # (function, where the walkers go, spread checks, does the box pass the step?)
            (smooth, everywhere, False, True),
            (stepped, everywhere, False, False),
            (cornered, along_x0, False, True),   # blind to the corner it never visited
            (cornered, along_x0, True, False),   # the spread checks find it
        ]
        for f, walk, spread, beyond in cases:
            with self.subTest(function=f.__name__, walkers=walk.__name__, spread=spread):
                rng = np.random.default_rng(7)
                x = 2 * emulation.design(rng, 40, 2) - 1
                e = emulation.Emulator(["a", "b"], np.zeros(2), np.eye(2), 1.0, x, f(x))
                full = (lambda points: list(f(np.asarray(points)))) if spread else None
                growth = emulation.Growth(e, every=16, checks=12, factor=1.25, full=full, seed=3, spread=12)
                # Walkers beyond the box, a batch at a time, moving out to |x| <= 2.
                for k in range(30):
                    batch = walk(rng, min(1.0 + 0.05 * (k + 1), 2.0))
                    outside = ~growth.emulator.inside(batch)
                    growth.add(batch[outside], f(batch[outside]))
                h = growth.emulator.half_width
                self.assertGreater(h, 1.0)
                step_at = 1.3 if f is cornered else 1.4
                self.assertEqual(h > step_at, beyond)
                # Every widening was earned by fresh checks below 1 % in its shell.
                for step in growth.steps:
                    if step["shell_max_error"] is not None:
                        self.assertLess(step["shell_max_error"], 0.01)

    def test_training_with_known_runs_falls_back_to_smaller_boxes(self):
        from hifus.workbench import emulator as emulation

        # A step of 0.05 in ln sigma (5 %) at x0 = 3.2: no box of half width 4 or 3.5 can reach
        # 1 %; the box of 3 holds no step, and ln sigma is smooth there. The known runs (as from
        # a pilot's coarser emulator) lie in the first box and become training points.
        def full(points):
            x = np.asarray(points)
            return list(np.stack([0.3 * x[:, 0] - 0.1 * x[:, 1] ** 2 + 0.05 * (x[:, 0] > 3.2),
                                  np.sin(0.5 * x[:, 0])], axis=1))

        known_x = np.random.default_rng(3).uniform(-4, 4, size=(30, 2))
        known = (known_x, np.array(full(known_x)))
        cases = [  # (half widths, keep a miss, emulator returned, tolerance met, final half width)
            ((4.0, 3.0), False, True, True, 3.0),
            ((4.0, 3.5), False, False, False, 3.5),
            ((4.0, 3.5), True, True, False, 3.5),
        ]
        for widths, keep, returned, used, last in cases:
            with self.subTest(half_widths=widths, keep=keep):
                e, study = emulation.train(full, ["a", "b"], np.zeros(2), np.eye(2), ([-10, -10], [10, 10]),
                                           np.random.default_rng(1), half_widths=widths, known=known, start=20,
                                           budget=60, checks=20, keep=keep)
                self.assertEqual(e is not None, returned)
                self.assertEqual(study["used"], used)
                self.assertEqual(study["half_width"], last)
                self.assertEqual(study["check_points"], 20)
                self.assertEqual(study["error_max"] < 0.01, used)
                if e is not None:
                    # Training points of the last box only: the known runs beyond it are left out.
                    self.assertTrue(np.all(e.inside(e.x)))


class CoupledChannelsPosterior(unittest.TestCase):
    def test_truth_inside_the_95_percent_intervals(self):
        # Synthetic 16O+40Ca points from known V0 and beta3 (not the start values), 5 % noise:
        # the posterior's 95 % intervals hold the truth. Coarse numerics (about 20 ms per call),
        # 10 energies, the emulator trained on a few dozen runs, 16 walkers x 300 steps.
        model = workbench.CoupledChannelsModel(CA40, cc_file=CA40_TOML)
        truth = {"V0": 72.0, "beta3_T": 0.24}
        E = np.linspace(18.0, 28.0, 10)
        m = synthetic(model, truth, E, 0.05, seed=11)
        with tempfile.TemporaryDirectory(prefix="hifus-posterior-") as out:
            f = hifus.fit(m, model=model, posterior=True,
                          posterior_options={"out": out, "walkers": 16, "steps": 300, "seed": 4, "draws": 6,
                                             "pool": "serial"})
            r = f.posterior
            for name, value in truth.items():
                with self.subTest(parameter=name):
                    s = r.summary[name]
                    self.assertLess(s["lo95"], value)
                    self.assertLess(value, s["hi95"])
                    # The data's, not the prior's: narrower than half the uniform prior's range
                    # (V0 1-1000 MeV, beta3 -0.6..0.6). V0 and beta3 correlate by about -0.99 here.
                    lo, hi = model.parameters[name].limits
                    self.assertLess(s["hi95"] - s["lo95"], 0.5 * (hi - lo))
            em = r.emulator
            self.assertTrue(em["used"])
            self.assertLess(em["error_max"], 0.01)
            self.assertEqual(em["check_points"], 50)
            # Where the posterior lies, the emulator within its 1 % of the full solver too.
            self.assertLess(r.check["error_max"], 0.01)
            # Most of the sampler's evaluations by the emulator; the others by the full model.
            self.assertGreater(r.evaluations["this_run_emulated"], 0.5 * 16 * 300)
            # Proposals outside the prior are not evaluated; the start of the walkers is.
            self.assertLessEqual(r.evaluations["this_run_emulated"] + r.evaluations["this_run_full"], 16 * 301)
            workbench.write_posterior(r, out, reference=f)
            data = json.loads((Path(out) / "posterior.json").read_text())
            self.assertEqual(set(data["parameters"]), {"V0", "beta3_T"})
            for key in ("median", "lo68", "hi68", "lo95", "hi95", "tau"):
                self.assertIn(key, data["parameters"]["V0"])
            self.assertEqual(data["evaluations"]["sampler"], 16 * 300)
            for name in ("corner.png", "corner.pdf", "bands.png", "bands.pdf", "bands.csv", "posterior.md"):
                self.assertTrue((Path(out) / name).stat().st_size > 0, name)
            # The bands bracket their median; <l> of coupled channels grows with the energy.
            q = r.bands["quantiles"]
            self.assertTrue(np.all(q[0] <= q[2] + 1e-12) and np.all(q[2] <= q[4] + 1e-12))
            self.assertGreater(q[2, 2, -1], q[2, 2, 0])


class DefaultModelPosterior(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.model = workbench.DefaultModel(SM154)

    def test_normalisations_of_two_data_sets(self):
        # Two synthetic sets of one reaction, the second 30 % high (a normalisation error),
        # 3 % noise: fitted together, norm_2/norm_1 comes out near 1.3 and dB, gamma hold
        # their truth. The Gaussian priors 1 +- 0.1 on both pull the pair towards 1 together;
        # the ratio is what the data fix.
        truth = {"dB": 0.6, "gamma": 1.4}
        first = synthetic(self.model, truth, np.linspace(53, 66, 10), 0.03, seed=1, name="one")
        second = synthetic(self.model, truth, np.linspace(54, 67, 9), 0.03, seed=2, name="two", scale=1.3)
        r = workbench.sample_posterior([first, second], self.model, walkers=16, steps=300, seed=2, pool="serial",
                                       draws=4)
        self.assertEqual(r.names, ["dB", "gamma", "norm_1", "norm_2"])
        ratio = r.samples[:, 3] / r.samples[:, 2]
        lo, hi = np.quantile(ratio, [0.025, 0.975])
        self.assertLess(lo, 1.3)
        self.assertLess(1.3, hi)
        self.assertLess(hi - lo, 0.15)
        for name, value in truth.items():
            with self.subTest(parameter=name):
                self.assertLess(r.summary[name]["lo95"], value)
                self.assertLess(value, r.summary[name]["hi95"])

    def test_data_without_errors_sample_their_scatter(self):
        # 12 points with 4 % noise and no error column: the relative error is a parameter, and
        # its 95 % interval holds the rms of the noise drawn, 0.04 sqrt(mean(z^2)) = 6.06 % for
        # this seed (12 draws scatter their rms by about 20 %); it is not pinned to one value.
        E = np.linspace(53, 66, 12)
        noisy = synthetic(self.model, {"dB": 0.3, "gamma": 1.0}, E, 0.04, seed=3)
        z = np.random.default_rng(3).standard_normal(12)
        realised = 0.04 * math.sqrt(np.mean(z * z))
        m = hifus.Measurement(SM154, noisy.E, noisy.sigma, name="no errors")
        r = workbench.sample_posterior(m, self.model, walkers=16, steps=300, seed=1, pool="serial", draws=4)
        self.assertEqual(r.names, ["dB", "gamma", "scatter"])
        s = r.summary["scatter"]
        self.assertLess(s["lo95"], realised)
        self.assertLess(realised, s["hi95"])
        self.assertLess(s["hi95"], 2 * realised)

    def test_deep_sub_barrier_pair_is_degenerate_and_the_posterior_shows_it(self):
        # 16O+176Yb at 50-57 MeV, 3-4 MeV below its barrier: there ln sigma is nearly a straight
        # line in E, and dB (a shift) and gamma (the spread) trade along it, correlation below
        # -0.99 (the Hesse matrix of a straight line's two parameters). The fit still converges
        # (space 'auto' falls back to sigma where ln sigma does not), and the posterior of the
        # pair holds the truth in its 95 % intervals along the valley.
        model = workbench.DefaultModel((16, 8, 176, 70))
        truth = {"dB": 1.64, "gamma": 0.41}
        m = synthetic(model, truth, np.linspace(50, 57, 8), 0.05, seed=0)
        f = hifus.fit(m, model=model, free=["dB", "gamma"])
        self.assertTrue(f.valid, f.message)
        self.assertLess(f.correlation[0, 1], -0.99)
        r = workbench.sample_posterior(m, model, walkers=16, steps=400, seed=3, pool="serial", draws=4,
                                       fit_values=f.values)
        for name, value in truth.items():
            with self.subTest(parameter=name):
                self.assertLess(r.summary[name]["lo95"], value)
                self.assertLess(value, r.summary[name]["hi95"])
        rho = np.corrcoef(r.samples[:, 0], r.samples[:, 1])[0, 1]
        self.assertLess(rho, -0.95)

    def test_resume_refuses_other_data(self):
        E = np.linspace(53, 66, 8)
        m = synthetic(self.model, {"dB": 0.3, "gamma": 1.0}, E, 0.05, seed=5)
        with tempfile.TemporaryDirectory(prefix="hifus-posterior-") as out:
            with self.assertRaisesRegex(posterior.PosteriorError, "nothing to resume"):
                workbench.sample_posterior(m, self.model, out=out, resume=True, pool="serial")
            workbench.sample_posterior(m, self.model, out=out, walkers=8, steps=10, pool="serial", draws=2)
            other = synthetic(self.model, {"dB": 0.3, "gamma": 1.0}, E, 0.05, seed=6)
            with self.assertRaisesRegex(posterior.PosteriorError, "other data"):
                workbench.sample_posterior(other, self.model, out=out, resume=True, pool="serial")


def write_synthetic_file(path, seed=7):
    model = workbench.DefaultModel(SM154)
    m = synthetic(model, {"dB": 0.5, "gamma": 1.2}, np.linspace(53, 66, 10), 0.04, seed=seed)
    lines = ["# reaction: 16O+154Sm"] + [f"{e:.4f} {s:.6g} {d:.4g}" for e, s, d in zip(m.E, m.sigma, m.dsigma)]
    path.write_text("\n".join(lines) + "\n")


def chain(folder):
    import h5py
    with h5py.File(folder / "chain.h5", "r") as f:
        return np.array(f["mcmc"]["chain"][: f["mcmc"].attrs["iteration"]])


class HifusFitPosterior(unittest.TestCase):
    """The program: a run killed and resumed continues the same chain; MPI ranks
    give the chain of one process."""

    ARGUMENTS = ["--posterior", "--walkers", "8", "--seed", "3", "--no-figures"]

    @classmethod
    def setUpClass(cls):
        cls._work = tempfile.TemporaryDirectory(prefix="hifus-posterior-fit-")
        cls.work = Path(cls._work.name)
        cls.data = cls.work / "synthetic.txt"
        write_synthetic_file(cls.data)

    @classmethod
    def tearDownClass(cls):
        cls._work.cleanup()

    def run_fit(self, out, *extra, prefix=()):
        return subprocess.run([*prefix, str(HIFUS_FIT), str(self.data), *self.ARGUMENTS, "--out", str(out), *extra],
                              capture_output=True, text=True, timeout=600)

    def test_resume_after_a_kill_continues_the_chain(self):
        whole = self.work / "whole"
        done = self.run_fit(whole, "--steps", "300", "--pool", "serial")
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertIn("posterior dB = ", done.stderr)
        killed = self.work / "killed"
        process = subprocess.Popen([str(HIFUS_FIT), str(self.data), *self.ARGUMENTS, "--out", str(killed),
                                    "--steps", "300", "--pool", "serial"],
                                   stderr=subprocess.PIPE, stdout=subprocess.DEVNULL, text=True)
        try:
            # Killed once the chain has 100 steps on disk (the progress line comes after the save).
            for line in process.stderr:
                if "posterior: step 100" in line:
                    break
            process.send_signal(signal.SIGKILL)
        finally:
            process.wait(timeout=600)
            process.stderr.close()
        part = chain(killed)
        self.assertGreaterEqual(len(part), 100)
        self.assertLess(len(part), 300)
        resumed = self.run_fit(killed, "--steps", "300", "--pool", "serial", "--resume")
        self.assertEqual(resumed.returncode, 0, resumed.stderr)
        self.assertIn("resuming the chain", resumed.stderr)
        np.testing.assert_array_equal(chain(killed), chain(whole))
        summary = json.loads((killed / "posterior.json").read_text())
        self.assertEqual(summary["steps"], 300)

    def test_usage_that_is_refused(self):
        empty = self.work / "empty"
        cases = [  # (arguments, exit status, words on stderr)
            ([self.data, self.data], 2, "several DATA files are fitted together with --posterior only"),
            ([self.data, "--walkers", "8"], 2, "--walkers needs --posterior"),
            ([self.data, "--posterior", "--walkers", "1"], 2, "--walkers needs at least 2"),
            ([self.data, "--posterior", "--resume", "--out", empty], 1, "nothing to resume"),
            ([self.data, "--posterior", "--walkers", "2", "--steps", "5", "--out", empty], 1,
             "2 walkers are too few for 2 parameters"),
        ]
        for arguments, status, words in cases:
            with self.subTest(arguments=arguments[1:]):
                done = subprocess.run([str(HIFUS_FIT), *map(str, arguments)], capture_output=True, text=True,
                                      timeout=600)
                self.assertEqual(done.returncode, status, done.stderr)
                self.assertIn(words, done.stderr)

    @unittest.skipUnless(shutil.which("mpirun"), "needs mpirun (Debian openmpi-bin)")
    def test_two_mpi_ranks_give_the_chain_of_one_process(self):
        one = self.work / "one"
        done = self.run_fit(one, "--steps", "60", "--pool", "serial")
        self.assertEqual(done.returncode, 0, done.stderr)
        ranks = self.work / "ranks"
        mpi = ["mpirun", "--allow-run-as-root", "--oversubscribe", "-n", "2"]
        done = self.run_fit(ranks, "--steps", "60", "--pool", "mpi", prefix=mpi)
        self.assertEqual(done.returncode, 0, done.stderr)
        summary = json.loads((ranks / "posterior.json").read_text())
        self.assertEqual(summary["processes"], 2)
        np.testing.assert_array_equal(chain(ranks), chain(one))


if __name__ == "__main__":
    unittest.main()
