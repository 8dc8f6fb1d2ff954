// Controller process of two loops at once: the motor's speed controller and the
// suspension's position controller under one watchdog, each linked by its own
// discretizer to sim_motor_amortiguador over the one bus 3301.
#include <iostream>

#include "console/interactivo.h"
#include "control/controlador_amortiguador.h"
#include "control/controlador_motorcc.h"
#include "control/watchdog.h"
#include "core/conector.h"
#include "link/bus.h"
#include "link/discretizador.h"
#include "models/constante.h"

// The two loops are built side by side and meet only in the watchdog and the bus. Each has its own
// set point, controller, discretizer and pair of connectors, and both controllers use port 1 for
// the discretizer link and port 2 for the set point.
int main() {
  Watchdog<float>* watchdog = new Watchdog<float>(10, 5301);
  Control_motorCC* control_motor = new Control_motorCC(50, 1301, watchdog, 1.0f, 1.5f, 0.0f, false);
  Control_amortiguador* control_amort = new Control_amortiguador(50, 1302, watchdog, 19190.0f, 20320.0f, 0.0f);
  Constante* consigna_motor = new Constante(1, 2301, 600.0f, -1000.0f, 1000.0f);
  Constante* consigna_amort = new Constante(1, 2302, -0.2f, -1000.0f, 1000.0f);
  Bus* bus = new Bus(3301, static_cast<tipo_proceso>(0));
  // Both discretizers take the same bus pointer, so their ids, 4301 for the motor and 4302 for the
  // suspension, are what distinguishes the two links in this program.
  Discretizador* discretizador_motor = new Discretizador(50, 4301, 2, bus);
  Discretizador* discretizador_amort = new Discretizador(50, 4302, 2, bus);
  Conector* discretizador_motor_control = new Conector(6301);
  Conector* consigna_motor_control = new Conector(6302);
  Conector* discretizador_amort_control = new Conector(6303);
  Conector* consigna_amort_control = new Conector(6304);

  // All the connectors share one type, so the compiler accepts a motor connector in a suspension
  // call. Such a mix-up would close one loop through the other's plant; keep each group of five
  // calls on the names of a single loop.
  control_motor->conectar(discretizador_motor_control, 1);
  discretizador_motor->asociar(discretizador_motor_control);
  discretizador_motor->conectar(discretizador_motor_control, 1);
  consigna_motor->conectar(consigna_motor_control, 1);
  control_motor->conectar(consigna_motor_control, 2);
  control_amort->conectar(discretizador_amort_control, 1);
  discretizador_amort->asociar(discretizador_amort_control);
  discretizador_amort->conectar(discretizador_amort_control, 1);
  consigna_amort->conectar(consigna_amort_control, 1);
  control_amort->conectar(consigna_amort_control, 2);
  // Each controller needs its own registration: passing the watchdog to both constructors does not
  // replace these calls, which use the same settings for the two loops.
  watchdog->registrar(control_motor, 20, true);
  watchdog->registrar(control_amort, 20, true);

  Interactivo menu;
  menu.registro(discretizador_motor_control, "conector discretizador-motor");
  menu.registro(consigna_motor_control, "conector consigna-motor");
  menu.registro(discretizador_motor, "Discretizador motor");
  menu.registro(control_motor, "Controlador motor");
  menu.registro(consigna_motor, "Consigna motor");
  menu.registro(discretizador_amort_control, "conector discretizador-amort");
  menu.registro(consigna_amort_control, "conector consigna-amort");
  menu.registro(discretizador_amort, "Discretizador amortiguador");
  menu.registro(control_amort, "Controlador amortiguador");
  menu.registro(consigna_amort, "Consigna amortiguador");
  menu.registro(watchdog, "Watchdog");
  menu.registro(bus, "Bus");
  menu.ejecutar(true);
  std::cout << "\nSalida del programa CONTROL\n";
  return 0;
}
