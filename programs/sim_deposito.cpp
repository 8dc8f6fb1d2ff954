// Plant process of the tank level loop: the tank drains through a constant discharge
// coefficient, takes its inflow from reg_deposito over bus 3701, and both of its links
// are recorded to PLANTA_ID8701.dat.
#include <iostream>

#include "console/interactivo.h"
#include "core/conector.h"
#include "link/bus.h"
#include "link/discretizador.h"
#include "models/constante.h"
#include "models/deposito.h"
#include "recorder/grabador.h"

// The tank reads its discharge coefficient on port 2. Port 1 works both ways, sending the tank's
// record to the discretizer and taking the inflow that the controller commands.
int main() {
  Constante* coef_descarga = new Constante(1, 2601, 0.8f, 0.0f, 1.0f);
  Deposito* deposito = new Deposito(200, 2603, 0.01f, 2.0f, 0.1f, 0.0f, 0.0f, 0.8f);
  // The ids 3701 and 4701 match the bus and discretizer of reg_deposito, which runs with process
  // type 0.
  Bus* bus = new Bus(3701, static_cast<tipo_proceso>(1));
  Discretizador* discretizador = new Discretizador(50, 4701, 2, bus);
  Grabador* grabador = new Grabador(10, 8701, static_cast<tipo_proceso>(1), false, 0);
  Conector_rec* dep_dis = new Conector_rec(7701, grabador);
  Conector_rec* coef_dep = new Conector_rec(7702, grabador);

  coef_descarga->conectar(coef_dep, 1);
  deposito->conectar(coef_dep, 2);
  deposito->conectar(dep_dis, 1);
  discretizador->asociar(dep_dis);
  discretizador->conectar(dep_dis, 1);
  // Probes address the record by byte: height at 0, outflow at 4 and the alarm at 12, so bytes 8
  // to 11 are not recorded. The inflow probe also uses offset 0, but its true flag selects the
  // data travelling towards the tank.
  dep_dis->crea_sonda(false, 0, dato_float, "Altura");
  dep_dis->crea_sonda(false, 4, dato_float, "Caudal salida");
  dep_dis->crea_sonda(false, 12, dato_bool, "Alarma");
  dep_dis->crea_sonda(true, 0, dato_float, "Caudal entrada");
  coef_dep->crea_sonda(false, 0, dato_float, "ks descarga");

  Interactivo menu;
  menu.registro(coef_descarga, "Coef_descarga");
  menu.registro(deposito, "Depósito");
  menu.registro(coef_dep, "Conector coef_descarga");
  menu.registro(dep_dis, "conector dep_dis");
  menu.registro(discretizador, "discretizador_dep");
  menu.registro(bus, "Bus");
  menu.registro(grabador, "Grabador");
  menu.ejecutar(true);
  std::cout << "\nSalida del programa PLANTA\n";
  return 0;
}
