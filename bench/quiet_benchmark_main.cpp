// The main of the Google Benchmark programs that run module code: the
// module's progress and warning lines are not what is measured, so only
// errors reach the terminal between the figures.
#include <ace/Log_Msg.h>
#include <benchmark/benchmark.h>

int main(int argc, char** argv)
{
  ACE_Log_Msg::instance()->priority_mask(LM_ERROR | LM_EMERGENCY, ACE_Log_Msg::PROCESS);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
