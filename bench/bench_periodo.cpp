// The period a device keeps against a loop run beside it in the same process: a
// bare loop of relative sleeps of one whole period, at the slack the process was
// given, and an absolute-deadline loop (the ideal, which never drifts).
#include <benchmark/benchmark.h>
#include <sys/prctl.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <numeric>
#include <thread>
#include <vector>

#include "core/base.h"

namespace {

std::int64_t ahora_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

long holgura_ns() { return prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0); }

// The periods of one loop, gathered over slices of time; the first periods of a
// slice meet the start of its thread and are left out. Room for the stamps is
// reserved up front, so the loops allocate nothing.
struct Marcas {
  explicit Marcas(std::size_t capacidad) { fin.reserve(capacidad); }
  void anota() {
    if (fin.size() < fin.capacity()) fin.push_back(ahora_ns());
  }
  void cierra_tramo() {
    constexpr std::size_t arranque = 3;
    for (std::size_t i = arranque + 1; i < fin.size(); ++i) periodos.push_back(fin[i] - fin[i - 1]);
    fin.clear();
  }
  std::vector<std::int64_t> fin;
  std::vector<std::int64_t> periodos;
  long holgura = 0;
};

// A device that notes when each of its periods ends.
class Cronometrado : public Dispositivo {
 public:
  Cronometrado(unsigned muestreo, std::size_t capacidad) : Dispositivo(muestreo, 1), marcas(capacidad) {}
  void rutina() override {
    marcas.holgura = holgura_ns();
    while (obtiene_ejecucion()) {
      Dispositivo::actualiza();
      marcas.anota();
    }
  }
  Marcas marcas;
};

timespec en_timespec(std::int64_t ns) {
  return timespec{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
}

// The whole period each time: the loop's own work is a clock read.
void lazo_relativo(int period_us, const std::atomic<bool>& sigue, Marcas& marcas) {
  marcas.holgura = holgura_ns();
  while (sigue.load()) {
    timespec pedido = en_timespec(period_us * 1000LL), queda{};
    while (nanosleep(&pedido, &queda) != 0 && errno == EINTR) pedido = queda;
    marcas.anota();
  }
}

void plazo_absoluto(int period_us, const std::atomic<bool>& sigue, Marcas& marcas) {
  marcas.holgura = holgura_ns();
  std::int64_t plazo = ahora_ns();
  while (sigue.load()) {
    plazo += period_us * 1000LL;
    const timespec t = en_timespec(plazo);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) == EINTR) {
    }
    marcas.anota();
  }
}

struct Cifras {
  double media_us = 0;
  double p99_us = 0;
  double perdidos_s = 0;  // periods per second below the rate period_us asks for
  double sobrecoste_us = 0;
};

Cifras cifras(std::vector<std::int64_t> periodos, int period_us) {
  Cifras c;
  if (periodos.empty()) return c;
  const double suma = static_cast<double>(std::accumulate(periodos.begin(), periodos.end(), std::int64_t{0}));
  const std::size_t k = periodos.size() * 99 / 100;
  std::nth_element(periodos.begin(), periodos.begin() + k, periodos.end());
  c.media_us = suma / 1000.0 / static_cast<double>(periodos.size());
  c.p99_us = static_cast<double>(periodos[k]) / 1000.0;
  c.perdidos_s = 1e6 / period_us - 1e6 / c.media_us;
  c.sobrecoste_us = c.media_us - period_us;
  return c;
}

using Lazo = void (*)(int, const std::atomic<bool>&, Marcas&);

std::chrono::duration<double> en_segundos(double s) { return std::chrono::duration<double>(s); }

// The device and the baseline loop take turns, a slice of time each, so that both
// meet the machine as it is then and neither wakes the other's timer. Both threads
// are started from here, so the baseline keeps the slack this thread has.
void Periodo(benchmark::State& estado, unsigned muestreo, double segundos_tramo, Lazo lazo, bool relativo) {
  constexpr int tramos = 6;
  for (auto _ : estado) {
    const std::size_t capacidad = static_cast<std::size_t>(segundos_tramo * muestreo * 2) + 16;
    Cronometrado dispositivo(muestreo, capacidad);
    const int period_us = dispositivo.obtiene_period_us();
    Marcas base(capacidad);
    for (int t = 0; t < tramos; ++t) {
      dispositivo.inicia();
      std::this_thread::sleep_for(en_segundos(segundos_tramo));
      int error = -1;
      std::thread& hilo = dispositivo.acaba(error);
      if (error == 0) hilo.join();
      dispositivo.marcas.cierra_tramo();

      std::atomic<bool> sigue{true};
      std::thread hilo_base(lazo, period_us, std::cref(sigue), std::ref(base));
      std::this_thread::sleep_for(en_segundos(segundos_tramo));
      sigue.store(false);
      hilo_base.join();
      base.cierra_tramo();
    }

    const Cifras d = cifras(dispositivo.marcas.periodos, period_us);
    const Cifras b = cifras(base.periodos, period_us);
    estado.counters["period_us"] = period_us;
    estado.counters["media_us"] = d.media_us;
    estado.counters["p99_us"] = d.p99_us;
    estado.counters["perdidos_s"] = d.perdidos_s;
    estado.counters["base_media_us"] = b.media_us;
    estado.counters["base_p99_us"] = b.p99_us;
    estado.counters["base_perdidos_s"] = b.perdidos_s;
    estado.counters["razon_media"] = d.media_us / b.media_us;
    estado.counters["razon_p99"] = d.p99_us / b.p99_us;
    // Against the ideal the overhead of the baseline is nearly 0: no ratio of it.
    if (relativo) estado.counters["razon_sobrecoste"] = d.sobrecoste_us / b.sobrecoste_us;
    estado.counters["holgura_ns"] = static_cast<double>(dispositivo.marcas.holgura);
    estado.counters["base_holgura_ns"] = static_cast<double>(base.holgura);
  }
}

BENCHMARK_CAPTURE(Periodo, 500Hz_contra_lazo_relativo, 500u, 0.5, lazo_relativo, true)
    ->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Periodo, 50Hz_contra_lazo_relativo, 50u, 1.0, lazo_relativo, true)
    ->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Periodo, 500Hz_contra_plazo_absoluto, 500u, 0.5, plazo_absoluto, false)
    ->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Periodo, 50Hz_contra_plazo_absoluto, 50u, 1.0, plazo_absoluto, false)
    ->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
