#ifndef BENCH_COMPARACION_H
#define BENCH_COMPARACION_H

#include <benchmark/benchmark.h>

#include <chrono>

// Times a subject and its baseline in alternating blocks, so that both meet the
// machine in the same state, and reports the nanoseconds of one operation of each
// and their ratio.
template <class Sujeto, class Base>
void compara(benchmark::State& estado, Sujeto sujeto, Base base) {
  using Reloj = std::chrono::steady_clock;
  constexpr int bloque = 64;
  Reloj::duration t_sujeto{0}, t_base{0};
  for (auto _ : estado) {
    const Reloj::time_point t0 = Reloj::now();
    for (int i = 0; i < bloque; ++i) sujeto();
    const Reloj::time_point t1 = Reloj::now();
    for (int i = 0; i < bloque; ++i) base();
    const Reloj::time_point t2 = Reloj::now();
    t_sujeto += t1 - t0;
    t_base += t2 - t1;
  }
  const double operaciones = static_cast<double>(estado.iterations()) * bloque;
  const double ns_sujeto = std::chrono::duration<double, std::nano>(t_sujeto).count() / operaciones;
  const double ns_base = std::chrono::duration<double, std::nano>(t_base).count() / operaciones;
  estado.counters["ns"] = ns_sujeto;
  estado.counters["base_ns"] = ns_base;
  estado.counters["razon"] = ns_sujeto / ns_base;
}

#endif
