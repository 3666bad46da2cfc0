#!/usr/bin/env python3
"""Prints the benchmark mix of hifus-scan: 1000 reactions, projectiles from 12C
to 86Kr on targets from 90Zr to 238U, drawn with a fixed seed, one "A1 Z1 A2 Z2"
line each (so that both hifus and hifus-scan read them)."""
import random
import sys

PROJECTILES = [(12, 6), (14, 7), (16, 8), (18, 8), (19, 9), (20, 10), (24, 12), (28, 14), (32, 16), (35, 17),
               (36, 16), (40, 18), (40, 20), (48, 20), (48, 22), (50, 22), (54, 24), (58, 28), (64, 28), (70, 30),
               (76, 32), (80, 34), (82, 34), (86, 36)]
TARGETS = [(90, 40), (92, 42), (94, 40), (100, 42), (112, 50), (118, 50), (124, 50), (130, 52), (138, 56),
           (144, 62), (148, 60), (154, 62), (160, 64), (165, 67), (170, 68), (176, 70), (181, 73), (186, 74),
           (192, 76), (197, 79), (204, 82), (208, 82), (209, 83), (232, 90), (238, 92)]


def main():
    count = int(sys.argv[1]) if len(sys.argv) > 1 else 1000
    rng = random.Random(20261213)
    for _ in range(count):
        (a1, z1), (a2, z2) = rng.choice(PROJECTILES), rng.choice(TARGETS)
        print(a1, z1, a2, z2)


if __name__ == "__main__":
    main()
