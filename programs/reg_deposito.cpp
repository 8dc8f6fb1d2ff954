// Controller process of the tank level loop: a PID level controller under a watchdog,
// linked to sim_deposito over bus 3701.
#include <iostream>

#include "console/interactivo.h"
#include "control/controlador_deposito.h"
#include "control/watchdog.h"
#include "core/conector.h"
#include "link/bus.h"
#include "link/discretizador.h"
#include "models/constante.h"

// The level set point goes to port 2 of the controller through consigna_control, and port 1
// exchanges the tank's record and the commanded inflow with the discretizer through
// control_discret.
int main() {
  Watchdog<float>* watchdog = new Watchdog<float>(20, 5701);
  Control_deposito* control = new Control_deposito(50, 1701, watchdog, 0.05f, 1.0f, 1.0f, 0.0f);
  Constante* consigna = new Constante(1, 2701, 1.0f, 0.0f, 10.0f);
  // The plant side, sim_deposito, uses the same bus id 3701 and discretizer id 4701 with process
  // type 1, so these numbers must be kept equal in both programs.
  Bus* bus = new Bus(3701, static_cast<tipo_proceso>(0));
  Discretizador* discretizador = new Discretizador(50, 4701, 2, bus);
  Conector* control_discret = new Conector(6701);
  Conector* consigna_control = new Conector(6702);

  control->conectar(control_discret, 1);
  // The discretizer is given the same connector twice, first to asociar and then to conectar,
  // after the controller has taken its end; the other programs keep this order too.
  discretizador->asociar(control_discret);
  discretizador->conectar(control_discret, 1);
  consigna->conectar(consigna_control, 1);
  control->conectar(consigna_control, 2);
  watchdog->registrar(control, 20, true);

  Interactivo menu;
  menu.registro(control_discret, "conector control-discret");
  menu.registro(consigna_control, "conector consigna-control");
  menu.registro(discretizador, "Discretizador controlador");
  menu.registro(control, "Controlador deposito");
  menu.registro(watchdog, "Watchdog-deposito");
  menu.registro(consigna, "Consigna de entrada");
  menu.registro(bus, "Bus");
  menu.ejecutar(true);
  std::cout << "\nSalida del programa CONTROL\n";
  return 0;
}
