#!/usr/bin/awk -f
# Simulates a zovek data file with a planted interacting pair of markers.
#   awk -v type=binary|continuous|survival|multi -v subjects=400 -v markers=20 -v seed=11 \
#       -f scripts/simulate-example.awk > examples/pairs_binary.txt
# Genotypes are drawn with minor allele frequency 0.3 under Hardy-Weinberg proportions, about
# 1% missing (-9). Subjects carrying at least one minor allele at both snp3 and snp7 carry the
# risk: affected with probability 0.7 instead of 0.25, a trait mean of 1 instead of 0, a shorter
# survival time, or both traits raised.
function genotype(   a, b) {
    if (rand() < 0.01) return -9
    a = rand() < 0.3; b = rand() < 0.3
    return a + b
}
function normal(   u, v) {
    u = rand(); v = rand()
    if (u < 1e-12) u = 1e-12
    return sqrt(-2 * log(u)) * cos(6.283185307179586 * v)
}
BEGIN {
    if (type == "") type = "binary"
    if (subjects == 0) subjects = 400
    if (markers == 0) markers = 20
    srand(seed == "" ? 11 : seed)
    header = (type == "survival") ? "time status" : (type == "multi" ? "trait1 trait2" : "trait")
    for (m = 1; m <= markers; m++) header = header " snp" m
    print header
    for (s = 1; s <= subjects; s++) {
        line = ""
        for (m = 1; m <= markers; m++) { g[m] = genotype(); line = line " " g[m] }
        risk = (g[3] > 0 && g[7] > 0)
        if (type == "binary") {
            trait = (rand() < (risk ? 0.7 : 0.25)) ? 1 : 0
        } else if (type == "continuous") {
            trait = sprintf("%.4f", normal() + (risk ? 1.0 : 0.0))
        } else if (type == "survival") {
            t = -log(1 - rand()) * (risk ? 2.0 : 6.0)
            status = (t > 8) ? 0 : 1
            if (t > 8) t = 8
            trait = sprintf("%.3f %d", t, status)
        } else {
            trait = sprintf("%.4f %.4f", normal() + (risk ? 0.8 : 0.0), normal() + (risk ? 0.8 : 0.0))
        }
        print trait line
    }
}
