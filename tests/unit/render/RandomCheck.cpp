// Self-checking program (exit status 0 = pass) for the random sequence and
// Vec3 arithmetic, bit for bit, built natively and for 32-bit Windows (Wine).
// Its own process, because it starts from the generator's fresh state.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>

#include "Random.h"
#include "RandomState.h"
#include "Vec3.h"

namespace {

int Failures = 0;

uint32_t Bits(float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

void Expect(bool ok, const char* what, unsigned long long got, unsigned long long want)
{
    std::printf("%s %s: got 0x%llx, want 0x%llx\n", ok ? "ok  " : "FAIL", what, got, want);
    if (!ok)
        ++Failures;
}

void ExpectInt(const char* what, long long got, long long want)
{
    std::printf("%s %s: got %lld, want %lld\n", got == want ? "ok  " : "FAIL", what, got, want);
    if (got != want)
        ++Failures;
}

void ExpectBits(const char* what, float got, uint32_t want)
{
    Expect(Bits(got) == want, what, Bits(got), want);
}

// The next RandInt() result, predicted from the state without drawing.
int32_t PredictNext(uint32_t state)
{
    return int32_t(((state * 214013u + 2531011u) >> 16) & 32767u);
}

// Draw until the next draw will give k modulo 1001; false if it never came.
bool AdvanceTo(int32_t k)
{
    for (long n = 0; n < 10000000; ++n) {
        if (PredictNext(CurrentRandomState()) % 1001 == k)
            return true;
        RandInt();
    }
    std::printf("FAIL the sequence never reached k = %d\n", int(k));
    ++Failures;
    return false;
}

void CheckFreshState()
{
    ExpectInt("fresh state", CurrentRandomState(), 1);
    // The first cube vector takes k = 41, 449, 328 (the first three draws).
    const uint32_t before = CurrentRandomState();
    const Vec3 v = RandomCubeVector();
    ExpectBits("fresh RandomCubeVector x (k = 41)", v.x, 0xbf6b020cu);
    ExpectBits("fresh RandomCubeVector y (k = 449)", v.y, 0xbdd0e55bu);
    ExpectBits("fresh RandomCubeVector z (k = 328)", v.z, 0xbeb020c4u);
    // The predictor agrees with the first three results of the sequence,
    // and the cube vector took exactly those three draws.
    uint32_t state = before;
    const long long want[3] = {41, 18467, 6334};
    const long long wantModulo[3] = {41, 449, 328};
    const char* names[3] = {"first RandInt", "second RandInt", "third RandInt"};
    for (int i = 0; i < 3; ++i) {
        ExpectInt(names[i], PredictNext(state), want[i]);
        ExpectInt("  modulo 1001", PredictNext(state) % 1001, wantModulo[i]);
        state = state * 214013u + 2531011u;
    }
    Expect(CurrentRandomState() == state, "state after three draws", CurrentRandomState(), state);
    // From here on the generator runs on: RandInt itself gives the next values.
    const uint32_t next = CurrentRandomState();
    const int32_t drawn = RandInt();
    ExpectInt("RandInt follows the predictor", drawn, PredictNext(next));
}

struct RangeCase {
    const char* what;
    float lo, hi;
    int32_t k;
    uint32_t want;
};

struct CubeCase {
    const char* what;
    int32_t k;
    uint32_t want;
};

void CheckEdgeValues()
{
    const RangeCase ranges[] = {
        {"RandomInRange(-2, 2) k = 0 is lo", -2.0f, 2.0f, 0, 0xc0000000u},
        {"RandomInRange(-2, 2) k = 41", -2.0f, 2.0f, 41, 0xbfeb020cu},
        {"RandomInRange(-2, 2) k = 500 is 9.4994903e-08", -2.0f, 2.0f, 500, 0x33cc0000u},
        {"RandomInRange(-2, 2) k = 1000 is 2.0000002", -2.0f, 2.0f, 1000, 0x40000001u},
        {"RandomInRange(0.1, 1) k = 0 is 0.1f", 0.1f, 1.0f, 0, 0x3dcccccdu},
        {"RandomInRange(0.1, 1) k = 1000 is exactly 1", 0.1f, 1.0f, 1000, 0x3f800000u},
    };
    for (const RangeCase& c : ranges) {
        if (!AdvanceTo(c.k))
            return;
        const uint32_t before = CurrentRandomState();
        ExpectBits(c.what, RandomInRange(c.lo, c.hi), c.want);
        Expect(CurrentRandomState() == before * 214013u + 2531011u, "  one draw", CurrentRandomState(),
               before * 214013u + 2531011u);
    }
    const CubeCase cubes[] = {
        {"RandomCubeVector component k = 0 is -1", 0, 0xbf800000u},
        {"RandomCubeVector component k = 500 is 4.7497451e-08", 500, 0x334c0000u},
        {"RandomCubeVector component k = 1000 is 1.0000001", 1000, 0x3f800001u},
    };
    for (const CubeCase& c : cubes) {
        // The x component comes from the first of the three draws.
        if (!AdvanceTo(c.k))
            return;
        ExpectBits(c.what, RandomCubeVector().x, c.want);
    }
}

// Each Vec3 result component must be the one float operation. volatile
// keeps the reference values as stored floats.
void CheckVec3()
{
    volatile float a = 0.1f, b = 0.2f, big = 3.0e38f, tiny = 1.0e-45f, huge = 16777216.0f;
    volatile float one = 1.0f, third = 1.0f / 3.0f, zero = 0.0f;
    const Vec3 u(a, big, huge);
    const Vec3 w(b, big, one);
    const Vec3 sum = u + w;
    ExpectBits("sum x 0.1f + 0.2f", sum.x, Bits(a + b));
    ExpectBits("sum y overflows to infinity", sum.y, Bits(std::numeric_limits<float>::infinity()));
    ExpectBits("sum z 2^24 + 1 rounds to even", sum.z, Bits(huge + one));
    const Vec3 difference = Vec3(one, tiny, a) - Vec3(third, tiny, b);
    ExpectBits("difference x", difference.x, Bits(one - third));
    ExpectBits("difference y is +0", difference.y, 0u);
    ExpectBits("difference z", difference.z, Bits(a - b));
    const Vec3 scaled = Vec3(third, tiny, big) * 3.0f;
    ExpectBits("scaling x (1/3) * 3 is exactly 1", scaled.x, Bits(third * 3.0f));
    ExpectBits("scaling y keeps the denormal", scaled.y, Bits(tiny * 3.0f));
    ExpectBits("scaling z overflows", scaled.z, Bits(big * 3.0f));
    const Vec3 negated = -Vec3(zero, a, -big);
    ExpectBits("negation of +0 is -0", negated.x, 0x80000000u);
    ExpectBits("negation y", negated.y, Bits(-a));
    ExpectBits("negation z", negated.z, Bits(big));
}

} // namespace

int main()
{
    // First, before anything else draws.
    CheckFreshState();
    CheckEdgeValues();
    CheckVec3();
    std::printf("%s: %d failure(s)\n", Failures == 0 ? "PASS" : "FAIL", Failures);
    return Failures == 0 ? 0 : 1;
}
