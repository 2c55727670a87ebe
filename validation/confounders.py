#!/usr/bin/env python3
"""Data sets and figures of the confounder validation (run by validation/confounders.sh).

generate DIR SETS: writes DIR/<design>/<k>/ for k = 1 .. SETS, each with a data file data.txt,
  its stratum file strata.txt (one label per subject line) and its covariate file covar.txt
  (indicators of the second and third stratum), for the designs
  binary-null, continuous-null (no marker acts on the trait) and binary-pair, continuous-pair
  (a planted pair m0 x m1 acts on it). Three strata differ in allele frequencies and in case
  fraction or trait mean, so that every marker is associated with the trait across strata.
summarise ALPHA FILE...: reads lines "design option set p-value-of-the-planted-or-top-pair ..." and
  prints the rate of p <= ALPHA per design and option with its exact (Clopper-Pearson) binomial
  95% interval, as a Markdown table.
"""
import math
import os
import random
import sys

STRATA = 3
SUBJECTS_PER_STRATUM = 100
MARKERS = 16
CASE_FRACTION = [0.2, 0.5, 0.8]
TRAIT_MEAN = [-1.0, 0.0, 1.5]
PAIR_EFFECT = {"binary": 0.6, "continuous": 0.9}


def genotype(rng, p):
    return (rng.random() < p) + (rng.random() < p)


def write_set(folder, kind, planted, rng):
    os.makedirs(folder, exist_ok=True)
    # Allele frequencies of every marker in every stratum: far apart, so that a marker tells the
    # stratum and with it the trait.
    freq = [[rng.uniform(0.1, 0.9) for _ in range(STRATA)] for _ in range(MARKERS)]
    with open(os.path.join(folder, "data.txt"), "w") as data, \
         open(os.path.join(folder, "strata.txt"), "w") as strata, \
         open(os.path.join(folder, "covar.txt"), "w") as covar:
        data.write("trait " + " ".join("m%d" % m for m in range(MARKERS)) + "\n")
        covar.write("s2 s3\n")
        for s in range(STRATA):
            for _ in range(SUBJECTS_PER_STRATUM):
                codes = [genotype(rng, freq[m][s]) for m in range(MARKERS)]
                both = planted and codes[0] > 0 and codes[1] > 0
                if kind == "binary":
                    fraction = CASE_FRACTION[s] + (PAIR_EFFECT[kind] if both else 0.0)
                    trait = "1" if rng.random() < min(fraction, 0.95) else "0"
                else:
                    value = rng.gauss(TRAIT_MEAN[s], 1.0) + (PAIR_EFFECT[kind] if both else 0.0)
                    trait = "%.6f" % value
                data.write(trait + " " + " ".join(map(str, codes)) + "\n")
                strata.write("stratum%d\n" % (s + 1))
                covar.write("%d %d\n" % (s == 1, s == 2))


def generate(folder, sets):
    for design in ("binary-null", "continuous-null", "binary-pair", "continuous-pair"):
        kind, truth = design.split("-")
        for k in range(1, sets + 1):
            rng = random.Random("%s-%d" % (design, k))
            write_set(os.path.join(folder, design, str(k)), kind, truth == "pair", rng)


def binomial_cdf(k, n, p):
    return sum(math.comb(n, i) * p ** i * (1 - p) ** (n - i) for i in range(k + 1))


def interval(k, n):
    """Exact binomial 95% interval of k successes in n trials."""
    tail = 0.025

    def bisect(g):  # the root of an increasing g on [0, 1]
        lo, hi = 0.0, 1.0
        for _ in range(60):
            mid = (lo + hi) / 2
            if g(mid) < 0:
                lo = mid
            else:
                hi = mid
        return (lo + hi) / 2

    # Lower: P(X >= k | p) = tail; upper: P(X <= k | p) = tail.
    lower = 0.0 if k == 0 else bisect(lambda p: (1 - binomial_cdf(k - 1, n, p)) - tail)
    upper = 1.0 if k == n else bisect(lambda p: tail - binomial_cdf(k, n, p))
    return lower, upper


def summarise(alpha, files):
    counts = {}
    for name in files:
        with open(name) as lines:
            for line in lines:
                design, option, _, p = line.split()[:4]
                hit, total = counts.get((design, option), (0, 0))
                counts[(design, option)] = (hit + (p != "NA" and float(p) <= alpha), total + 1)
    print("| data | option | rate at alpha = %g | 95%% interval | data sets |" % alpha)
    print("| --- | --- | --- | --- | --- |")
    for (design, option), (hit, total) in sorted(counts.items()):
        lower, upper = interval(hit, total)
        print("| %s | %s | %.3f | %.3f - %.3f | %d |"
              % (design, option, hit / total, lower, upper, total))


if __name__ == "__main__":
    if sys.argv[1] == "generate":
        generate(sys.argv[2], int(sys.argv[3]))
    else:
        summarise(float(sys.argv[2]), sys.argv[3:])
