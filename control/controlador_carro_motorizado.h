#ifndef CONTROL_CONTROLADOR_CARRO_MOTORIZADO_H
#define CONTROL_CONTROLADOR_CARRO_MOTORIZADO_H

#include <atomic>
#include <cstdint>

#include "control/controlador.h"
#include "models/carro_motorizado.h"

// Shuttles the cart between its detectors: port 1 voltage out and cart record in,
// port 2 the voltage magnitude in, port 3 the wait count in periods.
//
// States, all on the controller thread except parado:
// - driving: +|tension| to the right, -|tension| to the left;
// - waiting: entered when the detector ahead shows in the held record, then
//   +0.0 for espera periods whatever the detectors show, and -0.0 in the one
//   after, which also reverses sentido;
// - stopped: parado, toggled by the screen only, gives +0.0 while driving;
//   waits still begin, run and end with their -0.0 reversal.
// conteo_carro, sentido and parado survive a stop and a new start.
class Control_carro : public Controlador<float> {
 public:
  Control_carro(unsigned muestreo, int id, Watchdog<float>* supervisor, bool izquierda);
  int configura(bool izquierda);
  int actualiza() override;
  void rutina() override;
  void propiedades() override;
  ~Control_carro() override {}

 protected:
  // Written by the controller thread alone.
  std::atomic<std::uint32_t> conteo_carro{0};
  std::atomic<bool> sentido{false};  // true: left, negative voltage
  // Written by the screen alone.
  std::atomic<bool> parado{false};
  plantilla_datos_carro datos_planta;
  float accion = 0.0f;
  float tension = 0.0f;
  float espera = 0.0f;

 private:
  float orden_espera();
};

#endif
