// Allocations per period of every device class: its step chain is meant to
// allocate nothing, so every row should read 0. A new class is one line in casos.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <iostream>
#include <new>
#include <sstream>
#include <string>

#include "control/controlador_amortiguador.h"
#include "control/controlador_carro_motorizado.h"
#include "control/controlador_deposito.h"
#include "control/controlador_motorcc.h"
#include "link/discretizador_motorcc_hw1.h"
#include "link/discretizador_motorcc_hw2.h"
#include "models/aleatorio.h"
#include "models/amortiguador.h"
#include "models/carro_motorizado.h"
#include "models/combinacion_lineal.h"
#include "models/constante.h"
#include "models/deposito.h"
#include "models/funciones_periodicas.h"
#include "models/motorcc.h"
#include "montaje.h"
#include "recorder/grabador.h"

namespace {

std::atomic<unsigned long> asignaciones{0};
// Only the stepping thread counts, and only while it measures.
thread_local bool contando = false;

void* reserva(std::size_t n) {
  if (contando) asignaciones.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t n) { return reserva(n); }
void* operator new[](std::size_t n) { return reserva(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

struct Caso {
  const char* clase;
  void (*monta)(Montaje&);
};

// Arguments as the programs give them, where one exists. A controller row
// includes its watchdog.
const Caso casos[] = {
    {"Constante", [](Montaje& m) { m.dispositivo(new Constante(1, 2101, 100.0f, -1000.0f, 1000.0f)); }},
    {"Combinacion", [](Montaje& m) { m.dispositivo(new Combinacion(10, 2201, 1.0f, 0.5f)); }},
    {"Periodica", [](Montaje& m) { m.dispositivo(new Periodica(10, 2102, CUADRADA, 200, 200, 0.0f, 400.0f)); }},
    {"Aleatorio",
     [](Montaje& m) { m.dispositivo(new Aleatorio(20, 2601, 419, 577, 129, 899, 1002, 0.79f, 0.81f)); }},
    {"Deposito",
     [](Montaje& m) { m.dispositivo(new Deposito(200, 2603, 0.01f, 2.0f, 0.1f, 0.0f, 0.0f, 0.8f)); }},
    {"MotorCC",
     [](Montaje& m) {
       m.dispositivo(new MotorCC(500, 2103, 10.0f, 0.1f, 0.3f, 220.0f, 30.0f, 1.9f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                 20.0f));
     }},
    {"Carro",
     [](Montaje& m) { m.dispositivo(new Carro(500, 2503, 0.001f, 50.0f, 0.15f, 0.2f, -0.15f, -0.2f, 0.0f)); }},
    {"Amortiguador",
     [](Montaje& m) {
       m.dispositivo(new Amortiguador(500, 2203, 250.0f, 20.0f, 15000.0f, 150000.0f, 3150.0f, 0.0f, 0.0f, 0.0f,
                                      0.0f, 1.0f, 9900.0f, 10000.0f));
     }},
    {"Control_deposito",
     [](Montaje& m) { m.dispositivo(new Control_deposito(50, 1701, m.vigilante(), 5.0f, 1.0f, 0.5f, 0.1f)); }},
    {"Control_motorCC",
     [](Montaje& m) { m.dispositivo(new Control_motorCC(50, 1101, m.vigilante(), 1.0f, 1.5f, 0.0f, false)); }},
    {"Control_amortiguador",
     [](Montaje& m) { m.dispositivo(new Control_amortiguador(50, 1201, m.vigilante(), 1.0f, 0.5f, 0.1f)); }},
    {"Control_carro", [](Montaje& m) { m.dispositivo(new Control_carro(50, 1501, m.vigilante(), false)); }},
    // A controller that never reports: the watchdog counts it out and stops it.
    {"Watchdog<float>",
     [](Montaje& m) { m.vigilante()->registrar(m.pon(new Controlador<float>(50, 1101, nullptr)), 20, true); }},
    {"Discretizador",
     [](Montaje& m) {
       m.enlaza(new Discretizador(50, 4101, 2, m.bus(1)), 3, 16, 4);
       m.enlaza(new Discretizador(50, 4101, 2, m.bus(0)), -3, 4, 16);
     }},
    {"Discretizador_motorcc_HW1",
     [](Montaje& m) {
       m.pon(new Discretizador_motorcc_HW1(50, 4801, 2, m.bus(1)))->asociar();
       m.enlaza(new Discretizador(50, 4801, 2, m.bus(0)), -3, 4, 16);
     }},
    {"Discretizador_motorcc_HW2",
     [](Montaje& m) { m.enlaza(new Discretizador_motorcc_HW2(50, 4901), -3, 4, 16); }},
    // Its store grows with the run by design; past its size limit (1 Kbyte here, 60
    // rows, reached in the warm-up) it slides and allocates nothing.
    {"Grabador", [](Montaje& m) { m.grabador(new Grabador(10, 8701, tipo_proceso(1), false, 1)); }},
    {"Grabador sin limite", [](Montaje& m) { m.grabador(new Grabador(10, 8701, tipo_proceso(1), false, 0)); }},
};

// Past the handshake of a bus link; then long enough for a history queue that
// grows one block at a time to show it.
constexpr int periodos_previos = 64;
constexpr int periodos = 4096;

void Asignaciones(benchmark::State& estado, const Caso& caso) {
  for (auto _ : estado) {
    Montaje m;
    {
      // Some associations print a trace line; it is no figure.
      std::ostringstream sumidero;
      std::streambuf* const consola = std::cout.rdbuf(sumidero.rdbuf());
      caso.monta(m);
      std::cout.rdbuf(consola);
    }
    for (int i = 0; i < periodos_previos; ++i) m.paso();
    const unsigned long antes = asignaciones.load();
    contando = true;
    for (int i = 0; i < periodos; ++i) m.paso();
    contando = false;
    const double n = static_cast<double>(asignaciones.load() - antes);
    estado.counters["por_periodo"] = n / periodos;
    estado.counters["asignaciones"] = n;
    estado.counters["periodos"] = periodos;
  }
}

[[maybe_unused]] const bool registrados = [] {
  for (const Caso& caso : casos)
    benchmark::RegisterBenchmark((std::string("Asignaciones/") + caso.clase).c_str(), Asignaciones, caso)
        ->Iterations(1);
  return true;
}();

}  // namespace
