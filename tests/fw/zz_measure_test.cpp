/*
 * Times how CanonicalProperties and Properties load large generated texts, and prints the seconds,
 * the pair figures and the memory use. It has no expectations: a failed load only shows as 0 in
 * the printed line. Each block has its own scope, so its text and reader are destroyed before the
 * next block starts.
 */
#include <gtest/gtest.h>
#include <chrono>
#include <cstdio>
#include <sys/resource.h>
#include "fw/prj/prj_properties.h"
namespace {
double now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }
// On Linux ru_maxrss is the peak of the process in KiB. It never falls, so a later block's figure
// includes the peaks of earlier ones.
long rss_mb() { rusage u; getrusage(RUSAGE_SELF, &u); return u.ru_maxrss / 1024; }
TEST(ZzMeasure, Readers)
{
    {
        std::string t(70u << 20, '\n'); t += "a=1\n";
        CanonicalProperties c; double a = now(); bool ok = c.load(t.data(), t.size()); double b = now();
        std::printf("canonical 70 MiB line feeds: %d %.3f s, pairs cap %zu, rss %ld MB\n", ok, b - a, c.map().sorted_entries().capacity(), rss_mb());
    }
    {
        // The text's current length serves as the key, and it grows with each line, so no key
        // repeats: k0, k3, k6 and so on.
        std::string t; while (t.size() < (24u << 20)) t += "k" + std::to_string(t.size()) + "\n";
        // size() is called before the second clock reading so that its work counts in the time.
        CanonicalProperties c; double a = now(); bool ok = c.load(t.data(), t.size()); size_t n = c.map().size(); double b = now();
        std::printf("canonical 24 MiB of distinct key lines: %d %.3f s (with the merge), %zu pairs, %.1f MB pairs, rss %ld MB\n", ok, b - a, n, n * 32.0 / 1e6, rss_mb());
    }
    {
        std::string t = "a=first\n"; while (t.size() < (4u << 20)) t += "a=\n";
        Properties p; double a = now(); bool ok = p.load(t.data(), t.size()); double b = now();
        std::printf("escaped 4 MiB of a= lines: %d %.3f s, %zu pairs cap %zu, rss %ld MB\n", ok, b - a, p.map().size(), p.map().sorted_entries().capacity(), rss_mb());
    }
    {
        std::string t; for (size_t i = 0; i < 2000000; ++i) t += "k" + std::to_string(i) + "=\n";
        Properties p; double a = now(); bool ok = p.load(t.data(), t.size()); double b = now();
        std::printf("escaped %zu MB of 2,000,000 distinct keys: %d %.3f s, %zu pairs (%.0f MB), rss %ld MB\n", t.size() >> 20, ok, b - a, p.map().size(), p.map().size() * 64.0 / 1e6, rss_mb());
    }
}
}
