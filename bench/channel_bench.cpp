#include <benchmark/benchmark.h>

#include "base/channel.hpp"

// Cost of handing a result from a task to the frame.
static void BM_ChannelSendTryRecv(benchmark::State& state) {
  base::Channel<int> ch;
  for (auto _ : state) {
    ch.send(1);
    benchmark::DoNotOptimize(ch.try_recv());
  }
}
BENCHMARK(BM_ChannelSendTryRecv);
