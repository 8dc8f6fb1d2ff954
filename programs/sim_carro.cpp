// Plant process of the cart loop: the cart, with a random friction, sends its
// record to reg_carro and takes its voltage over bus 3501; both links are recorded.
#include <iostream>

#include "console/interactivo.h"
#include "core/conector.h"
#include "link/bus.h"
#include "link/discretizador.h"
#include "models/aleatorio.h"
#include "models/carro_motorizado.h"
#include "recorder/grabador.h"

// The cart takes its friction on port 5 and uses port 4 both ways, sending its record to the
// discretizer and receiving the controller's voltage from it.
int main() {
  Aleatorio* rozamiento = new Aleatorio(20, 2501, 419, 577, 129, 899, 1002, 0.9f, 2.5f);
  Carro* carro = new Carro(500, 2503, 0.001f, 50.0f, 0.15f, 0.2f, -0.15f, -0.2f, 0.0f);
  // These ids, 3501 and 4501, are the ones reg_carro uses for its own bus and discretizer, with
  // process type 0.
  Bus* bus = new Bus(3501, static_cast<tipo_proceso>(1));
  Discretizador* discretizador = new Discretizador(50, 4501, 2, bus);
  Grabador* grabador = new Grabador(10, 8501, static_cast<tipo_proceso>(1), false, 500);
  Conector_rec* car_dis = new Conector_rec(7501, grabador);
  Conector_rec* roz_car = new Conector_rec(7502, grabador);

  rozamiento->conectar(roz_car, 1);
  carro->conectar(roz_car, 5);
  carro->conectar(car_dis, 4);
  discretizador->asociar(car_dis);
  discretizador->conectar(car_dis, 1);

  // Offsets count bytes in the cart's record: floats at 0, 4 and 8 end at byte 12, and the two
  // detectors and the alarm follow as single bytes at 12, 13 and 14. A field added before them
  // would shift these numbers.
  car_dis->crea_sonda(false, 0, dato_float, "Posición");
  car_dis->crea_sonda(false, 4, dato_float, "Velocidad");
  car_dis->crea_sonda(false, 8, dato_float, "Intensidad");
  car_dis->crea_sonda(false, 12, dato_bool, "detector_derecha");
  car_dis->crea_sonda(false, 13, dato_bool, "detector_izquierda");
  car_dis->crea_sonda(false, 14, dato_bool, "Alarma");
  // True reads the other direction of the same connector, so this offset 0 is the incoming voltage
  // and not the position.
  car_dis->crea_sonda(true, 0, dato_float, "Voltaje");
  roz_car->crea_sonda(false, 0, dato_float, "Rozamiento");

  Interactivo menu;
  menu.registro(rozamiento, "Rozamiento");
  menu.registro(carro, "Carro");
  menu.registro(roz_car, "conector roz_car");
  menu.registro(car_dis, "conector car_dis");
  menu.registro(discretizador, "discretizador_car");
  menu.registro(bus, "Bus");
  menu.registro(grabador, "Grabador");
  menu.ejecutar(true);
  std::cout << "\nSalida del programa PLANTA\n";
  return 0;
}
