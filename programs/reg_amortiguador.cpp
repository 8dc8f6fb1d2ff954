// Controller process of the suspension loop: a PID chassis position controller
// under a watchdog, linked to sim_amortiguador over bus 3201.
#include <iostream>

#include "console/interactivo.h"
#include "control/controlador_amortiguador.h"
#include "control/watchdog.h"
#include "core/conector.h"
#include "link/bus.h"
#include "link/discretizador.h"
#include "models/constante.h"

// The set point enters the controller at port 2 through consigna_control. Port 1 carries both
// directions of the loop through control_discret: the chassis record comes in from the discretizer
// and the actuator force goes out to it.
int main() {
  Watchdog<float>* watchdog = new Watchdog<float>(10, 5201);
  Control_amortiguador* control = new Control_amortiguador(50, 1201, watchdog, 19190.0f, 20320.0f, 0.0f);
  Constante* consigna = new Constante(1, 2201, 0.0f, -1000.0f, 1000.0f);
  // sim_amortiguador builds its bus and discretizer with the same ids, 3201 and 4201, but with
  // process type 1. An id changed here has to change there too.
  Bus* bus = new Bus(3201, static_cast<tipo_proceso>(0));
  Discretizador* discretizador = new Discretizador(50, 4201, 2, bus);
  Conector* control_discret = new Conector(6201);
  Conector* consigna_control = new Conector(6202);

  control->conectar(control_discret, 1);
  discretizador->asociar(control_discret);
  discretizador->conectar(control_discret, 1);
  consigna->conectar(consigna_control, 1);
  control->conectar(consigna_control, 2);
  // The watchdog was built first because the controller's constructor takes its pointer; the
  // controller is registered with it once both links are wired.
  watchdog->registrar(control, 20, true);

  Interactivo menu;
  menu.registro(control_discret, "conector control-discret");
  menu.registro(consigna_control, "conector consigna-control");
  menu.registro(discretizador, "Discretizador controlador");
  menu.registro(control, "Controlador amortiguador");
  menu.registro(watchdog, "Watchdog-amortiguador");
  menu.registro(consigna, "Consigna de entrada");
  menu.registro(bus, "Bus");
  menu.ejecutar(true);
  std::cout << "\nSalida del programa CONTROL\n";
  return 0;
}
