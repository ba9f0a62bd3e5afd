// Heap calls of making one engine part in play (the rules make one for every loose engine that spawns):
// its exhaust's particle file is parsed once and reused, so a part costs the node and its particles only.
#include <benchmark/benchmark.h>

#include "engine/scene/Director.h"
#include "game/HelloWorld.h"
#include "objects/DestructiblePObject.h"
#include "objects/PartFactory.h"
#include "support/AllocationCounter.h"
#include "support/Fight.h"

namespace {

void engine_part(benchmark::State& state) {
    Fight fight;
    if (!fight.start()) {
        state.SkipWithError("the fight did not start");
        return;
    }
    uint64_t calls = 0, parts = 0;
    for (auto _ : state) {
        const uint64_t before = AllocationCounter::allocations();
        DestructiblePObject* part = createPart("engine_", b2Vec2(10.0f, 10.0f), 0.0f);
        calls += AllocationCounter::allocations() - before;
        ++parts;
        delete part;
    }
    state.counters["heap_calls_per_part"] = static_cast<double>(calls) / static_cast<double>(parts);
}

}  // namespace

BENCHMARK(engine_part)->Iterations(50)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
