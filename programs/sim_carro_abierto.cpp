// Open-loop cart plant process: the cart runs on a constant voltage edited on the
// console, with a random friction coefficient, and is recorded; its discretizer on
// bus 3401 never finds a peer.
#include <iostream>

#include "console/interactivo.h"
#include "core/conector.h"
#include "link/bus.h"
#include "link/discretizador.h"
#include "models/aleatorio.h"
#include "models/carro_motorizado.h"
#include "models/constante.h"
#include "recorder/grabador.h"

// The voltage enters the cart at port 6 from a local source, unlike sim_carro, where it comes back
// through port 4 with the record exchange. Friction uses port 5 in both programs.
int main() {
  Aleatorio* rozamiento = new Aleatorio(20, 2401, 419, 577, 129, 899, 1002, 0.0f, 0.6f);
  Constante* voltaje = new Constante(1, 2402, 10.0f, 100.0f, -100.0f);
  Carro* carro = new Carro(500, 2403, 0.001f, 20.0f, 0.1f, 0.15f, -0.1f, -0.15f, 0.0f);
  Bus* bus = new Bus(3401, static_cast<tipo_proceso>(1));
  Discretizador* discretizador = new Discretizador(50, 4401, 2, bus);
  // One recorder serves all three connectors, and it is created first because their constructors
  // take its pointer.
  Grabador* grabador = new Grabador(10, 8401, static_cast<tipo_proceso>(1), false, 500);
  Conector_rec* car_dis = new Conector_rec(7401, grabador);
  Conector_rec* roz_car = new Conector_rec(7402, grabador);
  Conector_rec* vol_car = new Conector_rec(7403, grabador);

  voltaje->conectar(vol_car, 1);
  carro->conectar(vol_car, 6);
  rozamiento->conectar(roz_car, 1);
  carro->conectar(roz_car, 5);
  carro->conectar(car_dis, 4);
  // The discretizer still takes the far end of the record link, so the wiring of port 4 is the
  // same as in the closed loop.
  discretizador->asociar(car_dis);
  discretizador->conectar(car_dis, 1);
  // The record is probed at the same byte offsets as in sim_carro: three floats from 0 to 11, then
  // one byte each at 12, 13 and 14. No probe uses true here, because the voltage is recorded on
  // vol_car, where the source was attached first.
  car_dis->crea_sonda(false, 0, dato_float, "Posición");
  car_dis->crea_sonda(false, 4, dato_float, "Velocidad");
  car_dis->crea_sonda(false, 8, dato_float, "Intensidad");
  car_dis->crea_sonda(false, 12, dato_bool, "detector_derecha");
  car_dis->crea_sonda(false, 13, dato_bool, "detector_izquierda");
  car_dis->crea_sonda(false, 14, dato_bool, "Alarma");
  roz_car->crea_sonda(false, 0, dato_float, "Rozamiento");
  vol_car->crea_sonda(false, 0, dato_float, "Voltaje");

  Interactivo menu;
  menu.registro(voltaje, "Voltaje_entrada");
  menu.registro(rozamiento, "Rozamiento");
  menu.registro(carro, "Carro");
  menu.registro(vol_car, "conector vol_car");
  menu.registro(roz_car, "conector roz_car");
  menu.registro(car_dis, "conector car_dis");
  menu.registro(discretizador, "discretizador_car");
  menu.registro(bus, "Bus");
  menu.registro(grabador, "Grabador");
  menu.ejecutar(true);
  std::cout << "\nSalida del programa PLANTA\n";
  return 0;
}
