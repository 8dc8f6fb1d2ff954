// Controller process of the cart loop: the shuttle controller under a watchdog,
// with its voltage and wait count set points, linked to sim_carro over bus 3501.
#include <iostream>

#include "console/interactivo.h"
#include "control/controlador_carro_motorizado.h"
#include "control/watchdog.h"
#include "core/conector.h"
#include "link/bus.h"
#include "link/discretizador.h"
#include "models/constante.h"

// Three connectors meet at the controller: port 1 trades the cart's record for a voltage with the
// discretizer, port 2 takes the voltage set point and port 3 the wait count.
int main() {
  Watchdog<float>* watchdog = new Watchdog<float>(20, 5501);
  Control_carro* control = new Control_carro(50, 1501, watchdog, false);
  Constante* voltaje = new Constante(1, 2501, 60.0f, -1000.0f, 1000.0f);
  Constante* conteo = new Constante(1, 2502, 500.0f, 0.0f, 1000000.0f);
  // Bus 3501 and discretizer 4501 have counterparts with the same ids in sim_carro, where the
  // process type is 1. Other ids are not paired this way: 2501 is the voltage set point here and
  // the friction source there.
  Bus* bus = new Bus(3501, static_cast<tipo_proceso>(0));
  Discretizador* discretizador = new Discretizador(50, 4501, 2, bus);
  Conector* voltaje_control = new Conector(6501);
  Conector* conteo_control = new Conector(6502);
  Conector* control_carro = new Conector(6503);

  control->conectar(control_carro, 1);
  discretizador->asociar(control_carro);
  discretizador->conectar(control_carro, 1);
  voltaje->conectar(voltaje_control, 1);
  // The port number alone tells the two set points apart. Both connectors have the same type, so
  // swapping ports 2 and 3 would still compile and would feed 500 as the voltage and 60 as the
  // count.
  control->conectar(voltaje_control, 2);
  conteo->conectar(conteo_control, 1);
  control->conectar(conteo_control, 3);
  watchdog->registrar(control, 20, true);

  Interactivo menu;
  menu.registro(control_carro, "conector control-carro");
  menu.registro(voltaje_control, "conector voltaje-control");
  menu.registro(conteo_control, "conector conteo-control");
  menu.registro(discretizador, "Discretizador controlador");
  menu.registro(control, "Controlador carro");
  menu.registro(watchdog, "Watchdog-carro");
  menu.registro(voltaje, "Consigna de voltaje");
  menu.registro(conteo, "Consigna de conteo");
  menu.registro(bus, "Bus");
  menu.ejecutar(true);
  std::cout << "\nSalida del programa CONTROL\n";
  return 0;
}
