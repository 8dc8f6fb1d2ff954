// Open-loop tank plant process: a constant inflow plus a random fluctuation fill the
// tank, a random discharge coefficient drains it, and two recorders write its record
// and its inputs; its discretizer on bus 3601 never finds a peer. The tank keeps the
// id of the fluctuation source, 2603.
#include <iostream>

#include "console/interactivo.h"
#include "core/conector.h"
#include "link/bus.h"
#include "link/discretizador.h"
#include "models/aleatorio.h"
#include "models/combinacion_lineal.h"
#include "models/constante.h"
#include "models/deposito.h"
#include "recorder/grabador.h"

// The inflow is built in two stages: the constant source and the fluctuation enter the adder at
// ports 1 and 2, and its port 3 feeds port 3 of the tank. The discharge coefficient goes straight
// to port 2 of the tank.
int main() {
  Aleatorio* coef_descarga = new Aleatorio(20, 2601, 419, 577, 129, 899, 1002, 0.79f, 0.81f);
  Constante* caudal = new Constante(1, 2602, 0.044f, 100.0f, 0.0f);
  Aleatorio* fluctuacion = new Aleatorio(5, 2603, 193, 577, 599, 774, 1002, 0.001f, -0.0001f);
  // Both weights are 1, so the result is a plain sum: a source of 0.044 and a fluctuation of 0.001
  // give an inflow of 0.045.
  Combinacion* sumador = new Combinacion(5, 2604, 1.0f, 1.0f);
  Deposito* deposito = new Deposito(200, 2603, 0.01f, 2.0f, 0.1f, 0.1f, 0.0f, 0.8f);
  Bus* bus = new Bus(3601, static_cast<tipo_proceso>(1));
  Discretizador* discretizador = new Discretizador(50, 4601, 2, bus);
  // The recorder passed to a connector decides where its probes go. grabador1 gets just the tank's
  // record through dep_dis, and grabador2 gets the four input links.
  Grabador* grabador1 = new Grabador(10, 8601, static_cast<tipo_proceso>(1), false, 0);
  Grabador* grabador2 = new Grabador(10, 8602, static_cast<tipo_proceso>(1), false, 0);
  Conector_rec* dep_dis = new Conector_rec(7601, grabador1);
  Conector_rec* caudal_suma = new Conector_rec(7602, grabador2);
  Conector_rec* fluctuacion_suma = new Conector_rec(7603, grabador2);
  Conector_rec* suma_dep = new Conector_rec(7604, grabador2);
  Conector_rec* coef_dep = new Conector_rec(7605, grabador2);

  // Port 3 means output on the adder and input on the tank. The adder is attached first, which
  // matches the false flag of the total inflow probe below, as with the other sources here.
  sumador->conectar(suma_dep, 3);
  deposito->conectar(suma_dep, 3);
  caudal->conectar(caudal_suma, 1);
  sumador->conectar(caudal_suma, 1);
  fluctuacion->conectar(fluctuacion_suma, 1);
  sumador->conectar(fluctuacion_suma, 2);
  coef_descarga->conectar(coef_dep, 1);
  deposito->conectar(coef_dep, 2);
  deposito->conectar(dep_dis, 1);
  discretizador->asociar(dep_dis);
  discretizador->conectar(dep_dis, 1);
  // Height, outflow and alarm sit at bytes 0, 4 and 12 of the tank's record, the same positions
  // sim_deposito uses, so a change of layout affects both programs.
  dep_dis->crea_sonda(false, 0, dato_float, "Altura");
  dep_dis->crea_sonda(false, 4, dato_float, "Caudal salida");
  dep_dis->crea_sonda(false, 12, dato_bool, "Alarma");
  suma_dep->crea_sonda(false, 0, dato_float, "Caudal total entrada");
  caudal_suma->crea_sonda(false, 0, dato_float, "Caudal fuente");
  fluctuacion_suma->crea_sonda(false, 0, dato_float, "Caudal fluctuación");
  coef_dep->crea_sonda(false, 0, dato_float, "ks descarga");

  Interactivo menu;
  menu.registro(caudal, "Caudal entrada");
  menu.registro(fluctuacion, "Fluctuacion");
  menu.registro(sumador, "Sumador");
  menu.registro(coef_descarga, "Coef_descarga");
  menu.registro(deposito, "Depósito");
  menu.registro(suma_dep, "Conector suma-dep");
  menu.registro(caudal_suma, "Conector caudal-suma");
  menu.registro(fluctuacion_suma, "Conector fluctuacion-suma");
  menu.registro(coef_dep, "Conector coef_descarga");
  menu.registro(dep_dis, "Conector dep_dis");
  menu.registro(discretizador, "discretizador_dep");
  menu.registro(bus, "Bus");
  menu.registro(grabador1, "Grabador1");
  menu.registro(grabador2, "Grabador2");
  menu.ejecutar(true);
  std::cout << "\nSalida del programa PLANTA\n";
  return 0;
}
