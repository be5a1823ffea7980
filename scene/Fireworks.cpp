// Firework bursts. Spark positions are computed afresh from the burst's age
// (centre + velocity * age), so they move along straight lines whatever the
// frame times were; the one fading alpha is computed once per update.
#include "Fireworks.h"

#include <cstddef>
#include <utility>

#include "Random.h"

namespace {

constexpr uint32_t LaunchIntervalMs = 800;

}  // namespace

void FireworkBurst::Init(BurstParams params)
{
    centre = params.centre;
    sparkCount = params.sparkCount;
    startAlpha = params.startAlpha;
    age = 0.0f;
    // One allocation for the list: the sparks are never relocated while the
    // burst is being built.
    sparks.reserve(sparkCount > 0 ? static_cast<size_t>(sparkCount) : 0);
    for (int32_t i = 0; i < sparkCount; ++i) {
        Spark spark;
        spark.particle.Init(params.trailCapacity, centre);
        spark.particle.SetColour(params.colour);
        spark.particle.SetAlpha(startAlpha);
        spark.particle.SetHalfSize(params.sparkHalfSize);
        spark.velocity = RandomCubeVector();
        sparks.push_back(std::move(spark));
    }
    lifetime = params.lifetime;
    ageRate = params.ageRate;
    alive = true;
}

void FireworkBurst::Update(float frameDelta)
{
    if (!(age < lifetime)) {
        alive = false;
        return;
    }
    const float fade = static_cast<float>(
        (1.0 - static_cast<double>(age) / static_cast<double>(lifetime)) * static_cast<double>(startAlpha));
    // sparks holds sparkCount entries until Release; walking the list itself
    // keeps a released burst from reading past its (now empty) storage.
    for (Spark& spark : sparks) {
        spark.particle.MoveTo(centre + spark.velocity * age);
        spark.particle.SetAlpha(fade);
    }
    age = static_cast<float>(static_cast<double>(age) +
                             static_cast<double>(frameDelta) * static_cast<double>(ageRate));
}

void FireworkBurst::Draw(const BillboardAxes& axes) const
{
    if (!(age < lifetime)) {
        return;
    }
    for (const Spark& spark : sparks) {
        spark.particle.Draw(axes);
    }
}

bool FireworkBurst::IsAlive() const
{
    return alive;
}

void FireworkBurst::Release()
{
    for (Spark& spark : sparks) {
        spark.particle.ReleaseHistory();
    }
    // Swap with an empty list: clear() alone would keep the storage.
    std::vector<Spark>().swap(sparks);
}

void LaunchBurst(BurstList& bursts, uint32_t& lastBurstTick, uint32_t tickCount)
{
    const uint32_t now = tickCount;
    // Unsigned difference: right across the counter's wrap to 0.
    if (static_cast<uint32_t>(now - lastBurstTick) <= LaunchIntervalMs) {
        return;
    }
    const float y = RandomInRange(-1.5f, 1.5f);
    const float x = RandomInRange(-1.5f, 1.5f);
    const float blue = RandomInRange(0.1f, 1.0f);
    const float green = RandomInRange(0.1f, 1.0f);
    const float red = RandomInRange(0.1f, 1.0f);

    BurstParams params;
    params.sparkCount = 50;
    params.trailCapacity = 30;
    params.colour = Vec3(red, green, blue);
    params.sparkHalfSize = 0.04f;
    params.lifetime = 1.2f;
    params.ageRate = 0.7f;
    params.centre = Vec3(x, y, 0.0f);
    params.startAlpha = 0.5f;

    FireworkBurst burst;
    burst.Init(params);
    bursts.push_back(std::move(burst));
    lastBurstTick = now;
}

void RemoveDeadBursts(BurstList& bursts)
{
    // One stable pass: release the dead, close the gaps with the living.
    size_t kept = 0;
    for (size_t i = 0; i < bursts.size(); ++i) {
        if (!bursts[i].IsAlive()) {
            bursts[i].Release();
            continue;
        }
        if (kept != i) {
            bursts[kept] = std::move(bursts[i]);
        }
        ++kept;
    }
    bursts.erase(bursts.begin() + static_cast<std::ptrdiff_t>(kept), bursts.end());
}

void UpdateBursts(BurstList& bursts, float frameDelta)
{
    for (FireworkBurst& burst : bursts) {
        burst.Update(frameDelta);
    }
}

void DrawBursts(const BurstList& bursts, const BillboardAxes& axes)
{
    for (const FireworkBurst& burst : bursts) {
        burst.Draw(axes);
    }
}

void ReleaseBursts(BurstList& bursts)
{
    for (FireworkBurst& burst : bursts) {
        burst.Release();
    }
}
