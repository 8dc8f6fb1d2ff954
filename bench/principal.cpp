// Every figure comes with its baseline and their ratio; the table form keeps each
// family's counters in columns. A later flag on the command line still wins.
#include <benchmark/benchmark.h>

#include <vector>

int main(int argc, char** argv) {
  char tabular[] = "--benchmark_counters_tabular=true";
  std::vector<char*> argumentos(argv, argv + argc);
  argumentos.insert(argumentos.begin() + 1, tabular);
  int n = static_cast<int>(argumentos.size());
  argumentos.push_back(nullptr);
  benchmark::Initialize(&n, argumentos.data());
  if (benchmark::ReportUnrecognizedArguments(n, argumentos.data())) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
