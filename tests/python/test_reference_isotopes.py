"""The reference isotopes of the reference-system rule against isotope data
that does not come from this program: python3-periodictable's standard atomic
weights and isotope lists, and the bundled mass table."""

import os
import unittest

import periodictable

import hifus
from hifus import _core

# Documented in the element table: the rule is defined with these, which are
# not the isotope within one mass unit of the standard atomic weight.
DELIBERATE = {53: 128, 62: 147}


class ReferenceIsotopes(unittest.TestCase):
    def test_each_is_an_isotope_near_the_atomic_weight_and_in_the_mass_table(self):
        references = _core.REFERENCE_MASS_NUMBERS
        self.assertEqual(len(references), _core.HEAVIEST_ELEMENT)
        table = hifus.MassTable.load(os.path.join(os.environ["HIFUS_SOURCE_DIR"], "data", "Mexcess95.dat"))
        for Z, T in enumerate(references, start=1):
            element = periodictable.elements[Z]
            with self.subTest(element=element.symbol, T=T):
                self.assertEqual(hifus.ELEMENT_SYMBOLS[Z - 1], element.symbol)
                self.assertIn(T, element.isotopes)
                self.assertIsNotNone(table.mass_excess(T, Z))
                stable = any(element[A].abundance > 0 for A in element.isotopes)
                if Z in DELIBERATE:
                    self.assertEqual(T, DELIBERATE[Z])
                elif stable:
                    self.assertLess(abs(T - element.mass), 1.0)


if __name__ == "__main__":
    unittest.main()
