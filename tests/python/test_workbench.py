"""The workbench: reading measurements, D and L with their errors, the model's
parameters, fits, and hifus-fit."""

import math
import os
import signal
import subprocess
import tempfile
import threading
import time
import unittest
from pathlib import Path

import numpy as np

import hifus
from hifus import workbench
from hifus.workbench import quantities

from support import MASS_TABLE, SOURCE_DIR, BINARY

HIFUS_FIT = Path(BINARY).resolve().parent / "hifus-fit"
SM154 = SOURCE_DIR / "validation" / "data" / "16O+154Sm.csv"
REACTION = (16, 8, 154, 62)


class WongCurve:
    """One parabolic barrier (Wong 1973), in mb: sigma = (R^2 hw/2E) ln(1 + e^x) * 10,
    x = 2 pi (E - B)/hw. With y = E sigma = A ln(1 + e^x), A = 10 R^2 hw/2, k = 2 pi/hw:
    y'' = A k^2 g(x) with g = e^x/(1 + e^x)^2 = s(1 - s), s the logistic function,
    which is 10 pi R^2 (2 pi/hw) g(x); and y'''' = A k^4 g'', g'' = g (1 - 6 g)."""

    R, hw, B = 10.0, 4.0, 60.0

    def __init__(self):
        self.k = 2 * math.pi / self.hw
        self.A = 10 * self.R ** 2 * self.hw / 2

    def sigma(self, E):
        return self.A / E * np.log1p(np.exp(self.k * (E - self.B)))

    def g(self, E):
        s = 1 / (1 + np.exp(-self.k * (E - self.B)))
        return s * (1 - s)

    def D(self, E):
        return 10 * math.pi * self.R ** 2 * (2 * math.pi / self.hw) * self.g(E)

    def fourth(self, E):
        g = self.g(E)
        return self.A * self.k ** 4 * g * (1 - 6 * g)


class BarrierDistributionOfWong(unittest.TestCase):
    """The three-point D of a single Wong barrier against its closed form. The
    even difference is y'' + (h^2/12) y'''' + O(h^4) (Taylor series)."""

    def errors(self, h, jitter=0.0):
        wong = WongCurve()
        E = np.arange(50, 70 + 1e-9, h)
        E[1:-1] += jitter * h * np.random.default_rng(7).uniform(-1, 1, len(E) - 2)
        m = hifus.Measurement(REACTION, E, wong.sigma(E), 0.05 * wong.sigma(E))
        d = m.barrier_distribution(h)
        exact = wong.D(d["E"])
        return d["value"] - exact, h * h / 12 * wong.fourth(d["E"]), exact.max()

    def test_agrees_to_the_discretisation_error_and_its_step_dependence(self):
        err_half, lead_half, peak = self.errors(0.5)
        err_quarter, lead_quarter, _ = self.errors(0.25)
        self.assertLess(np.max(abs(err_half)) / peak, 0.03)
        # Halving the step divides the error by 4 (the h^2 term leads) ...
        self.assertAlmostEqual(np.max(abs(err_half)) / np.max(abs(err_quarter)), 4, delta=0.4)
        # ... and what remains after the h^2 term by 16 (h^4).
        rest = np.max(abs(err_half - lead_half)) / np.max(abs(err_quarter - lead_quarter))
        self.assertAlmostEqual(rest, 16, delta=1.6)

    def test_uneven_points_keep_the_even_order_at_their_mean_energy(self):
        # Energies moved by up to 20 % of the step: the value sits at the mean of its three
        # energies, where the first-order term of the divided difference vanishes.
        err, _, peak = self.errors(0.5, jitter=0.2)
        self.assertLess(np.max(abs(err)) / peak, 0.04)


class WhichPointsEnter(unittest.TestCase):
    def test_neighbours_nearest_to_the_step_within_half_to_one_and_a_half_steps(self):
        E = [50.0, 50.9, 52.1, 53.0, 54.2, 55.0, 58.0]
        # Step 2, window 1..3 MeV. 50.9: 50.0 is 0.9 away, too near. 52.1: left 50.9 is 1.2
        # away, 50.0 is 2.1 (nearer 2); right 53.0 is 0.9, 54.2 is 2.1. 53.0: left 52.1 is too
        # near, 50.9 (2.1) beats 50.0 (3.0); right 55.0 (2.0) beats 54.2 (1.2). 54.2: right
        # 55.0 is 0.8, 58.0 is 3.8: none. 55.0: left 53.0 (2.0); right 58.0 (3.0, the edge).
        self.assertEqual(quantities.stencils(E, 2.0), [(0, 2, 4), (1, 3, 5), (3, 5, 6)])

    def test_even_spacing_weights(self):
        # (y0 - 2 y1 + y2)/h^2 and (y2 - y0)/(2h).
        np.testing.assert_allclose(quantities.second_difference_weights(1.0, 3.0, 5.0), (0.25, -0.5, 0.25))
        np.testing.assert_allclose(quantities.first_derivative_weights(1.0, 3.0, 5.0), (-0.25, 0, 0.25),
                                   atol=1e-15)


class WhatAFigureOfDShows(unittest.TestCase):
    def test_the_range_holds_the_models_and_the_significant_points_but_no_outlier(self):
        # Ten points of 50..300 mb/MeV with errors of 5, one of 2000 +- 1500 (below 2 errors: left out) and one
        # of -3000 +- 100 (significant, but beyond 1.5 x 300, the larger of the model's peak 280 and the 90th
        # percentile 300 of the |D| kept: left out). The rest spans 0 (the model's tail) to 300 + 5; with a
        # tenth of that span on each side: (-30.5, 335.5).
        values = [50, 100, 150, 200, 250, 300, 250, 200, 150, 100, 2000, -3000]
        errors = [5] * 10 + [1500, 100]
        model = np.linspace(0, 280, 15)
        np.testing.assert_allclose(quantities.significant_range(values, errors, [model]), (-30.5, 335.5))
        # Without errors every point counts (all kept, the outlier still bounded), and 0 is always inside.
        np.testing.assert_allclose(quantities.significant_range([10.0, 20.0], [np.nan, np.nan]), (-2.0, 22.0))

    def test_the_models_d_on_its_own_grid_is_exact_for_a_parabola(self):
        # E sigma = 3 + 2 E + 0.5 E^2 has d2/dE2 = 1 everywhere; rows 0.1 MeV apart, step 2: n = 20 rows.
        E = 50 + 0.1 * np.arange(100)
        x, D = quantities.grid_second_derivative(E, 3 + 2 * E + 0.5 * E * E, 2.0)
        np.testing.assert_array_equal(x, E[20:-20])
        np.testing.assert_allclose(D, 1.0, rtol=1e-9)


class PropagatedErrors(unittest.TestCase):
    def test_match_a_monte_carlo_over_the_cross_sections_errors(self):
        # Uneven energies about 1 MeV apart, 5 % errors, D and L at a 2 MeV step. With 4000
        # samples the spread is estimated to 1/sqrt(2 * 4000) = 1.1 %: 5 % is over 4 of those.
        wong = WongCurve()
        rng = np.random.default_rng(2024)
        E = np.arange(52.0, 68.0, 1.0) + rng.uniform(-0.3, 0.3, 16)
        sigma = wong.sigma(E)
        dsigma = 0.05 * sigma
        m = hifus.Measurement(REACTION, E, sigma, dsigma)
        D, L = m.barrier_distribution(2.0), m.log_slope(2.0)
        self.assertGreater(len(D), 10)
        samples = sigma + dsigma * rng.standard_normal((4000, len(E)))
        D_mc = np.array([hifus.Measurement(REACTION, E, s, dsigma).barrier_distribution(2.0)["value"]
                         for s in samples])
        L_mc = np.array([hifus.Measurement(REACTION, E, s, dsigma).log_slope(2.0)["value"] for s in samples])
        np.testing.assert_allclose(D_mc.std(axis=0, ddof=1), D["error"], rtol=0.05)
        np.testing.assert_allclose(L_mc.std(axis=0, ddof=1), L["error"], rtol=0.05)


class ModelParameters(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.model = workbench.DefaultModel(REACTION)
        cls.E = np.linspace(52.0, 75.0, 24)

    def test_defaults_and_gamma_are_the_runs_values_bit_for_bit(self):
        run = self.model.result
        np.testing.assert_array_equal(self.model.sigma(self.E), run.cross_sections(self.E)["sigfus"])
        for gamma in (0.3, 1.0, 2.5):
            with self.subTest(gamma=gamma):
                own = hifus.run(*REACTION, gamma=gamma).cross_sections(self.E)["sigfus"]
                np.testing.assert_array_equal(self.model.sigma(self.E, gamma=gamma), own)

    def test_the_barrier_shift_moves_the_barrier_distribution_rigidly(self):
        # The centroid and the peak of the model's D move by dB; its area stays.
        E = np.arange(45.0, 78.0, 0.05)

        def D(dB):
            return quantities.curve_derivatives(E, lambda x: x * self.model.sigma(x, dB=dB), 1.0)[0]
        base, shifted = D(0.0), D(1.5)
        centroid = lambda d: np.sum(E * d) / np.sum(d)  # noqa: E731
        self.assertAlmostEqual(centroid(shifted) - centroid(base), 1.5, delta=0.01)
        self.assertAlmostEqual(E[np.argmax(shifted)] - E[np.argmax(base)], 1.5, delta=0.051)
        self.assertAlmostEqual(np.sum(shifted) / np.sum(base), 1.0, delta=0.01)


def synthetic(model, dB, gamma, seed, space="log", relative=0.05, n=16):
    """Points from the model at 0.88 to 1.15 B0 with Gaussian noise in the space of the fit:
    of `relative` in ln sigma (errors relative to the point), or of `relative` times the
    true sigma in sigma (errors as the true ones)."""
    E = np.linspace(0.88 * model.B0, 1.15 * model.B0, n)
    truth = model.sigma(E, dB=dB, gamma=gamma)
    noise = np.random.default_rng(seed).standard_normal(n)
    if space == "log":
        sigma = truth * np.exp(relative * noise)
        return hifus.Measurement(REACTION, E, sigma, relative * sigma, name=f"seed{seed}")
    return hifus.Measurement(REACTION, E, truth * (1 + relative * noise), relative * truth, name=f"seed{seed}")


class RoundTrip(unittest.TestCase):
    TRUTH = {"dB": 0.6, "gamma": 1.4}

    @classmethod
    def setUpClass(cls):
        cls.model = workbench.DefaultModel(REACTION)

    def test_fits_recover_the_truth_with_pulls_of_unit_width(self):
        # 30 seeds (the bench has 300): the mean pull is within 3/sqrt(30) = 0.55 of 0 and the
        # width within 3/sqrt(60) = 0.39 of 1 (the spread of a standard deviation from n samples).
        for space in ("log", "linear"):
            pulls = {name: [] for name in self.TRUTH}
            for seed in range(30):
                m = synthetic(self.model, seed=seed, space=space, **self.TRUTH)
                result = hifus.fit(m, model=self.model, space=space)
                self.assertTrue(result.valid, result.message)
                for name, truth in self.TRUTH.items():
                    pulls[name].append((result.values[name] - truth) / result.errors[name])
            for name, values in pulls.items():
                with self.subTest(space=space, parameter=name):
                    self.assertLess(abs(np.mean(values)), 0.55)
                    self.assertLess(abs(np.std(values, ddof=1) - 1), 0.39)

    def test_without_errors_the_scatter_sets_them(self):
        # 16 points, 14 degrees of freedom: the estimated relative error scatters by
        # 1/sqrt(2 * 14) = 19 % about the true 5 %.
        m = synthetic(self.model, seed=3, **self.TRUTH)
        m.dsigma[:] = np.nan
        result = hifus.fit(m, model=self.model)
        self.assertTrue(result.valid)
        self.assertAlmostEqual(result.chi2_ndof, 1.0, places=9)
        self.assertAlmostEqual(result.error_scale, 0.05, delta=0.03)
        for name, truth in self.TRUTH.items():
            self.assertLess(abs(result.values[name] - truth), 3.5 * result.errors[name])

    def test_fixed_parameters_minos_and_profile(self):
        m = synthetic(self.model, seed=11, **self.TRUTH)
        result = hifus.fit(m, model=self.model, free=["dB"], fixed={"gamma": 1.4}, minos=True, profile="dB")
        self.assertEqual(result.fixed, {"gamma": 1.4})
        lower, upper = result.minos["dB"]
        self.assertLess(lower, 0)
        self.assertGreater(upper, 0)
        # chi^2 rises by 1 at one Hesse error from the minimum (errordef 1, near-parabolic).
        p = result.profile
        one = np.interp(result.values["dB"] + result.errors["dB"], p["x"], p["delta_chi2"])
        self.assertAlmostEqual(one, 1.0, delta=0.15)
        with self.assertRaisesRegex(workbench.FitError, "unknown parameter 'beta'"):
            hifus.fit(m, model=self.model, free=["beta"])

    def test_no_more_points_than_free_parameters_is_not_determined(self):
        # One point and two parameters gave "converged" with gamma = 1.88 +- 18; two points ndof = 0.
        full = synthetic(self.model, seed=5, **self.TRUTH)
        for points, free in ((1, ["dB", "gamma"]), (2, ["dB", "gamma"]), (1, ["dB"])):
            with self.subTest(points=points, free=free):
                m = hifus.Measurement(REACTION, full.E[:points], full.sigma[:points], full.dsigma[:points])
                with self.assertRaisesRegex(workbench.NotDetermined,
                                            f"not determined: {points} points? to fit for {len(free)} free "
                                            f"parameters? \\({', '.join(free)}\\)"):
                    hifus.fit(m, model=self.model, free=free, fixed={} if "gamma" in free else {"gamma": 1.4})
        m = hifus.Measurement(REACTION, full.E[:2], full.sigma[:2], full.dsigma[:2])
        self.assertEqual(hifus.fit(m, model=self.model, free=["dB"], fixed={"gamma": 1.4}).ndof, 1)

    def test_a_fixed_value_holds_without_free(self):
        # The default free set is dB and gamma; fixing gamma leaves dB alone free and gamma
        # exactly at the value given. Naming it in both is refused.
        m = synthetic(self.model, seed=11, **self.TRUTH)
        result = hifus.fit(m, model=self.model, fixed={"gamma": 1.25})
        self.assertEqual(result.fixed, {"gamma": 1.25})
        self.assertEqual(result.parameters()["gamma"], 1.25)
        self.assertEqual(list(result.errors), ["dB"])
        with self.assertRaisesRegex(workbench.FitError, "'gamma' is both free and fixed"):
            hifus.fit(m, model=self.model, free=["dB", "gamma"], fixed={"gamma": 1.25})


# A light system with one strong octupole vibration and coarse numerics: about 20 ms per
# hifus.cc call. The potential is hifus's own for 16O+40Ca (hifus.cc without a potential:
# V0 = 64.06 MeV, R = 6.173 fm, a = 0.75 fm) written as r0 = R/(16^1/3 + 40^1/3) = 1.039 fm.
CA40 = (16, 8, 40, 20)
CA40_TOML = SOURCE_DIR / "tests" / "python" / "data" / "16O+40Ca-cc.toml"


# e^2 (MeV fm) of hifus-cc's Coulomb potential: hbar c / 137.
CC_E2 = 197.329 / 137


class CoupledChannelsFits(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.model = workbench.CoupledChannelsModel(CA40, cc_file=CA40_TOML)

    def test_parameters_follow_the_input(self):
        p = self.model.parameters
        self.assertEqual(list(p), ["V0", "r0", "a", "beta3_T", "dB"])
        self.assertEqual(self.model.default_free, ["V0", "beta3_T"])
        self.assertEqual((p["V0"].default, p["a"].default, p["beta3_T"].default), (64.06, 0.75, 0.3))
        self.assertEqual(self.model.numerics, {"dr": 0.1, "r_max": 30.0})
        # The model is hifus.cc with the parameters put into the input.
        E = [20.0, 24.0]
        direct = hifus.cc("16O + 40Ca", energies=E, potential={"V0": 70.0, "r0": 1.0, "a": 0.7},
                          target={"radius": 1.2, "vibration": {"energy": 3.737, "beta": 0.25, "lambda": 3}},
                          numerics={"dr": 0.1, "r_max": 30.0})
        np.testing.assert_array_equal(self.model.sigma(E, V0=70.0, r0=1.0, a=0.7, beta3_T=0.25), direct.sigma_fus)

    def test_bare_barrier_balances_the_forces(self):
        # At the top of -V0/(1 + e^x) + Z1 Z2 e^2/r, x = (r - R)/a, the nuclear force
        # V0 e^x/(a (1 + e^x)^2) equals the Coulomb one Z1 Z2 e^2/r^2 (e^2 = hbar c/137 =
        # 197.329/137 MeV fm, the constant of hifus-cc, whose barrier search the model uses).
        for V0, r0, a in ((64.06, 1.039, 0.75), (165.0, 0.95, 1.05), (40.0, 1.2, 0.6)):
            with self.subTest(V0=V0, r0=r0, a=a):
                B, R_B = self.model.bare_barrier(V0, r0, a)
                x = (R_B - r0 * (16 ** (1 / 3) + 40 ** (1 / 3))) / a
                nuclear = V0 * math.exp(x) / (a * (1 + math.exp(x)) ** 2)
                coulomb = 8 * 20 * CC_E2 / R_B ** 2
                self.assertAlmostEqual(nuclear / coulomb, 1.0, delta=1e-6)
                self.assertAlmostEqual(B, -V0 / (1 + math.exp(x)) + 8 * 20 * CC_E2 / R_B, delta=1e-9)

    def test_bare_barrier_of_a_heavy_system_is_the_outer_one(self):
        # 48Ca+238U with Akyuz-Winther's potential (R = 1.20 A^1/3 - 0.09 fm each,
        # 1/a = 1.17 [1 + 0.53 (48^-1/3 + 238^-1/3)] fm^-1 -> a = 0.694 fm,
        # V0 = 16 pi gamma a R_P R_T/(R_P + R_T) = 82.6 MeV, R = 11.51 fm = 1.171 fm
        # x (48^1/3 + 238^1/3)): Coulomb makes V higher 2 fm inside R (~201 MeV) than
        # at the barrier (~196 MeV), so the barrier is the outermost maximum, not the
        # highest point; force balance there as above.
        model = workbench.CoupledChannelsModel((48, 20, 238, 92))
        V0, r0, a = 82.6, 1.171, 0.694
        R = r0 * (48 ** (1 / 3) + 238 ** (1 / 3))
        B, R_B = model.bare_barrier(V0, r0, a)
        V = lambda r: -V0 / (1 + np.exp((r - R) / a)) + 20 * 92 * CC_E2 / r
        self.assertTrue(R < R_B < R + 3.0, R_B)
        self.assertAlmostEqual(B, V(R_B), delta=1e-9)
        self.assertGreater(V(R - 2.0), B)
        self.assertLess(np.max(V(np.linspace(R_B + 0.01, 40.0, 4000))), B)
        x = (R_B - R) / a
        nuclear = V0 * math.exp(x) / (a * (1 + math.exp(x)) ** 2)
        self.assertAlmostEqual(nuclear / (20 * 92 * CC_E2 / R_B ** 2), 1.0, delta=1e-6)

    def test_curves_agree_with_the_data_side_derivatives(self):
        # D and L of the model's curve (hifus.cc's own D at d_step) against those the
        # measurement machinery takes from the model's sigma on an even grid of that step:
        # the same three-point formulas, so equal to rounding. With dB the curve is shifted.
        h = 1.5
        for dB in (0.0, 0.7):
            with self.subTest(dB=dB):
                E = np.arange(19.0, 30.0 + 1e-9, h)
                m = hifus.Measurement(CA40, E, self.model.sigma(E, dB=dB))
                D, L = m.barrier_distribution(h), m.log_slope(h)
                sigma, D_curve, _ = self.model.curve(D["E"], h, dB=dB)
                np.testing.assert_allclose(D_curve, D["value"], rtol=1e-9, atol=1e-9 * np.max(abs(D["value"])))
                np.testing.assert_allclose(self.model.curve(L["E"], h, dB=dB)[2], L["value"], rtol=1e-9)
                np.testing.assert_allclose(sigma, self.model.sigma(D["E"], dB=dB), rtol=1e-12)

    def test_round_trip_recovers_depth_and_beta(self):
        # Synthetic points from known V0 and beta3 (not the start values), 2 % Gaussian noise
        # in ln sigma, three seeds: the fit finds both within 3 Hesse errors. Below the barrier
        # a deeper potential and a stronger coupling both raise sigma, so the two are
        # correlated by about -0.99 and their errors are those of the combination.
        truth = {"V0": 72.0, "beta3_T": 0.24}
        E = np.linspace(18.0, 28.0, 12)
        for seed in (5, 6, 7):
            noise = np.random.default_rng(seed).standard_normal(len(E))
            sigma = self.model.sigma(E, **truth) * np.exp(0.02 * noise)
            m = hifus.Measurement(CA40, E, sigma, 0.02 * sigma, name="synthetic")
            result = hifus.fit(m, model=self.model)
            self.assertTrue(result.valid, result.message)
            self.assertEqual(result.free, ["V0", "beta3_T"])
            for name, value in truth.items():
                with self.subTest(seed=seed, parameter=name):
                    self.assertLess(abs(result.values[name] - value), 3 * result.errors[name])
                    self.assertLess(result.errors[name], 0.2 * abs(value))  # determined, not just loose

    def test_inputs_that_cannot_be_fitted(self):
        with tempfile.TemporaryDirectory(prefix="hifus-cc-") as work:
            other = Path(work) / "other.toml"
            other.write_text(CA40_TOML.read_text().replace('"16O + 40Ca"', '"16O + 48Ca"'))
            unknown = Path(work) / "unknown.toml"
            unknown.write_text(CA40_TOML.read_text() + "\n[coupling]\nq = 1\n")
            cases = [  # (reaction, cc_file, error, words)
                # Both nuclei lighter than the table's (A < 12): nothing to couple without a file.
                ((4, 2, 10, 4), None, workbench.ModelInputError,
                 "neither 4He nor 10Be has collective states .* --cc FILE.toml"),
                (CA40, other, workbench.ModelInputError, "reaction '16O \\+ 48Ca' is not the data's 16O \\+ 40Ca"),
                (CA40, unknown, workbench.ModelInputError, "unknown key 'coupling'"),
            ]
            for reaction, cc_file, error, words in cases:
                with self.subTest(reaction=reaction, cc_file=cc_file):
                    with self.assertRaisesRegex(error, words):
                        workbench.CoupledChannelsModel(reaction, cc_file=cc_file)
        m = hifus.Measurement(CA40, [20.0, 22.0, 24.0], [1.0, 10.0, 100.0], [0.1, 1.0, 10.0])
        with self.assertRaisesRegex(workbench.FitError, "unknown parameter 'beta2_T'"):
            hifus.fit(m, model=self.model, free=["V0", "beta2_T"])

    def test_parameters_without_a_pocket_are_reported(self):
        # A start so shallow that the bare potential has no pocket: every evaluation fails,
        # and the fit says so instead of returning numbers.
        m = hifus.Measurement(CA40, [20.0, 22.0, 24.0, 26.0], [0.3, 9.0, 90.0, 230.0], [0.03, 0.9, 9.0, 23.0])
        result = hifus.fit(m, model=self.model, free=["a"], start={"a": 0.3}, fixed={"V0": 2.0})
        self.assertFalse(result.valid)
        self.assertIn("no pocket", result.message)


class Reading(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.TemporaryDirectory(prefix="hifus-wb-")
        self.folder = Path(self.scratch.name)

    def tearDown(self):
        self.scratch.cleanup()

    def file(self, text, name="data.txt"):
        path = self.folder / name
        path.write_bytes(text if isinstance(text, bytes) else text.encode())
        return path

    def test_validation_format(self):
        m = hifus.Measurement.load(SM154)
        self.assertEqual(m.reaction, (16.0, 8.0, 154.0, 62.0))
        self.assertEqual((m.name, m.kind, len(m)), ("16O+154Sm", "fusion", 8))
        # The file's first and last rows.
        self.assertEqual((m.E[0], m.sigma[0], m.E[-1], m.sigma[-1]), (54.3792, 2.21, 67.9943, 430.0))
        self.assertTrue(np.all(np.isnan(m.dsigma)))
        self.assertEqual(m.source[0], "O1608005")

    def test_plain_tables_units_lab_energies_and_the_reaction(self):
        text = ("# my 16O+144Sm run\n# reaction: 16O+144Sm\nE  sigma  dsigma\n"
                "70.0, 1500, 150  # microbarns\n\n68.0\t500\t60\n")
        m = hifus.Measurement.load(self.file(text), units="ub")
        self.assertEqual(m.reaction, (16.0, 8.0, 144.0, 62.0))
        np.testing.assert_array_equal(m.E, [68.0, 70.0])            # sorted
        np.testing.assert_allclose(m.sigma, [0.5, 1.5], rtol=1e-15)  # 1 ub = 1e-3 mb
        np.testing.assert_allclose(m.dsigma, [0.06, 0.15], rtol=1e-15)
        # Laboratory energies: the program's conversion, bit for bit (test_energies checks it
        # against E_lab M_T/(M_P + M_T) with the nuclear masses); dE scales with E.
        lab = hifus.Measurement.load(self.file("80 10 1 0.4\n90 20 2 0.4\n"), lab=True, reaction="16 8 144 62",
                                     masses=MASS_TABLE)
        core = hifus.run(16, 8, 144, 62, masses=MASS_TABLE).cross_sections([80.0, 90.0], lab=True)["Ecm"]
        np.testing.assert_array_equal(lab.E, core)
        np.testing.assert_allclose(lab.dE, 0.4 * core / np.array([80.0, 90.0]), rtol=1e-15)
        np.testing.assert_array_equal(lab.E_lab, [80.0, 90.0])

    def test_bad_files_name_file_line_and_token(self):
        cases = [  # (content, line, token)
            ("# reaction: 16O+144Sm\n60 1.5 0.1\n61 abc 0.1\n", 3, "abc"),
            ("# reaction: 16O+144Sm\n60 1.5 0.1\n61 2.0\n", 3, "2 columns"),
            ("# reaction: 16O+144Sm\n60 1.5 0.1 0.2 9\n", 2, "5 columns"),
            ("# reaction: 16O+144Sm\n60 -1.5 0.1\n", 2, "'-1.5'"),
            ("# reaction: 16O+144Sm\n0 1.5 0.1\n", 2, "'0'"),
            ("# reaction: 16O+144Sm\n60 1.5 -0.1\n", 2, "'-0.1'"),
            ("# reaction: 16O+144Sm\n60 inf 0.1\n", 2, "'inf'"),
            ("# reaction: 16Xx+144Sm\n60 1.5 0.1\n", 1, "Xx"),
            ("# reaction: 16O+144Sm\n# reaction: 16O+148Sm\n", 2, "second reaction"),
            ("# reaction: 16 8 144 62\nEcm_MeV,sigma_mb,dsigma_mb,source\n60,1.5,x,A\n", 3, "'x'"),
            ("# reaction: 16 8 144 62\nEcm_MeV,sigma_mb,dsigma_mb,source\n60,1.5,0.1,A,B,C\n", 3, "6 fields"),
            (b"# reaction: 16O+144Sm\n60 1.5 0.1\n61 \xff 0.1\n", 3, "xff"),
            # A million rows held a fit for minutes: the table stops where a fit could no longer use it.
            ("# reaction: 16O+144Sm\n" + "60 1.5 0.1\n" * 10001, 10002, "more than 10000 measured points"),
        ]
        for content, line, token in cases:
            with self.subTest(content=content):
                path = self.file(content)
                with self.assertRaises(hifus.MeasurementError) as caught:
                    hifus.Measurement.load(path)
                message = str(caught.exception)
                self.assertTrue(message.startswith(f"{path}:{line}: "), message)
                self.assertIn(token, message)

    def test_bad_files_without_a_line(self):
        cases = [  # (content, options, words)
            ("60 1.5 0.1\n", {}, "no reaction"),
            ("# reaction: 16O+144Sm\n# nothing else\n", {}, "no measured point"),
            ("# reaction: 16 8 144 62\nEcm_MeV,sigma_mb,dsigma_mb,source\n60,1.5,0.1,A\n", {"units": "ub"},
             "its heading states"),
        ]
        for content, options, words in cases:
            with self.subTest(content=content):
                path = self.file(content)
                with self.assertRaisesRegex(hifus.MeasurementError, f"^{path}: .*{words}"):
                    hifus.Measurement.load(path, **options)
        with self.assertRaisesRegex(hifus.MeasurementError, "not a regular file"):
            hifus.Measurement.load(self.folder)


class QuasiElasticFits(unittest.TestCase):
    """Quasi-elastic data: ratios to Rutherford, fitted by the models' ratios, with
    D_qel = -dR/dE."""

    def test_reading_and_the_distribution(self):
        # R linear in E: D_qel is minus its slope exactly, with the error of the central
        # difference at even spacing h, sqrt(dR0^2 + dR2^2)/(2h).
        with tempfile.TemporaryDirectory(prefix="hifus-qel-") as work:
            table = Path(work) / "qel.txt"
            table.write_text("# reaction: 16O+40Ca\n# kind: qel\n" +
                             "".join(f"{E:g} {1 - 0.05 * (E - 18):.6g} 0.01\n" for E in range(18, 35, 2)))
            m = hifus.Measurement.load(table)
            self.assertTrue(m.quasi_elastic)
            self.assertAlmostEqual(m.sigma[0], 1.0)  # no unit scaling
            D = m.qel_distribution(2.0)
            np.testing.assert_allclose(D["value"], 0.05, rtol=1e-9)
            np.testing.assert_allclose(D["error"], math.sqrt(2) * 0.01 / 4, rtol=1e-9)
            self.assertFalse(hifus.Measurement.load(table, kind="fusion").quasi_elastic)
            for text, words in (("# kind: elastic\n", "kind 'elastic'"),):
                bad = Path(work) / "bad.txt"
                bad.write_text("# reaction: 16O+40Ca\n" + text + "18 1 0.01\n")
                with self.assertRaisesRegex(hifus.MeasurementError, words):
                    hifus.Measurement.load(bad)
            with self.assertRaisesRegex(hifus.MeasurementError, "no units"):
                hifus.Measurement.load(table, units="ub")

    def test_coupled_channels_round_trip_and_curves(self):
        # Synthetic ratios from V0 = 72 MeV (the start is 64.06) with 1 % noise: the fit of V0
        # finds it within 3 Hesse errors. The model's D_qel curve is the data-side
        # derivative of its own ratios on an even grid (the same central difference).
        model = workbench.CoupledChannelsModel(CA40, cc_file=CA40_TOML)
        E = np.arange(18.0, 28.01, 1.0)
        truth = model.quasi_elastic(E, V0=72.0)
        direct = hifus.cc("16O + 40Ca", energies=E, potential={"V0": 72.0, "r0": 1.039, "a": 0.75},
                          target={"radius": 1.2, "vibration": {"energy": 3.737, "beta": 0.3, "lambda": 3}},
                          numerics={"dr": 0.1, "r_max": 30.0}, quasi_elastic=True, barrier_distribution=False)
        np.testing.assert_array_equal(truth, direct.sigma_qel_ratio)
        noise = np.random.default_rng(3).standard_normal(len(E))
        m = hifus.Measurement(CA40, E, truth + 0.01 * noise, np.full(len(E), 0.01), kind="qel")
        result = hifus.fit(m, model=model, free=["V0"])
        self.assertTrue(result.valid, result.message)
        self.assertEqual(result.space, "linear")
        self.assertLess(abs(result.values["V0"] - 72.0), 3 * result.errors["V0"])
        self.assertLess(result.errors["V0"], 2.0)
        exact = hifus.Measurement(CA40, E, truth, np.full(len(E), 0.01), kind="qel")
        D = exact.qel_distribution(1.0)
        np.testing.assert_allclose(model.qel_curve(D["E"], 1.0, V0=72.0)[1], D["value"], rtol=1e-9, atol=1e-12)

    def test_hifus_fit_writes_the_quasi_elastic_report(self):
        # The default model's quasi-elastic function with the barriers 1.5 MeV up: the fit of
        # dB (gamma held) finds the shift.
        model = workbench.DefaultModel(CA40)
        E = np.arange(18.0, 30.01, 0.5)
        R = model.quasi_elastic(E, dB=1.5)
        with tempfile.TemporaryDirectory(prefix="hifus-fit-") as work:
            data = Path(work) / "qel.csv"
            data.write_text("# reaction: 16O+40Ca\n" + "".join(f"{e:g},{r:.8g},0.005\n" for e, r in zip(E, R)))
            done = subprocess.run([str(HIFUS_FIT), str(data), "--kind", "qel", "--free", "dB"], capture_output=True,
                                  text=True, cwd=work, timeout=600)
            self.assertEqual(done.returncode, 0, done.stderr)
            self.assertRegex(done.stderr, r"dB = 1\.5\d* ± ")
            out = Path(work) / "qel-fit"
            self.assertIn("quasi-elastic barrier distribution", (out / "report.md").read_text().lower())
            for name in ("data-points.csv", "qel-barrier-distribution.csv", "model-curves.csv", "fit-results.csv",
                         "quasi-elastic.png", "qel-barrier-distribution.pdf"):
                self.assertTrue((out / name).is_file(), name)


class HifusFit(unittest.TestCase):
    def run_fit(self, *arguments, cwd):
        return subprocess.run([str(HIFUS_FIT), *map(str, arguments)], capture_output=True, text=True, cwd=cwd,
                              timeout=600)

    def test_writes_the_report_tables_and_figures(self):
        from PIL import Image
        with tempfile.TemporaryDirectory(prefix="hifus-fit-") as work:
            done = self.run_fit(SM154, "--model", "default", "--free", "dB,gamma", "--minos", "--profile", "dB",
                                cwd=work)
            self.assertEqual(done.returncode, 0, done.stderr)
            out = Path(work) / "16O+154Sm-fit"
            report = (out / "report.md").read_text()
            self.assertIn("Migrad converged", report)
            self.assertIn("| dB (MeV): barrier shift |", report)
            for name in ("data-points", "barrier-distribution", "log-slope", "model-curves", "fit-results",
                         "fit-correlation", "profile"):
                self.assertTrue((out / f"{name}.csv").is_file(), name)
            for name in ("cross-sections", "barrier-distribution", "log-slope"):
                with Image.open(out / f"{name}.png") as image:
                    image.verify()
                self.assertTrue((out / f"{name}.pdf").read_bytes().startswith(b"%PDF"))

    def test_failures(self):
        with tempfile.TemporaryDirectory(prefix="hifus-fit-") as work:
            bad = Path(work) / "bad.txt"
            bad.write_text("# reaction: 16O+144Sm\n60 1.5 0.1\n61 abc 0.1\n")
            one = Path(work) / "one.txt"
            one.write_text("# reaction: 16O+144Sm\n60 1.5 0.1\n")
            cases = [  # (arguments, exit status, stderr)
                ((one,), 3, "hifus-fit: one: not determined: 1 point to fit for 2 free parameters (dB, gamma)"),
                ((SM154, "--model", "cc", "--free", "V0,beta3_T"), 1,
                 "unknown parameter 'beta3_T': the cc model has V0, r0, a, beta2_P, beta3_P, beta2_T, beta4_T, dB"),
                ((SM154, "--model", "cc", "--cc", CA40_TOML), 1, "is not the data's 16O + 154Sm"),
                ((bad,), 1, f"hifus-fit: {bad}:3: cross section 'abc' is not a number"),
                ((SM154, "--free", "dB,beta"), 1, "unknown parameter 'beta'"),
                ((SM154, "--step", "-1"), 2, "the step must be a finite energy above 0"),
                ((SM154, "--fix", "gamma"), 2, "'gamma' is not NAME=VALUE"),
            ]
            for arguments, status, words in cases:
                with self.subTest(arguments=arguments):
                    done = self.run_fit(*arguments, cwd=work)
                    self.assertEqual(done.returncode, status, done.stderr)
                    self.assertIn(words, done.stderr)
            self.assertEqual(sorted(os.listdir(work)), ["bad.txt", "one.txt"])

    def test_ctrl_c_in_a_coupled_channels_fit_is_one_line_and_status_130(self):
        # A coupled-channels fit of 16O+154Sm takes tens of seconds: the signal lands in the
        # minimiser or the solver, after the first progress line (20 evaluations) or 20 s.
        with tempfile.TemporaryDirectory(prefix="hifus-fit-") as work:
            process = subprocess.Popen([str(HIFUS_FIT), str(SM154), "--model", "cc", "--no-figures"], cwd=work,
                                       stderr=subprocess.PIPE, text=True)
            try:
                lines = []
                reader = threading.Thread(target=lambda: lines.extend(process.stderr), daemon=True)
                reader.start()
                end = time.monotonic() + 20
                while not any("evaluation" in line for line in lines) and time.monotonic() < end \
                        and process.poll() is None:
                    time.sleep(0.1)
                process.send_signal(signal.SIGINT)
                self.assertEqual(process.wait(timeout=120), 130, "".join(lines))
                reader.join(timeout=10)
            finally:
                if process.poll() is None:
                    process.kill()
                    process.wait()
                process.stderr.close()
            self.assertEqual([line for line in lines if "evaluation" not in line],
                             ["hifus-fit: interrupted; the report was not written\n"])
            self.assertEqual(os.listdir(work), [])
