# Shared by the start-up benchmarks: the figures of pairs of starts.

# Reads "<ours> <floor>" lines and prints "<median of ours> <median of the
# floor> <median ratio> <lower bound> <upper bound>": the bounds are the
# order statistics that hold the median of the ratios with 95 % confidence.
pair_figures() {
    awk '{o[NR] = $1; f[NR] = $2; r[NR] = $1 / $2}
    function median(a, n,   i, j, t) {
        for (i = 2; i <= n; i++) { t = a[i]; for (j = i - 1; j > 0 && a[j] > t; j--) a[j + 1] = a[j]; a[j + 1] = t }
        return (n % 2) ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
    }
    END {
        n = NR
        mo = median(o, n); mf = median(f, n); mr = median(r, n)
        k = int(n / 2 - 0.98 * sqrt(n)); if (k < 1) k = 1
        printf "%s %s %.3f %.3f %.3f\n", mo, mf, mr, r[k], r[n + 1 - k]
    }'
}
