// Controller process of the DC motor speed loop: a PID speed controller under a
// watchdog, linked to sim_motor over bus 3101.
#include <iostream>

#include "console/interactivo.h"
#include "control/controlador_motorcc.h"
#include "control/watchdog.h"
#include "core/conector.h"
#include "link/bus.h"
#include "link/discretizador.h"
#include "models/constante.h"

// The speed set point, 100 at start, goes to port 2 of the controller. Port 1 is the loop itself:
// the motor's record arrives from the discretizer and the voltage leaves by the same connector.
int main() {
  Watchdog<float>* watchdog = new Watchdog<float>(20, 5101);
  Control_motorCC* control = new Control_motorCC(50, 1101, watchdog, 1.0f, 1.5f, 0.0f, false);
  Constante* consigna = new Constante(1, 2101, 100.0f, -1000.0f, 1000.0f);
  // The bus is created before the discretizer, whose constructor takes its pointer. The process
  // type is 0 in the controller programs and 1 in the plant programs.
  Bus* bus = new Bus(3101, static_cast<tipo_proceso>(0));
  Discretizador* discretizador = new Discretizador(50, 4101, 2, bus);
  Conector* control_motor = new Conector(6101);
  Conector* consigna_control = new Conector(6102);

  control->conectar(control_motor, 1);
  discretizador->asociar(control_motor);
  discretizador->conectar(control_motor, 1);
  consigna->conectar(consigna_control, 1);
  control->conectar(consigna_control, 2);
  watchdog->registrar(control, 20, true);

  Interactivo menu;
  menu.registro(control_motor, "conector control-motor");
  menu.registro(consigna_control, "conector consigna-control");
  menu.registro(discretizador, "Discretizador controlador");
  menu.registro(control, "Controlador motorcc");
  menu.registro(watchdog, "Watchdog-motorcc");
  menu.registro(consigna, "Consigna de entrada");
  menu.registro(bus, "Bus");
  // Everything has to be wired and registered by this point, since main does nothing more until
  // ejecutar returns and the exit message is printed.
  menu.ejecutar(true);
  std::cout << "\nSalida del programa CONTROL\n";
  return 0;
}
