// Figures, not verdicts: the real period a device keeps, and the cost of its step chain.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "core/base.h"
#include "core/conector.h"

namespace {

// Runs a device for a while and reports its mean real period against period_us.
void PeriodoReal(benchmark::State& estado) {
  const unsigned frecuencia = static_cast<unsigned>(estado.range(0));
  for (auto _ : estado) {
    Dispositivo d(frecuencia, 1);
    const auto inicio = std::chrono::steady_clock::now();
    d.inicia();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    int error = -1;
    std::thread& hilo = d.acaba(error);
    if (error == 0) hilo.join();
    const double segundos = std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
    estado.counters["periodo_us_medio"] = segundos * 1e6 / d.obtiene_tiempo();
    estado.counters["period_us"] = d.obtiene_period_us();
  }
}
BENCHMARK(PeriodoReal)->Arg(50)->Arg(500)->Iterations(1)->Unit(benchmark::kMillisecond);

struct Extremo : Conectable {
  Extremo() : Conectable(500, 1) {}
  unsigned char datos[16] = {};
  float orden = 0.0f;
};

// One port exchange of a 16-byte record plus the period step, not running (no sleep).
void IntercambioDePuerto(benchmark::State& estado) {
  Extremo a, b;
  Conector c(9);
  a.nuevo_puerto(1, 3, a.datos, reinterpret_cast<unsigned char*>(&a.orden), 16, 4);
  b.nuevo_puerto(1, -3, reinterpret_cast<unsigned char*>(&b.orden), b.datos, 4, 16);
  a.conectar(&c, 1);
  b.conectar(&c, 1);
  for (auto _ : estado) {
    a.actualiza();
    b.actualiza();
  }
}
BENCHMARK(IntercambioDePuerto);

struct Modelo3 : Continuo<float> {
  Modelo3() : Continuo<float>(500, 1) {
    configura({{-100, -3, 0}, {7.3f, -0.06f, 0}, {0, 1, 0}}, {1000, 0, 0});
  }
};

void PasoRungeKutta(benchmark::State& estado) {
  Modelo3 m;
  for (auto _ : estado) {
    m.rk4();
    m.actualiza();
  }
}
BENCHMARK(PasoRungeKutta);

}  // namespace
